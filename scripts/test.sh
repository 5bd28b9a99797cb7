#!/usr/bin/env bash
# Builds Mirvo and runs the whole test suite twice: once in the normal build (build/) and once
# more under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), since the parsers take
# hostile input. The sanitizer run builds the libraries, tools and tests that read outside input
# and leaves the Qt layer out (MIRVO_BUILD_UI=OFF): its build is the slowest part of the project
# and it parses nothing of its own. Last, every fuzz target runs briefly from its seeds
# (scripts/fuzz.sh, clang in build-fuzz/; MIRVO_FUZZ_SECONDS each, default 30) and a crash, hang,
# leak or huge allocation fails the run. Prints how long each phase took, and all of them at the end
# (also when a phase fails). .ci/run passes the time of its setup in MIRVO_SETUP_SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# ccache is used by CMake when installed (root CMakeLists.txt); each build's hits and misses are
# logged here so that the summary shows it was used.
if command -v ccache >/dev/null; then
  ccache_log=$(mktemp)
  export CCACHE_STATSLOG=$ccache_log
else
  ccache_log=
  echo "ccache is not installed: building without a compiler cache (scripts/setup.sh installs it)"
fi

phases=()
if [ -n "${MIRVO_SETUP_SECONDS:-}" ]; then phases+=("setup|$MIRVO_SETUP_SECONDS||"); fi
current=
current_start=0
current_cpu=0
cpu=0

minutes() { printf '%dm %02ds' $(($1 / 60)) $(($1 % 60)); }

# Processor seconds (user and system) of the finished child processes so far, into `cpu`: beside
# the wall time it tells a slow phase from a busy machine. `times` runs in this shell, since a
# subshell starts counting afresh.
times_file=$(mktemp)
cpu_seconds() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 {
    for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
    printf "%d", total }' "$times_file")
}

# The compiler cache's hits and misses since the last call (nothing when no compilation went
# through it).
ccache_note() {
  if [ -z "$ccache_log" ] || [ ! -s "$ccache_log" ]; then return; fi
  local hits misses
  hits=$(grep -c -E '^(direct|preprocessed)_cache_hit$' "$ccache_log" || true)
  misses=$(grep -c '^cache_miss$' "$ccache_log" || true)
  : >"$ccache_log"
  printf 'ccache: %s hits, %s misses' "$hits" "$misses"
}

phase() {  # phase NAME COMMAND...: runs the command as one timed phase
  current=$1
  shift
  echo "== $current"
  current_start=$SECONDS
  cpu_seconds
  current_cpu=$cpu
  "$@"
  local took=$((SECONDS - current_start)) note=
  cpu_seconds
  cpu=$((cpu - current_cpu))
  [[ $current == *build ]] && note=$(ccache_note)
  phases+=("$current|$took|$cpu|$note")
  echo "== $current: $(minutes $took) (processor $(minutes $cpu))${note:+; $note}"
  current=
}

summary() {
  local status=$? total=0 entry name took note
  if [ -n "$current" ]; then
    cpu_seconds
    phases+=("$current|$((SECONDS - current_start))|$((cpu - current_cpu))|FAILED")
  fi
  echo "== Phase times (wall clock, processor)"
  for entry in "${phases[@]}"; do
    IFS='|' read -r name took cpu note <<<"$entry"
    total=$((total + took))
    printf '  %-16s %8s %10s   %s\n' "$name" "$(minutes "$took")" \
      "${cpu:+$(minutes "$cpu")}" "$note"
  done
  printf '  %-16s %8s\n' "total" "$(minutes $total)"
  rm -f "$times_file" ${ccache_log:+"$ccache_log"}
  exit $status
}
trap summary EXIT

sanitizer_build() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMIRVO_SANITIZE=ON -DMIRVO_BUILD_UI=OFF \
    -DMIRVO_BUILD_BENCH=OFF -DMIRVO_WERROR=ON >/dev/null
  cmake --build build-asan -j"$jobs"
}

sanitizer_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
}

phase build bash scripts/build.sh
phase tests ctest --test-dir build --output-on-failure -j"$jobs"
phase "sanitizer build" sanitizer_build
phase "sanitizer tests" sanitizer_tests
phase "fuzz build" bash scripts/fuzz.sh --build-only
phase fuzz bash scripts/fuzz.sh --no-build "${MIRVO_FUZZ_SECONDS:-30}"
