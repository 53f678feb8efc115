#!/usr/bin/env bash
# Installs what is needed, builds Quavermill and starts it. Only the application and what it
# loads at run time (its resources, the factory bank among them) are built, not the tests:
# `cmake --build build` builds those too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# Optimized as the tests' build is, without debug information (a third of the compile time,
# and most of the binary's size).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DQM_BENCH=OFF
cmake --build build -j "$(nproc)" --target quavermill
exec build/bin/quavermill
