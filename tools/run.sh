#!/usr/bin/env bash
# Installs what is needed, builds Quavermill and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BENCH=OFF
cmake --build build -j "$(nproc)"
exec build/bin/quavermill
