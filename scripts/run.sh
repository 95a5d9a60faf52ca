#!/usr/bin/env bash
# Builds the program and starts it from its build folder, which is its program folder
# (surf.ini, defaultlinks.txt, ger.tut and convert.txt live beside it). Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/pelmorand "$@"
