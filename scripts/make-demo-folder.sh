#!/usr/bin/env bash
# Writes a demo program folder for a realistic synthetic supplier with `mirvoctl demo`, from the
# readable sources in demo/ (configuration templates, word lists, the group tree): Data/c.dez,
# the price list Data/z.dez with its band prices Data/p.dez, the group tree Data/g.dez, gi.dez and
# icons i.dez, long descriptions Data/dp.dez, the customer profile mirvo.adr and the settings file
# mirvo.ini. An existing folder is left as it is (delete it to start afresh).
# Usage: scripts/make-demo-folder.sh DIR [--items N] [--seed S] (needs build/ from scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: make-demo-folder.sh DIR [--items N] [--seed S]}
shift
ctl=${MIRVOCTL:-build/tools/mirvoctl/mirvoctl}
if [ -e "$dir" ]; then
  echo "The demo program folder exists already: $dir"
  exit 0
fi
"$ctl" demo "$dir" --sources demo "$@"
