#!/usr/bin/env bash
# Whole-process timings of `maploom render`, as a user runs it: the generated grid of
# 1,000,000 triangles (wireframe, and baked with a texture) at 4096² and 8192², and the
# 4,000,000-triangle grid at 4096². Medians of several runs by hyperfine, with the machine's
# load beside them. The models are written once into the folder (bench/make_grid_obj.py).
#
#   bench/render_timings.sh [MAPLOOM [FOLDER [BASELINE]]]   (defaults: build/maploom, /tmp/maploom-timings)
# MAPLOOM_TIMING_RUNS sets the runs per case (default 5). With BASELINE (another maploom, e.g.
# the main branch's build), each case times both in one hyperfine run, so the ratio between
# them is measured under the same load.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
maploom="$(realpath "${1:-$here/../build/maploom}")"
folder="${2:-/tmp/maploom-timings}"
baseline="${3:+$(realpath "$3")}"
runs="${MAPLOOM_TIMING_RUNS:-5}"
command -v hyperfine > /dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
mkdir -p "$folder"
cd "$folder"
[ -f grid1m.obj ] || python3 "$here/make_grid_obj.py" grid1m.obj
[ -f grid1m_tex.obj ] || python3 "$here/make_grid_obj.py" grid1m_tex.obj --texture
[ -f grid4m.obj ] || python3 "$here/make_grid_obj.py" grid4m.obj --columns 2000 --rows 1000

run() {  # name, model, side
  echo "== $1 (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  local commands=("$maploom render $2 -o $folder/out.png --width $3 --height $3 --yes --quiet")
  [ -n "$baseline" ] && commands+=("$baseline render $2 -o $folder/out-baseline.png --width $3 --height $3 --yes --quiet")
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$folder/$1.json" "${commands[@]}" |
    grep -E "Time|Range"
  python3 -c "
import json, sys
r = json.load(open(sys.argv[1]))['results']
line = 'median %.3f s' % r[0]['median']
if len(r) > 1: line += ', baseline %.3f s (%.2f x the baseline)' % (r[1]['median'], r[0]['median'] / r[1]['median'])
print(line)" "$folder/$1.json"
}
run wire-1m-4096 grid1m.obj 4096
run wire-1m-8192 grid1m.obj 8192
run baked-1m-4096 grid1m_tex.obj 4096
run baked-1m-8192 grid1m_tex.obj 8192
run wire-4m-4096 grid4m.obj 4096
rm -f "$folder/out.png" "$folder/out-baseline.png"
