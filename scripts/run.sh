#!/usr/bin/env bash
# The main job: builds Mirvo, starts the reference supplier server for the demo (build/demo-server,
# https://127.0.0.1:8443/mirvo) and opens the client on a demo program folder (build/demo), which
# `mirvoctl demo` writes once, the first time, for a synthetic supplier of 20,000 items. The
# server's file area gets the supplier's next price list (version 2, the folder holds version 1)
# with the pictures, so that the client's price-list update (F5) has a newer one to download.
# Without a display the client runs under Xvfb for a few seconds and a screenshot of its main
# window is saved to build/demo-screenshot.png. The server stops when the client ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/make-demo-folder.sh build/demo --area build/demo-server/area --version 2
mirvo=${MIRVO:-build/src/mirvo/mirvo}

server_log=build/demo-server.log
mkdir -p build
bash scripts/demo-server.sh build/demo-server >"$server_log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  if grep -q '^listening on' "$server_log" 2>/dev/null; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The supplier server did not start:" >&2
    cat "$server_log" >&2
    exit 1
  fi
  sleep 0.2
done
echo "Supplier server: $(grep -m1 '^listening on' "$server_log" | cut -d' ' -f3) (log: $server_log)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$mirvo" --folder build/demo
  exit 0
fi

shot=build/demo-screenshot.png
echo "No display: running Mirvo under Xvfb and saving a screenshot of its window to $shot"
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  "$1" --folder build/demo &
  pid=$!
  sleep 6
  import -window root "$2"
  kill $pid
  wait $pid 2>/dev/null || true
' _ "$mirvo" "$shot"
echo "Screenshot of the main window: $shot"
