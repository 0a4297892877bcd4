#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers into build/sanitize and
# runs the whole suite with leak checking on. Any sanitizer finding fails its test. The compiler is
# the default one (GCC); CC=clang CXX=clang++ builds with Clang (into build/sanitize-clang).
# Usage: scripts/sanitize.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build=build/sanitize
case "${CXX:-}" in *clang*) build=build/sanitize-clang ;; esac
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRO_SANITIZE=address,undefined \
    -DVANTRO_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks inside third-party libraries (not ours) that we cannot free; see the file.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
symbolizer=$(command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600 "$@"
