#!/usr/bin/env bash
# Writes a demo program folder from the readable sources in demo/: the supplier's configuration
# (Data/c.dez), the customer profile (mirvo.adr), the settings file (mirvo.ini) and a small price
# list (Data/z.dez). Usage: scripts/make-demo-folder.sh DIR (needs build/ from scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: make-demo-folder.sh DIR}
ctl=build/tools/mirvoctl/mirvoctl
mkdir -p "$dir/Data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Our data files are Windows-1250 text with CR LF line ends.
to_cp1250() { iconv -f UTF-8 -t CP1250 "$1" | sed 's/$/\r/' > "$2"; }
to_cp1250 demo/supplier.ini "$work/c.txt"
to_cp1250 demo/profile.ini "$work/adr.txt"
"$ctl" seal --zip "$work/c.txt" "$dir/Data/c.dez"
"$ctl" seal --zip "$work/adr.txt" "$dir/mirvo.adr"
"$ctl" table build tests/data/sample_table.json "$dir/Data/z.dez"
[ -f "$dir/mirvo.ini" ] || to_cp1250 demo/mirvo.ini "$dir/mirvo.ini"
echo "Ukázková složka programu: $dir"
