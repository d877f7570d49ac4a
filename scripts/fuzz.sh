#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, with AddressSanitizer and UndefinedBehaviorSanitizer,
# into build-fuzz/) and runs each for SECONDS (default 30), all at once, from the seed corpora
# in fuzz/corpus/. New inputs collect in build-fuzz/corpus/, reproducers of crashes in
# build-fuzz/crashes/<target>/. Exits non-zero when any target found a crash.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      targets: scene_file png tiff exr stb cameras render
#   scripts/fuzz.sh --build                    build only
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
build_only=0
if [ "${1:-}" = --build ]; then build_only=1; shift; fi
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene_file png tiff exr stb cameras render)

dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAPLOOM_FUZZ=ON \
  -DMAPLOOM_BENCHMARKS=OFF >/dev/null
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake --build "$dir" -j"$jobs" --target $(printf 'maploom_fuzz_%s ' "${targets[@]}")
[ "$build_only" = 0 ] || exit 0

# The runtime is a shared library (see CMakeLists.txt), loaded after libc++ and friends.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t" "$dir/crashes/$t"
  # Each target in its own temporary folder, so their input files never meet.
  mkdir -p "$dir/tmp/$t"
  TMPDIR="$PWD/$dir/tmp/$t" "$dir/fuzz/maploom_fuzz_$t" "$dir/corpus/$t" "fuzz/corpus/$t" \
    -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=20 -max_len=65536 \
    -artifact_prefix="$dir/crashes/$t/" -print_final_stats=1 >"$dir/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz-$t.log" | grep -o '[0-9]*$') runs, no crash"
  else
    failed=1
    echo "fuzz $t: FAILED (log: $dir/fuzz-$t.log, reproducer in $dir/crashes/$t/)"
    grep -m3 -E "ERROR|SUMMARY|runtime error" "$dir/fuzz-$t.log" || true
  fi
done
exit $failed
