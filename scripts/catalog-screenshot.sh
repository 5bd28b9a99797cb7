#!/usr/bin/env bash
# The item pictures in the client running under Xvfb on the README's demo folder (build/demo, as
# scripts/run.sh makes it): the picture panel beside the price list on the second item of the
# first group of the tree (Left to the tree, Down twice, Enter, Down; build/picture-panel.png);
# then "Zobrazit" → "Upravit náhledové obrázky..." makes the
# thumbnails (Enter on the question and on the notice), which switches the catalogue view on, and
# the card grid is saved once its thumbnails are loaded (build/catalog-view.png).
# Usage: scripts/catalog-screenshot.sh (after scripts/setup.sh; builds like scripts/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  bash scripts/run.sh >build/catalog-screenshot.log 2>&1 &
  run=$!
  for _ in $(seq 1 600); do
    win=$(xdotool search --onlyvisible --name "Mirvo" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 1
  done
  [ -n "$win" ] || { echo "The client did not open a window:" >&2; cat build/catalog-screenshot.log >&2; exit 1; }
  sleep 8  # the price list loads
  keys() { xdotool key --delay 80 "$@"; sleep 0.6; }
  keys Left
  keys Down
  keys Down
  keys Return
  keys Down
  sleep 1
  import -window root build/picture-panel.png
  keys alt+z
  keys u
  sleep 1
  keys Return  # "Ano": every thumbnail is made
  keys Return  # the notice
  sleep 12     # the thumbnails are made and loaded
  import -window root build/catalog-view.png
  xdotool windowfocus "$win" 2>/dev/null || true
  keys alt+F4
  sleep 3
  kill "$run" 2>/dev/null || true
  wait "$run" 2>/dev/null || true
'
echo "The picture panel: build/picture-panel.png; the catalogue view: build/catalog-view.png"
