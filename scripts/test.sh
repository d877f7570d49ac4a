#!/usr/bin/env bash
# Checks the include rule (scripts/include_check.sh), then runs the whole test suite twice: in
# the normal build (build/) and in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/include_check.sh  # the plug-in's folders include neither extras/ nor standalone/
MAPLOOM_SKIP_EXAMPLE=1 bash scripts/build.sh  # dependencies and the normal build
jobs=$(nproc)

ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMAPLOOM_SANITIZE=ON ${MAPLOOM_CMAKE_FLAGS:-} \
  -DMAPLOOM_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
