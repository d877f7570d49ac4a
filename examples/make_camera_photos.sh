#!/usr/bin/env bash
# Makes the example photos of examples/cameras/crate: the crate (examples/models/crate.obj,
# its own texture) photographed by twelve calibrated cameras all around it, with a mild
# barrel lens (OPENCV k1 = -0.05, k2 = 0.01), as 320 x 240 8-bit PNGs with alpha where the
# crate is not, and their COLMAP text model (sparse/) and cameras JSON (cameras.json).
# The renderer is the test renderer built with Maploom: run from anywhere after a build,
#   bash examples/make_camera_photos.sh [path/to/maploom-photo-render]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
render=${1:-$root/build/maploom-photo-render}
out=$root/examples/cameras/crate
rm -rf "$out"
"$render" render "$root/examples/models/crate.obj" -o "$out" --cameras 12 --size 320x240 \
  --distortion -0.05,0.01,0,0
rm -f "$out/gains.txt"  # all 1: no exposure differences in these photos
