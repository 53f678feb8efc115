#!/usr/bin/env bash
# Installs the Debian 12 packages that Quavermill needs to build, run and test.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang clang-format lld git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  librtaudio-dev librtmidi-dev libstb-dev libexpat1-dev
  libglib2.0-dev libcurl4-openssl-dev
  jackd2 libjack-jackd2-dev libasound2-dev procps util-linux
  python3 python3-jack-client python3-numpy
  # Windows, drawing, text and the GPU renderer.
  libgtk-3-dev libcairo2-dev libpango1.0-dev libfontconfig-dev libfreetype-dev libx11-dev libxi-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsvgpp-dev libboost-dev libxml2-dev libjpeg62-turbo-dev
  fonts-dejavu-core fonts-roboto-unhinted
  # The editor's pictures are drawn by tools/editor_art/make.py (only to change them).
  python3-cairo python3-pil optipng
  # GUI tests: a virtual display, real input through XTEST, screenshots and image compares.
  xvfb xauth xdotool x11-apps x11-xserver-utils imagemagick xclip
  # A window manager, for the tests where window placement matters.
  openbox
  # The loaded two-core check of the test command.
  stress-ng
  # Where an end-to-end run hangs, its failure shows the threads of the processes it waited on.
  gdb
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # Other installs may hold the package lock for a while on a shared machine: wait for it.
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y "${missing[@]}"
fi
