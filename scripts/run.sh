#!/usr/bin/env bash
# The main job: builds Mirvo and opens the client on a demo program folder (build/demo), which
# `mirvoctl demo` writes once, the first time, for a synthetic supplier of 20,000 items.
# Without a display the client runs under Xvfb for a few seconds and a screenshot of its main
# window is saved to build/demo-screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/make-demo-folder.sh build/demo
mirvo=${MIRVO:-build/src/mirvo/mirvo}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$mirvo" --folder build/demo
fi

shot=build/demo-screenshot.png
echo "Není k dispozici žádný displej: spouštím Mirvo pod Xvfb a ukládám snímek okna do $shot"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" --folder build/demo &
  pid=$!
  sleep 6
  import -window root "$2"
  kill $pid
  wait $pid 2>/dev/null || true
' _ "$mirvo" "$shot"
echo "Snímek hlavního okna: $shot"
