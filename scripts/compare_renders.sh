#!/usr/bin/env bash
# Renders a set of cases (the example scene and the shipped models, each with several option
# sets, the Extras' among them, on one thread and on all) with two builds of maploom and
# compares the decoded pixels of every image. For a change that must keep every image.
#   scripts/compare_renders.sh BASELINE_BUILD_DIR [BUILD_DIR]   (BUILD_DIR: build)
# Exit 0 when every image has the same pixels in both, 1 otherwise (the differing cases
# are listed).
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:?usage: compare_renders.sh BASELINE_BUILD_DIR [BUILD_DIR]}
mine=${2:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each scene with the options it needs (toy.obj has two nodes).
scenes=("examples/example.json" "examples/models/crate.obj" "examples/models/toy.obj --all-nodes"
        "examples/models/toy.obj --node Wheel" "examples/models/udim.obj")
options=(
  ""
  "--no-texture --all-edges --ticks"
  "--no-texture --use-mat-id --mat-id 2 --clip-lines"
  "--overlay-wireframe --ticks --no-open-edges --background #204060 --line-color 255,200,0"
  "--spline"
  "--spline --transparent-background --padding 3"
  "--padding 8 --bake-mirrored"
  "--no-bake-mirrored"
  "--sub-materials material-id"
  "--sub-materials normal --overlay-wireframe"
  "--fill check --fill-opacity 70 --no-texture"
  "--fill island --overlay-wireframe"
  "--fill material --fill-opacity 100 --line-width 3 --antialias"
  "--line-width 2 --clip-lines --no-texture --all-edges"
  "--antialias --padding 2 --transparent-background --fill check"
  "--as-written"
  "--width 1500 --height 900 --padding 4 --fill check --antialias --line-width 2"
)

render() {  # render BUILD OUT SCENE THREADS OPTIONS...
  local build=$1 out=$2 scene=$3 threads=$4
  shift 4
  if [ "$threads" = all ]; then unset MAPLOOM_THREADS; else export MAPLOOM_THREADS=$threads; fi
  LD_LIBRARY_PATH="$build/standalone" "$build/maploom" render "$scene" -o "$out" --yes -q "$@" \
    >"$out.log" 2>&1 || echo "exit $?" >>"$out.log"
}

failed=0
count=0
for s in "${!scenes[@]}"; do
  read -r -a sceneArgs <<<"${scenes[$s]}"
  scene=${sceneArgs[0]}
  for i in "${!options[@]}"; do
    for threads in 1 all; do
      read -r -a opts <<<"${options[$i]}"
      opts+=("${sceneArgs[@]:1}")
      name="$s.$i.$threads"
      render "$base" "$work/base.$name.png" "$scene" "$threads" "${opts[@]}"
      render "$mine" "$work/mine.$name.png" "$scene" "$threads" "${opts[@]}"
      count=$((count + 1))
      if ! cmp -s "$work/base.$name.png.log" "$work/mine.$name.png.log"; then
        echo "DIFFERENT MESSAGES: $scene ${options[$i]} (threads $threads)"
        diff "$work/base.$name.png.log" "$work/mine.$name.png.log" | head -5 || true
        failed=1
      fi
      if [ -f "$work/base.$name.png" ] || [ -f "$work/mine.$name.png" ]; then
        a=$(python3 scripts/png_pixels.py "$work/base.$name.png" 2>&1 | cut -d' ' -f1-6)
        b=$(python3 scripts/png_pixels.py "$work/mine.$name.png" 2>&1 | cut -d' ' -f1-6)
        if [ "$a" != "$b" ]; then
          echo "DIFFERENT PIXELS ($a / $b): $scene ${options[$i]} (threads $threads)"
          failed=1
        fi
      fi
    done
  done
done
images=$(find "$work" -name 'base.*.png' | wc -l)
echo "$count cases compared ($images of them write an image)"
[ "$failed" = 0 ] && echo "every image has the same pixels and messages"
exit "$failed"
