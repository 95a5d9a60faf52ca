#!/usr/bin/env bash
# Builds the program and starts it from its build folder, which is its program folder
# (surf.ini, defaultlinks.txt, ger.tut and convert.txt live beside it). Installs what it needs to
# build and run (scripts/install-deps.sh --program). Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --program
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
# Without a desktop (a machine reached over ssh, a container) the program has nothing to show:
# it says so itself (status 1); here also how to start the build that is ready.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  ./build/pelmorand "$@" && exit 0
  status=$?
  echo "run.sh: the program is built ($PWD/build/pelmorand), but this shell has no desktop" \
       "display to show it on. Start it from a terminal of your desktop session (X11, GNOME or KDE" \
       "Plasma): bash scripts/run.sh, or $PWD/build/pelmorand" >&2
  exit "$status"
fi
exec ./build/pelmorand "$@"
