#!/usr/bin/env bash
# Installs what building and running the application needs, builds Quavermill into build/ and
# starts it. Only the application and what it loads at run time (its resources, the factory
# bank among them) are built, without the tests (tools/test.sh builds those into
# build-test/). Its options are in tools/build_options.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh run
source tools/build_options.sh
cmake -S . -B build -G Ninja "${app_options[@]}"
cmake --build build -j "$(nproc)" --target quavermill
exec build/bin/quavermill
