#!/usr/bin/env bash
# Installs the Debian 12 packages that Quavermill needs to build, run and test.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  librtaudio-dev librtmidi-dev libstb-dev libexpat1-dev
  libglib2.0-dev libcurl4-openssl-dev
  jackd2 libjack-jackd2-dev xvfb xauth
  python3 python3-jack-client python3-numpy
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
