#!/usr/bin/env bash
# Orders from the demo catalogue with the keyboard alone, as a new user would, in the client
# running under Xvfb: twelve items (arrow down, Enter, quantity, Enter), Tab to the order's lines,
# one line changed (Enter, quantity, Enter) and one removed (Delete, Enter for "Ano"); then the
# program is closed and started again, the order saved (Ctrl+S, a file name, Enter), a new order
# started (Ctrl+N, Enter for "Ano") and the saved one opened (Ctrl+O, the name, Enter).
# Screenshots: build/order-screenshot.png (the order with its totals), build/order-restart.png
# (after the restart), build/order-new.png (the new, empty order), build/order-reopened.png.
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
    win=$(xdotool search --onlyvisible --name "Mirvo" 2>/dev/null | head -1 || true)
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
  # Closed and started again: the same order and totals.
  keys alt+F4
  sleep 3
  pkill -x mirvo || true
  wait $run 2>/dev/null || true
  build/src/mirvo/mirvo --folder build/demo >>build/order-screenshot.log 2>&1 &
  client=$!
  win=
  for _ in $(seq 1 120); do
    win=$(xdotool search --onlyvisible --name "Mirvo" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 1
  done
  [ -n "$win" ] || { echo "The client did not open again" >&2; exit 1; }
  sleep 8
  import -window root build/order-restart.png
  # Enter in a file dialog may first take the name completion: pressed until only the main
  # window is left.
  accept_dialog() {
    for _ in 1 2 3; do
      keys Return
      sleep 1.5
      n=$(xdotool search --onlyvisible --pid "$client" --name "." 2>/dev/null | wc -l)
      [ "$n" -le 1 ] && return 0
    done
    echo "A dialog stayed open" >&2
    return 1
  }
  saved=$PWD/build/order-saved.obj
  rm -f "$saved"
  xdotool windowfocus "$win" 2>/dev/null || true
  keys ctrl+s
  sleep 2
  xdotool type --delay 40 "$saved"
  accept_dialog
  # Without a window manager nobody gives the focus back when a dialog closes.
  xdotool windowfocus "$win" 2>/dev/null || true
  keys ctrl+n
  sleep 1
  keys Return
  sleep 2
  import -window root build/order-new.png
  xdotool windowfocus "$win" 2>/dev/null || true
  keys ctrl+o
  sleep 2
  xdotool type --delay 40 "$saved"
  accept_dialog
  sleep 3
  import -window root build/order-reopened.png
  [ -f "$saved" ] || { echo "The order was not saved to $saved" >&2; exit 1; }
  kill $client 2>/dev/null || true
  wait $client 2>/dev/null || true
'
echo "Screenshots: $shot, build/order-restart.png, build/order-new.png, build/order-reopened.png"
