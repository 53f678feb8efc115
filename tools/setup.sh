#!/usr/bin/env bash
# Installs the Debian 12 packages that Quavermill needs:
#   bash tools/setup.sh run    what building and running the application needs (tools/run.sh)
#   bash tools/setup.sh test   that, and what the tests, benchmarks and sanitizer builds need
#                              (tools/test.sh; the default)
set -euo pipefail
what=${1:-test}
case "$what" in
  run | test) ;;
  *) echo "usage: bash tools/setup.sh [run|test]" >&2; exit 2 ;;
esac
run_pkgs=(
  build-essential cmake ninja-build pkg-config python3
  librtaudio-dev librtmidi-dev libstb-dev libexpat1-dev
  libglib2.0-dev libcurl4-openssl-dev
  # Sound: a JACK server and the libraries of JACK, ALSA (PulseAudio is reached through them).
  jackd2 libjack-jackd2-dev libasound2-dev
  # Windows, drawing, text and the GPU renderer.
  libgtk-3-dev libcairo2-dev libpango1.0-dev libfontconfig-dev libfreetype-dev libx11-dev libxi-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsvgpp-dev libboost-dev libxml2-dev libjpeg62-turbo-dev
  fonts-dejavu-core fonts-roboto-unhinted
)
test_pkgs=(
  # The sanitizer builds are clang's; every build links with lld where it is installed.
  clang clang-format lld git procps util-linux
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # JACK clients of the end-to-end tests.
  python3-jack-client python3-numpy
  # The editor's pictures are drawn by tools/editor_art/make.py (only to change them).
  python3-cairo python3-pil optipng
  # GUI tests: a virtual display, real input through XTEST, a window manager where placement
  # matters, screenshots and image compares.
  xvfb xauth xdotool x11-apps x11-xserver-utils imagemagick xclip openbox
  # The loaded two-core check of the test command.
  stress-ng
  # Where an end-to-end run hangs, its failure shows the threads of the processes it waited on.
  gdb
)
pkgs=("${run_pkgs[@]}")
[ "$what" = run ] || pkgs+=("${test_pkgs[@]}")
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
