#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (fuzzer, address and undefined-behaviour sanitizers)
# into build/fuzz and runs each for the given number of seconds (default 60), as many at once as
# there are cores. A target first replays its seeds (fuzz/corpus/<target>) and every input that once
# found a fault (fuzz/regressions/<target>); new inputs it finds go to build/fuzz/corpus/<target>.
# A finding is written to build/fuzz/findings/<target>/ and makes the script fail.
# Usage: scripts/fuzz.sh [seconds] [target...]   (VANTRO_FUZZ_BUILD: another build folder;
# VANTRO_FUZZ_SEED: a fixed seed, so that a run meets the same inputs each time, as CI's does)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
scripts/deps.sh fuzz
build=${VANTRO_FUZZ_BUILD:-$PWD/build/fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTRO_SANITIZE=address,undefined -DVANTRO_FUZZ=ON -DVANTRO_TESTS=OFF -DVANTRO_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_targets -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/targets/*; do [ -x "$t" ] && targets+=("$(basename "$t")"); done
fi

symbolizer=$(command -v llvm-symbolizer || ls /usr/lib/llvm-*/bin/llvm-symbolizer 2>/dev/null | head -1 || true)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export QT_QPA_PLATFORM=offscreen
# The targets write their inputs to files; a memory file system spares the disk (and the INI
# writer's syncs cost nothing there).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# As many targets at once as there are cores (VANTRO_FUZZ_JOBS to choose), one core each.
jobs=${VANTRO_FUZZ_JOBS:-$(nproc)}
failed=0
report() {
  local t=$1 status=$2
  if [ "$status" -eq 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
    echo "fuzz $t: ${runs:-?} executions in ${seconds} s, no finding"
  else
    echo "fuzz $t: FINDING (log: $build/logs/$t.log, input: $build/findings/$t/)" >&2
    tail -40 "$build/logs/$t.log" >&2
    failed=1
  fi
}
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  pids=()
  for t in "${batch[@]}"; do
    mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/logs"
    seeds=()
    for dir in "fuzz/corpus/$t" "fuzz/regressions/$t"; do [ -d "$dir" ] && seeds+=("$PWD/$dir"); done
    seed=()
    [ -n "${VANTRO_FUZZ_SEED:-}" ] && seed=(-seed="$VANTRO_FUZZ_SEED")
    # Inputs of 8 KiB at the most, but for the catalog target, whose catalogs need room for
    # several scan chunks, the vector candidate pass and more than the 500 hits a search stops at.
    max_len=8192
    [ "$t" = catalog ] && max_len=131072
    # -rss_limit_mb: a run that grows without end is a finding too.
    "$build/targets/$t" "${seed[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
      "$build/corpus/$t" "${seeds[@]}" >"$build/logs/$t.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    report "${batch[$i]}" "$status"
  done
done
exit $failed
