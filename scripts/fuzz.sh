#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for SECONDS (default 60)
# from its seeds: the ones the target writes with the program's own writers (--write-seeds) plus
# the files in fuzz/corpus/<target>/, with the words of fuzz/dict/<target>.dict when there is one.
# Prints each target's coverage (libFuzzer's "cov:") once the seeds are loaded and at the end, one
# summary line per target, and fails when a target crashed, hung, leaked or asked for too much
# memory; the input that did it is kept in build-fuzz/artifacts/.
# Usage: scripts/fuzz.sh [--build-only | --no-build] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=1
run=1
case "${1:-}" in
  --build-only) run=0; shift ;;
  --no-build) build=0; shift ;;
esac
seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
# The targets as fuzz/targets.cmake lists them.
read -r -a targets <<<"$(sed -n '/^set(MIRVO_FUZZ_TARGETS/,/)/p' fuzz/targets.cmake |
  sed 's/set(MIRVO_FUZZ_TARGETS//; s/)//' | tr '\n' ' ')"

if [ "$build" = 1 ]; then
  # Only the fuzz targets and the libraries they link are built; tests, benchmarks and the Qt
  # layer are left out.
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIRVO_BUILD_FUZZ=ON -DMIRVO_BUILD_TESTS=OFF -DMIRVO_BUILD_BENCH=OFF -DMIRVO_BUILD_UI=OFF \
    >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzz_all
fi
[ "$run" = 1 ] || exit 0

# The "cov:" figure of the first line of libFuzzer's log that holds `what`, or "?".
coverage() {
  local figure
  figure=$(grep -m1 -E "$1" "$2" | sed -n 's/.* cov: \([0-9]*\).*/\1/p' || true)
  echo "${figure:-?}"
}

artifacts=$PWD/build-fuzz/artifacts
mkdir -p "$artifacts"
summary=()
failed=0
for target in "${targets[@]}"; do
  binary=$PWD/build-fuzz/fuzz/fuzz_$target
  work=$PWD/build-fuzz/corpus/$target
  log=$PWD/build-fuzz/fuzz_$target.log
  rm -rf "$work"
  "$binary" --write-seeds="$work" >/dev/null
  cp -r "fuzz/corpus/$target/." "$work/" 2>/dev/null || true
  echo "== fuzz_$target (${seconds} s, $(ls "$work" | wc -l) seeds)"
  dict=()
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
  status=0
  # -timeout: one input running longer counts as a hang; -malloc_limit_mb: no input of at most
  # 64 KiB has any business asking for more in one allocation.
  "$binary" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "${dict[@]}" "$work" >"$log" 2>&1 || status=$?
  start=$(coverage 'INITED' "$log")
  end=$(tac "$log" | grep -m1 -E '(DONE|pulse|NEW|REDUCE|INITED) .*cov:' | \
    sed -n 's/.* cov: \([0-9]*\).*/\1/p' || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$status" = 0 ]; then
    line=$(printf '%-18s cov %5s at start -> %5s at end, %s runs' "$target" "$start" "${end:-?}" \
      "${runs:-?}")
  else
    failed=1
    line=$(printf '%-18s FAILED (exit %s) after cov %s -> %s; see %s and %s' "$target" "$status" \
      "$start" "${end:-?}" "$log" "$(ls "$artifacts/$target-"* 2>/dev/null | tail -n1)")
    grep -m3 -E 'ERROR|SUMMARY|==[0-9]+==' "$log" || true
  fi
  echo "$line"
  summary+=("$line")
done
echo "== Fuzz summary (${seconds} s per target)"
printf '  %s\n' "${summary[@]}"
exit $failed
