#!/usr/bin/env bash
# Prepares and starts the reference supplier server for the demo program folder: a file area with
# the folders the demo supplier's configuration names, an embedded Firebird database made from
# supplier/sql on first start, and the demo account of demo/supplier.ini (stored hashed), bound to
# the demo customer of demo/mirvo.ini. Each folder gets the right the client needs there: price
# lists, pictures (both qualities), attached files, upgrades and profiles are read only, and the
# demo account reads only its own customer's profile; orders and request files are dropped, the
# answers folder is full (the client deletes each answer after downloading it). What the supplier
# publishes in the area is written by scripts/make-demo-folder.sh --area (scripts/run.sh does it). The server listens
# on the address the demo configuration names (127.0.0.1:8443) and makes its local CA on first
# start; the client trusts that CA through the demo folder's settings. Orders sent into the orders
# folder are taken into the database (see them with --list-orders while the server is stopped);
# request files put into the request folder are answered in the answers folder.
# Usage: scripts/demo-server.sh [DIR]   (DIR default build/demo-server; runs in the foreground)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/demo-server}
server=${MIRVO_SERVER:-build/supplier/mirvo-server}

ini_value() {  # the value of KEY in section [SECTION] of FILE: ini_value FILE SECTION KEY
  awk -F= -v section="[$2]" -v key="$3" \
    '/^\[/{inside=($0==section)} inside && $1==key {sub(/^[^=]*=/,""); print; exit}' "$1"
}
ftp_value() {  # the value of KEY in section [FTP] of demo/supplier.ini
  ini_value demo/supplier.ini FTP "$1"
}

mkdir -p "$dir/area" "$dir/state"
chmod 700 "$dir/state"
for key in CenikDir PicIDir PicCDDir ObjDir OdbDir UpgradeDir KeyDir KeyRDir; do
  sub=$(ftp_value "$key")
  if [ -n "$sub" ]; then mkdir -p "$dir/area/$sub"; fi
done
mkdir -p "$dir/area/Prilohy"  # the attached files, asked for as "Prilohy\" + name

# Written again when a server folder of an older demo has no rights, orders or requests folder yet.
if [ ! -f "$dir/server.ini" ] || ! grep -q '^\[rights\]' "$dir/server.ini" ||
  ! grep -q '^\[orders\]' "$dir/server.ini" || ! grep -q '^\[requests\]' "$dir/server.ini"; then
  address=$(ftp_value Server)
  user=$(ftp_value Jmeno)
  hash=$(ftp_value Heslo | "$server" --hash-password)
  customer=$(ini_value demo/mirvo.ini Odberatel ID)
  umask 077
  cat > "$dir/server.ini" <<INI
; The reference supplier server of the demo program folder (written by scripts/demo-server.sh).
[server]
listen=${address%%:*}
port=${address##*:}
tls=1
path=/mirvo
state=state

[area]
root=area
profiles=$(ftp_value OdbDir)

[rights]
default=read
$(ftp_value ObjDir)=drop
$(ftp_value KeyRDir)=drop
$(ftp_value KeyDir)=full

[orders]
; where the client's orders arrive (its ObjDir); they are sealed with the program passphrase
; (MIRVO_PASSPHRASE when set, else the built-in one)
folder=$(ftp_value ObjDir)

[requests]
; where the client's request files arrive (its KeyRDir) and its answers go (its KeyDir)
folder=$(ftp_value KeyRDir)
answers=$(ftp_value KeyDir)

[accounts]
${user}=${hash}

[account_customer]
${user}=${customer}
INI
fi

exec "$server" --config "$dir/server.ini"
