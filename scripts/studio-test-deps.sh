#!/usr/bin/env bash
# Installs what the studio's browser tests run with: playwright-core from the committed
# package-lock.json into standalone/studio/e2e/node_modules. The browser is Debian's
# chromium (scripts/deps.sh); nothing downloads one.
set -euo pipefail
cd "$(dirname "$0")/../standalone/studio/e2e"
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
npm ci --no-audit --no-fund --ignore-scripts
