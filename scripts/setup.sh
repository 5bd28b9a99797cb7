#!/usr/bin/env bash
# Installs every Debian package that Mirvo needs to build, test and run. Idempotent; needs root
# (re-runs itself through sudo when started as another user).
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DEBIAN_FRONTEND bash "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  # tool chain
  build-essential cmake pkg-config git ca-certificates python3 ccache
  # formats and primitives
  libssl-dev zlib1g-dev libicu-dev nlohmann-json3-dev
  # the desktop client
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  # the request channel (libcurl) and the reference supplier server (Boost.Beast, embedded Firebird 3)
  libcurl4-openssl-dev libboost-dev firebird-dev libfbclient2 firebird3.0-server-core
  # a Firebird server (and isql-fb), which the end-to-end tests start privately for a second run
  firebird3.0-server
  # end-to-end tests of the channel: an HTTP proxy, a SOCKS5 proxy and curl for comparison
  tinyproxy microsocks curl
  # tests, benchmarks, fuzzing, screenshots of the running client
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth imagemagick
  # keys typed into the running client for the ordering screenshot (scripts/order-screenshot.sh)
  xdotool
)

# firebird3.0-server brings the system service firebird3.0. Nothing of Mirvo needs it: the tests
# start a server of their own as the current user, and mirvo-server is pointed at whichever server
# its administrator names. Where services cannot start (a container without systemd), the
# package's set-up leaves it stopped and still succeeds; elsewhere it may be stopped and disabled.

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Always refresh the package lists first; a fresh machine has none.
apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing packages: ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "All the packages are installed already."
fi
