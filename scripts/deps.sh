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
)
# Real model files of many formats for the end-to-end tests (they skip without them).
if [ "${MAPLOOM_TEST_MODELS:-1}" = 1 ]; then packages+=(assimp-testmodels); fi
# OpenCV's multi-band blender, only for the side-by-side timings of bench/spline_bench.
if [ "${MAPLOOM_BENCH_OPENCV:-0}" = 1 ]; then packages+=(libopencv-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
