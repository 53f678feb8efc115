#!/usr/bin/env bash
# Installs what is needed, builds Quavermill and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BENCH=OFF
cmake --build build -j "$(nproc)"
if [ -x build/bin/quavermill ]; then
  exec build/bin/quavermill
else
  echo "Quavermill's libraries are built; the application itself is not part of this version yet."
fi
