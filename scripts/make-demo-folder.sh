#!/usr/bin/env bash
# Writes a demo program folder for a realistic synthetic supplier with `mirvoctl demo`, from the
# readable sources in demo/ (configuration templates, word lists, the group tree): Data/c.dez,
# the price list Data/z.dez with its band prices Data/p.dez, the group tree Data/g.dez, gi.dez and
# icons i.dez, long descriptions Data/dp.dez, the customer profile mirvo.adr and the settings file
# mirvo.ini. With --area AREA it also publishes into the supplier server's file area what the
# supplier puts there (price-list pack, the customer's profile, pictures, attached files); with
# --version 2 the area gets the next price list while DIR keeps version 1. An existing folder is
# left as it is (delete it to start afresh), and so is an area that holds its price list already.
# Usage: scripts/make-demo-folder.sh DIR [--area AREA [--version 2]] [--items N] [--seed S]
# (needs build/ from scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: make-demo-folder.sh DIR [--area AREA [--version 2]] [--items N] [--seed S]}
shift
ctl=${MIRVOCTL:-build/tools/mirvoctl/mirvoctl}

area=
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  if [ "${args[$i]}" = --area ] && [ $((i + 1)) -lt ${#args[@]} ]; then area=${args[$((i + 1))]}; fi
done
# The pack the profile names, in the price-list folder of the supplier's configuration.
price_list_folder=$(awk -F= '/^\[/{inside=($0=="[FTP]")} inside && $1=="CenikDir" {print $2; exit}' \
  demo/supplier.ini)
price_list_name=$(awk -F= '/^\[/{exit} $1=="Cenik" {print $2; exit}' demo/profile.ini)

if [ -e "$dir" ] && { [ -z "$area" ] || [ -f "$area/$price_list_folder/$price_list_name" ]; }; then
  echo "The demo program folder exists already: $dir"
  exit 0
fi
if [ -n "$area" ]; then
  echo "Publishing the demo supplier's price list and pictures into $area (takes a minute)"
fi
"$ctl" demo "$dir" --sources demo "$@"
