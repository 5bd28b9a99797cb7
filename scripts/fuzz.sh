#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 60 s) on its corpus.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVO_BUILD_FUZZ=ON \
  -DMIRVO_BUILD_TESTS=OFF -DMIRVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_container fuzz_table_stream
for target in container table_stream; do
  work=$(mktemp -d)
  cp -r fuzz/corpus/$target/. "$work/" 2>/dev/null || true
  echo "== fuzz_$target (${seconds} s)"
  (cd "$work" && "$OLDPWD/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 "$work")
  rm -rf "$work"
done
