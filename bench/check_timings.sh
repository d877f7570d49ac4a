#!/usr/bin/env bash
# Whole-process timings of `maploom check` with every check (--json, --fail-on all with
# --min-padding and --density, --tiles udim) at 4096², against `gzip -1` of the same OBJ
# file, on the generated grids (bench/make_grid_obj.py) of 250,000, 1,000,000 and 4,000,000
# triangles: the goal is at most 4 x gzip's time at 1,000,000, and a time linear in faces.
# Medians of several runs by hyperfine, with the machine's load beside them.
#
#   bench/check_timings.sh [MAPLOOM [FOLDER]]   (defaults: build/maploom, /tmp/maploom-timings)
# MAPLOOM_TIMING_RUNS sets the runs per case (default 5).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
maploom="$(realpath "${1:-$here/../build/maploom}")"
folder="${2:-/tmp/maploom-timings}"
runs="${MAPLOOM_TIMING_RUNS:-5}"
command -v hyperfine > /dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
mkdir -p "$folder"
cd "$folder"
[ -f grid250k.obj ] || python3 "$here/make_grid_obj.py" grid250k.obj --columns 500 --rows 250
[ -f grid1m.obj ] || python3 "$here/make_grid_obj.py" grid1m.obj
[ -f grid4m.obj ] || python3 "$here/make_grid_obj.py" grid4m.obj --columns 2000 --rows 1000

median() { python3 -c "import json, sys; print('%.3f' % json.load(open(sys.argv[1]))['results'][int(sys.argv[2])]['median'])" "$@"; }
for model in grid250k grid1m grid4m; do
  echo "== $model (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  # --fail-on all exits 3 when a check finds something: hyperfine is told to accept it.
  hyperfine --style basic --warmup 1 --runs "$runs" -i --export-json "$folder/check-$model.json" \
    "gzip -1 -c $model.obj > /dev/null" \
    "$maploom check $model.obj --size 4096 --json --fail-on all --min-padding 16 --density 1:100000 --tiles udim > /dev/null" |
    grep -E "Time|Range"
  gzip=$(median "$folder/check-$model.json" 0)
  check=$(median "$folder/check-$model.json" 1)
  python3 -c "import sys; g, c = float(sys.argv[1]), float(sys.argv[2]); print('median: gzip -1 %.3f s, check %.3f s: %.2f x gzip' % (g, c, c / g))" "$gzip" "$check"
done
