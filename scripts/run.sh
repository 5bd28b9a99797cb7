#!/usr/bin/env bash
# The main job. For now: builds everything and shows what mirvoctl does on a scratch folder
# (sealing and opening containers, packs, sealed texts and a table file built from JSON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctl=build/tools/mirvoctl/mirvoctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo
echo "== mirvoctl na ukázkové složce $work"
printf 'Ceník dodavatele\r\nŽluťoučký kůň úpěl ďábelské ódy\r\n' > "$work/poznamka.txt"
"$ctl" seal --zip "$work/poznamka.txt" "$work/poznamka.dez"
echo "seal --zip: $(stat -c %s "$work/poznamka.txt") B textu -> $(stat -c %s "$work/poznamka.dez") B kontejneru"
"$ctl" open --zip "$work/poznamka.dez" "$work/zpet.txt"
cmp -s "$work/poznamka.txt" "$work/zpet.txt" && echo "open --zip: obsah je shodný s originálem"

mkdir -p "$work/balik" "$work/cil"
cp "$work/poznamka.txt" "$work/balik/a.txt"
: > "$work/balik/prazdny.txt"
"$ctl" pack "$work/balik" "$work/balik.des" a.txt prazdny.txt
"$ctl" unpack "$work/balik.des" "$work/cil"
echo "pack/unpack: $(ls "$work/cil" | tr '\n' ' ')"

sealed=$("$ctl" seal-text "Heslo123")
echo "seal-text Heslo123 -> $sealed"
echo "unseal-text -> $("$ctl" unseal-text "$sealed")"

"$ctl" table build tests/data/sample_table.json "$work/tabulka.dez"
echo "table build tests/data/sample_table.json -> $(stat -c %s "$work/tabulka.dez") B"
echo "table dump:"
"$ctl" table dump "$work/tabulka.dez"
