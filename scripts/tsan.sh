#!/usr/bin/env bash
# ThreadSanitizer check of the code that runs on several threads: builds build-tsan/ and runs
# the test programs of those parts with MAPLOOM_THREADS unset, 3 and 64. Any race report fails.
# Usage: scripts/tsan.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${MAPLOOM_JOBS:-$(nproc)}
programs=(layout/maploom_layout_tests layout/maploom_layout_extras_tests extras/maploom_extras_tests
          extras/passes/maploom_extras_passes_tests extras/cameras/maploom_cameras_tests raster/maploom_raster_tests
          spline/maploom_spline_tests standalone/maploom_host_tests standalone/maploom_import_tests
          standalone/maploom_photo_cameras_tests
          tests/maploom_module_tests)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAPLOOM_TSAN=ON \
  -DMAPLOOM_BENCHMARKS=OFF >/dev/null
targets=()
for p in "${programs[@]}"; do targets+=("$(basename "$p")"); done
cmake --build build-tsan -j"$jobs" --target "${targets[@]}"

# A kernel with a higher mmap randomisation than this GCC's sanitizer knows can place libraries
# where it wants its shadow memory:
# run without address randomisation where the kernel allows it.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

logs=build-tsan/tsan-logs
rm -rf "$logs" && mkdir -p "$logs"
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
export MAPLOOM_SOURCE_DIR="$root" MAPLOOM_BUILD_DIR="$root/build-tsan"
run() {  # program threads
  local name log
  name=$(basename "$1")-$2
  log="$logs/$name.log"
  if [[ "$2" != default ]]; then export MAPLOOM_THREADS=$2; else unset MAPLOOM_THREADS; fi
  if "${norandom[@]}" "build-tsan/$1" --gtest_brief=1 ${filter:+--gtest_filter="$filter"} >"$log" 2>&1 \
      && ! grep -q "WARNING: ThreadSanitizer" "$log"; then
    echo "ok    $name"
  else
    echo "FAIL  $name ($log)"; return 1
  fi
}
export -f run
export logs filter=${1:-}
export norandom_cmd="${norandom[*]}"
status=0
for p in "${programs[@]}"; do for t in default 3 64; do echo "$p $t"; done; done |
  xargs -P "$jobs" -L1 bash -c 'norandom=($norandom_cmd); run "$0" "$1"' || status=1
if ((status)); then
  grep -h -A12 "WARNING: ThreadSanitizer" "$logs"/*.log | head -200
  echo "ThreadSanitizer: failures above; logs in $logs" >&2
fi
exit $status
