#!/usr/bin/env bash
# Configures and builds Mirvo into build/ (release with debug information).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVO_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
