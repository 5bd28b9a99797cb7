#!/usr/bin/env bash
# Prepares and starts the reference supplier server for the demo program folder: a file area with
# the folders the demo supplier's configuration names, an embedded Firebird database made from
# supplier/sql on first start, and the demo account of demo/supplier.ini (stored hashed). The
# server listens on the address the demo configuration names (127.0.0.1:8443) and makes its local
# CA on first start; the client trusts that CA through the demo folder's settings.
# Usage: scripts/demo-server.sh [DIR]   (DIR default build/demo-server; runs in the foreground)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/demo-server}
server=${MIRVO_SERVER:-build/supplier/mirvo-server}

ftp_value() {  # the value of KEY in section [FTP] of demo/supplier.ini
  awk -F= -v key="$1" '/^\[/{in_ftp=($0=="[FTP]")} in_ftp && $1==key {sub(/^[^=]*=/,""); print; exit}' \
    demo/supplier.ini
}

mkdir -p "$dir/area" "$dir/state"
chmod 700 "$dir/state"
for key in CenikDir PicIDir ObjDir OdbDir UpgradeDir KeyDir KeyRDir; do
  sub=$(ftp_value "$key")
  if [ -n "$sub" ]; then mkdir -p "$dir/area/$sub"; fi
done

if [ ! -f "$dir/server.ini" ]; then
  address=$(ftp_value Server)
  user=$(ftp_value Jmeno)
  hash=$(ftp_value Heslo | "$server" --hash-password)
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

[accounts]
${user}=${hash}
INI
fi

exec "$server" --config "$dir/server.ini"
