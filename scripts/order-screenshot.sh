#!/usr/bin/env bash
# Orders from the demo catalogue with the keyboard alone, as a new user would, in the client
# running under Xvfb: twelve items (arrow down, Enter, quantity, Enter), Tab to the order's lines,
# one line changed (Enter, quantity, Enter) and one removed (Delete, Enter for "Ano"). Saves a
# screenshot of the window with the order to build/order-screenshot.png.
# Usage: scripts/order-screenshot.sh (after scripts/setup.sh; builds like scripts/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
shot=${1:-build/order-screenshot.png}
export MIRVO_KEYS_SHOT=$shot
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  bash scripts/run.sh >build/order-screenshot.log 2>&1 &
  run=$!
  for _ in $(seq 1 600); do
    win=$(xdotool search --name "Mirvo" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 1
  done
  [ -n "$win" ] || { echo "The client did not open a window:" >&2; cat build/order-screenshot.log >&2; exit 1; }
  sleep 8  # the price list loads
  keys() { xdotool key --delay 80 "$@"; sleep 0.6; }
  for quantity in $(seq 2 13); do
    keys Down
    keys Return
    xdotool type --delay 80 "$quantity"
    keys Return
  done
  keys Tab Up Up Up Return
  xdotool type --delay 80 9
  keys Return
  keys Up Delete
  keys Return
  import -window root "$MIRVO_KEYS_SHOT"
  pkill -x mirvo || true
  wait $run 2>/dev/null || true
'
echo "Screenshot of the order: $shot"
