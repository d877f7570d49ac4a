#!/usr/bin/env bash
# The include rule of the plug-in's folders: no file of host/ plugin/ panel/ layout/ raster/
# spline/ includes extras/ or standalone/ (files named *_test* or test_*, the tests and their
# helpers, aside). The plug-in as written builds and runs on its own; the Extras and the
# standalone host build on it, never the reverse. Lists every include that breaks the rule
# and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='#[[:space:]]*include[[:space:]]*[<"](extras|standalone)/'
if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
  found=$(git grep --untracked -n -E "$pattern" -- host plugin panel layout raster spline ':!*_test*' ':!*test_*' || true)
else
  found=$(grep -rn -E "$pattern" host plugin panel layout raster spline --exclude='*_test*' --exclude='test_*' || true)
fi
if [ -n "$found" ]; then
  echo "include_check: the plug-in's folders include extras/ or standalone/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "include_check: host/ plugin/ panel/ layout/ raster/ spline/ include neither extras/ nor standalone/"
