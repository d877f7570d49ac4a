#!/usr/bin/env bash
# Accuracy of the camera projection, measured end to end: a textured model is photographed
# by the test renderer (maploom-photo-render: unlit, so a photo's colour is the texture's) from
# K = 12 and K = 24 cameras all around it, the photos are projected back into the model's own
# layout by `maploom render --cameras`, and the result is compared with the true texture over
# the texels some camera sees: PSNR on the 8-bit scale, and the share of those texels filled.
# Photos of unknown exposure fix the colours only up to one common factor (levelling makes
# the photos agree with each other, not with the texture): the PSNR is given as it is and
# with that one factor fitted (least squares), which the "exposure" column shows. Beside them
# the baseline of projecting each seen texel from the one camera that sees it most squarely
# (bilinear, no levelling, no merge), its PSNR and its seam step.
# Each case also with per-photo gains between 0.8 and 1.25 (the levelling's work), and with
# a barrel lens (OPENCV distortion, undone when sampling).
#
# Models: the shipped crate (examples/models/crate.obj) and the shipped toy's Body, whose
# Wheel hides part of it, each with a generated 512 x 512 texture (smooth, detailed down to
# about 16 texels) and a 512 x 512 layout; photos of 1024 x 768 give every seen texel more than
# one photo pixel.
#
#   bench/camera_accuracy.sh [BUILD [FOLDER]]   (defaults: build, /tmp/maploom-camera-accuracy)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "${1:-$here/../build}")"
folder="${2:-/tmp/maploom-camera-accuracy}"
maploom="$build/maploom"
photos="$build/maploom-photo-render"
models="$here/../examples/models"
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"

"$photos" texture -o tex.png --size 512 --seed 3
cat > crate.json <<JSON
{"nodes": [{"name": "Crate", "model": "$models/crate.obj",
  "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": "tex.png"}}}]}
JSON
# The toy with the generated texture on its Body (the Wheel keeps its own).
cp "$models/toy.obj" toy.obj
cp "$models/wheel.png" wheel.png
printf 'newmtl body\nKd 1 1 1\nmap_Kd tex.png\n\nnewmtl wheel\nKd 1 1 1\nmap_Kd wheel.png\n' > toy.mtl

echo "model        K  photos            PSNR (dB)  best-angle PSNR  exposure-fitted PSNR  filled (% of seen)  seen (% of covered)  seam step before/after the merge (the texture's own; the best-angle projection's; 8-bit)"
run() {  # label, scene, node, K, extra renderer options...
  local label=$1 scene=$2 node=$3 k=$4
  shift 4
  local shoot="shoot-$label-$k"
  "$photos" render "$scene" --node "$node" -o "$shoot" --cameras "$k" --size 1024x768 "$@" > /dev/null
  "$maploom" render "$scene" --node "$node" --cameras "$shoot/sparse" --width 512 --height 512 -q \
    -o "$shoot.png" --report "$shoot.json" --labels "$shoot.labels.png"
  local figures seams
  figures=$("$photos" compare "$scene" --node "$node" --cameras "$shoot/sparse" --layout "$shoot.png" --labels "$shoot.labels.png" --json)
  seams=$(python3 -c "
import json, sys
r = json.load(open(sys.argv[1]))['seamStep']; f = json.loads(sys.argv[2])
print('%.2f / %.2f (texture %.2f; best-angle %.2f)' % (r['before'], r['after'], f['seamStepTexture'], f['seamStepBestAngle']))" "$shoot.json" "$figures")
  python3 -c "
import json, sys
f = json.loads(sys.argv[1])
print('%-12s %2s  %-16s  %8.2f   %10.2f      %8.2f (x %.4f)  %10.3f          %10.2f           %s' % (sys.argv[2], sys.argv[3], sys.argv[4],
      f['psnr'], f['psnrBestAngle'], f['psnrExposureFitted'], f['exposure'], f['filledPercent'], 100.0 * f['seen'] / max(1, f['covered']), sys.argv[5]))" "$figures" "$label" "$k" "$variant" "$seams"
}
for k in 12 24; do
  for model in crate toy; do
    if [ "$model" = crate ]; then scene=crate.json node=Crate; else scene=toy.obj node=Body; fi
    variant="equal exposure"; run "$model" "$scene" "$node" "$k"
    variant="gains 0.8-1.25"; run "$model-gains" "$scene" "$node" "$k" --gains 0.8,1.25 --seed 7
    variant="barrel lens"; run "$model-lens" "$scene" "$node" "$k" --distortion -0.12,0.02,0.0005,-0.0005
  done
done
