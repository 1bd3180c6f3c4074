#!/usr/bin/env bash
# Installs every Debian package needed to build, test and run the system.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
PKGS=(
  build-essential cmake ninja-build ccache mold pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libpcre2-dev libpugixml-dev libcurl4-openssl-dev libssl-dev
  libsoci-dev firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  qt6-base-dev qt6-declarative-dev fonts-dejavu-core
  libcrypt-dev
  python3-pyftpdlib openssl
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
