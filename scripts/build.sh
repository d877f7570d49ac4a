#!/usr/bin/env bash
# Installs the dependencies, builds Maploom (Release, into build/) and renders the shipped
# example scene into out/example.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release ${MAPLOOM_CMAKE_FLAGS:-}
cmake --build build -j"$jobs"
if [ "${MAPLOOM_SKIP_EXAMPLE:-0}" != 1 ] && [ -x build/maploom ] && [ -f examples/example.json ]; then
  mkdir -p out
  ./build/maploom render examples/example.json -o out/example.png --yes
  echo "Rendered out/example.png"
fi
