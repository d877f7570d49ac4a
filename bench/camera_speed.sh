#!/usr/bin/env bash
# Whole-process cost of `maploom render --cameras`, as a user runs it: a UV sphere of 100,000
# triangles (bench/make_sphere_obj.py) photographed by the test renderer from 24 cameras all
# around it at 2048 x 1536, projected into a 4096 x 4096 layout with 1, 2, 4, 8 and 24 of the
# cameras (the first K of the rig). Each case runs MAPLOOM_TIMING_RUNS times (default 3) under
# /usr/bin/time -v: the median wall-clock time and the largest peak memory (maximum resident
# set size) of the runs, with the pass's own seconds from its report and the machine's load.
# The photos are made once into the folder.
#
#   bench/camera_speed.sh [BUILD [FOLDER]]   (defaults: build, /tmp/maploom-camera-speed)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "${1:-$here/../build}")"
folder="${2:-/tmp/maploom-camera-speed}"
runs="${MAPLOOM_TIMING_RUNS:-3}"
maploom="$build/maploom"
photos="$build/maploom-photo-render"
mkdir -p "$folder"
cd "$folder"
[ -f tex.png ] || "$photos" texture -o tex.png --size 1024 --seed 5
[ -f sphere.obj ] || python3 "$here/make_sphere_obj.py" sphere.obj --texture tex.png > /dev/null
if [ ! -f shoot/sparse/images.txt ]; then
  echo "making 24 photos of 2048 x 1536 (once)"
  "$photos" render sphere.obj -o shoot --cameras 24 --size 2048x1536 --fov 40 > /dev/null
fi
du -sh shoot/images | sed 's/^/photos on disk: /'

echo "cameras  wall (s, median of $runs)  peak memory (MB)  pass (s)  load"
for k in 1 2 4 8 24; do
  # A model folder with the first K images of the rig; the photos stay in shoot/images.
  mkdir -p "sparse$k"
  cp shoot/sparse/cameras.txt "sparse$k/"
  awk -v k="$k" '/^#/ {print; next} NF > 0 {n++} n <= k {print}' shoot/sparse/images.txt > "sparse$k/images.txt"
  walls=()
  peak=0
  for ((r = 0; r < runs; r++)); do
    /usr/bin/time -v -o time.txt "$maploom" render sphere.obj --cameras "sparse$k" --photos shoot/images \
      --width 4096 --height 4096 -q -o out.png --report "report$k.json"
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' time.txt)")
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  median=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  pass=$(python3 -c "import json,sys; print('%.2f' % json.load(open(sys.argv[1]))['seconds'])" "report$k.json")
  printf '%7s  %22s  %16d  %8s  %s\n' "$k" "$median" "$((peak / 1024))" "$pass" "$(cut -d' ' -f1-3 /proc/loadavg)"
done
python3 -c "
import json
r = json.load(open('report24.json'))
print('24 cameras, the pass step by step (s): ' + ', '.join('%s %.3f' % kv for kv in r['timings'].items()))
print('texels covered %d, unseen %d; faces unseen %d' % (r['texels'], r['texelsUnseen'], r['facesUnseen']))"
