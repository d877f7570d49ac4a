#!/usr/bin/env bash
# Builds the whole project with a module without the Extras page (-DMAPLOOM_EXTRAS=OFF,
# Release, no benchmarks, into build-extras-off/) and runs its test suite: every test that
# needs no Extras (the Extras' own are not built there). The studio page's browser tests,
# which drive the Extras page too, run in the main build only.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build-extras-off -G Ninja -DCMAKE_BUILD_TYPE=Release -DMAPLOOM_EXTRAS=OFF \
  -DMAPLOOM_BENCHMARKS=OFF ${MAPLOOM_CMAKE_FLAGS:-}
cmake --build build-extras-off -j"$jobs"
ctest --test-dir build-extras-off --output-on-failure -j"$jobs" -E '^studio_browser'
