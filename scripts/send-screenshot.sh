#!/usr/bin/env bash
# Sends an order to the demo supplier's server as a new user would, in the client running under
# Xvfb: three items from the demo catalogue (arrow down, Enter, quantity, Enter), the send dialog
# (Ctrl+E, "Odeslat..."), the send with Enter and its result, then the program is closed and the
# server's database is listed with `mirvo-server --list-orders`, where the order is once.
# Screenshots: build/send-dialog.png (the send dialog), build/send-result.png (its result).
# Usage: scripts/send-screenshot.sh (after scripts/setup.sh; builds like scripts/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  bash scripts/run.sh >build/send-screenshot.log 2>&1 &
  run=$!
  for _ in $(seq 1 600); do
    win=$(xdotool search --onlyvisible --name "Mirvo" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 1
  done
  [ -n "$win" ] || { echo "The client did not open a window:" >&2; cat build/send-screenshot.log >&2; exit 1; }
  sleep 8  # the price list loads
  keys() { xdotool key --delay 80 "$@"; sleep 0.6; }
  for quantity in 2 3 4; do
    keys Down
    keys Return
    xdotool type --delay 80 "$quantity"
    keys Return
  done
  xdotool windowfocus "$win" 2>/dev/null || true
  keys ctrl+e
  sleep 2
  import -window root build/send-dialog.png
  keys Return
  sleep 4
  import -window root build/send-result.png
  keys Return
  sleep 1
  xdotool windowfocus "$win" 2>/dev/null || true
  keys alt+F4
  sleep 3
  pkill -x mirvo || true
  wait $run 2>/dev/null || true
'
echo "The send dialog: build/send-dialog.png; its result: build/send-result.png"
echo "The orders in the demo server's database:"
build/supplier/mirvo-server --config build/demo-server/server.ini --list-orders
