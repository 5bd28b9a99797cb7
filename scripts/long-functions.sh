#!/usr/bin/env bash
# Lists the functions in src/, supplier/ and tools/ longer than LINES lines (default 80), from the
# compile commands of build/ (run scripts/build.sh first). Tables (one initializer per line) are
# data, not logic: read the list with that in mind.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${1:-80}
jobs=$(nproc 2>/dev/null || echo 2)
[ -f build/compile_commands.json ] || { echo "build/compile_commands.json is missing: run scripts/build.sh" >&2; exit 1; }
config="{Checks: '-*,readability-function-size', CheckOptions: [{key: readability-function-size.LineThreshold, value: ${limit}}]}"
files=$(find src supplier tools -name '*.cpp' | sort)
printf '%s\n' $files | xargs -P "$jobs" -n 4 clang-tidy -p build --quiet --config="$config" 2>/dev/null |
  awk '/warning: function .* exceeds recommended size/ { split($0, a, ": warning: function "); where = a[1]; name = a[2]; sub(/ exceeds.*/, "", name) }
       /note: [0-9]+ lines including/ && where != "" { match($0, /[0-9]+ lines/); print substr($0, RSTART, RLENGTH) "\t" where "\t" name; where = "" }' |
  sed "s|$PWD/||" | sort -t$'\t' -k2,2 -u | sort -rn
