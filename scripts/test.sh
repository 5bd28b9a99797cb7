#!/usr/bin/env bash
# Builds Mirvo and runs the whole test suite twice: once in the normal build and once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, since the parsers take hostile input.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

echo "== Sestavení a testy (build/)"
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== Sestavení a testy pod AddressSanitizer a UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMIRVO_SANITIZE=ON -DMIRVO_BUILD_BENCH=OFF \
  -DMIRVO_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
