#!/usr/bin/env bash
# Installs the Debian 12 packages Maploom builds with (as root, or through sudo).
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libassimp-dev libpng-dev zlib1g-dev libtiff-dev libopenexr-dev libstb-dev
  nlohmann-json3-dev libcli11-dev libexpat1-dev
  clang-14 libclang-rt-14-dev  # the libFuzzer targets (scripts/fuzz.sh)
  hyperfine  # whole-process timings (bench/render_timings.sh)
  libdeflate-dev  # the deflate comparison (bench/deflate_bench)
  libcpp-httplib-dev  # the studio's HTTP server
  python3-jsonschema python3-numpy  # maploom check's report against its schema, and the independent counts
)
# Real model files of many formats for the end-to-end tests (they skip without them).
if [ "${MAPLOOM_TEST_MODELS:-1}" = 1 ]; then packages+=(assimp-testmodels); fi
# OpenCV's multi-band blender, only for the side-by-side timings of bench/spline_bench.
if [ "${MAPLOOM_BENCH_OPENCV:-0}" = 1 ]; then packages+=(libopencv-dev); fi
# The studio's browser tests (CI turns them on): Debian's Chromium, Node.js, and
# playwright-core from the committed lock file (scripts/studio-test-deps.sh; no browser
# download).
browser_tests="${MAPLOOM_BROWSER_TESTS:-0}"
if [ "$browser_tests" = 1 ]; then
  packages+=(chromium)
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi
if [ "$browser_tests" = 1 ]; then bash "$(dirname "$0")/studio-test-deps.sh"; fi
