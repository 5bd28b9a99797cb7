#!/usr/bin/env bash
# Fresh data from the demo supplier as a new user gets it, in the client running under Xvfb on the
# README's demo folder: "Stažení ceníku" (F5) opens the update dialog (build/update-dialog.png),
# Enter downloads the server's newer price list and installs it (build/update-result.png: the grid
# with the new prices); "Nástroje" → "Stažení obrázků" opens the picture download
# (build/picture-download.png), Enter downloads all new pictures; "Zobrazit" → "Upravit náhledové
# obrázky..." makes the thumbnails and switches the catalogue view on (build/update-catalog.png).
# Usage: scripts/update-screenshot.sh (after scripts/setup.sh; builds like scripts/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  bash scripts/run.sh >build/update-screenshot.log 2>&1 &
  run=$!
  for _ in $(seq 1 600); do
    win=$(xdotool search --onlyvisible --name "Mirvo" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 1
  done
  [ -n "$win" ] || { echo "The client did not open a window:" >&2; cat build/update-screenshot.log >&2; exit 1; }
  sleep 8  # the price list loads
  keys() { xdotool key --delay 80 "$@"; sleep 0.6; }
  keys F5
  sleep 1
  import -window root build/update-dialog.png
  keys Return
  sleep 10  # download, check, swap, reload
  import -window root build/update-result.png
  xdotool windowfocus "$win" 2>/dev/null || true
  keys alt+n   # the menu opens on "Stažení ceníku"
  keys Down
  keys Return
  sleep 2
  import -window root build/picture-download.png
  keys Return
  # The pictures come down (the dialog caption counts them), then the price list is reloaded.
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name "Stažení obrázků" >/dev/null 2>&1 || break
    sleep 1
  done
  sleep 12  # the price list is loaded again and the open order checked
  xdotool windowfocus "$win" 2>/dev/null || true
  keys alt+z
  keys u
  sleep 1
  keys Return  # "Ano": every thumbnail is made
  keys Return  # the notice
  sleep 12
  import -window root build/update-catalog.png
  xdotool windowfocus "$win" 2>/dev/null || true
  keys alt+F4
  sleep 3
  pkill -x mirvo || true
  wait $run 2>/dev/null || true
'
echo "The update dialog: build/update-dialog.png; after it: build/update-result.png"
echo "The picture download: build/picture-download.png; the catalogue view: build/update-catalog.png"
