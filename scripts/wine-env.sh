#!/usr/bin/env bash
# A private Wine prefix for the Windows build's tests, and the end of it.
#   source scripts/wine-env.sh; wine_prefix_start BUILD_DIR; …; wine_prefix_stop
# wine_prefix_start exports WINEPREFIX (BUILD_DIR/wine-prefix), WINEDEBUG, WINEDLLOVERRIDES and
# WINEARCH, creates the prefix when it is new (wineboot -i, then waits for its wineserver to end:
# a first GUI start in a half-made prefix stalls, and ctest can hang on Wine's services), and
# starts a wineserver of its own that stays up between test programs. wine_prefix_stop ends
# exactly that wineserver (wineserver -k on the same prefix) and waits for it.

wine_prefix_start() {
  local build_dir=$1
  export WINEPREFIX
  WINEPREFIX=$(cd "$build_dir" && pwd)/wine-prefix
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No .NET or Gecko installers, no menu entries on the host.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix $WINEPREFIX"
    wine wineboot -i >/dev/null 2>&1 || return 1
    wineserver -w || return 1
  fi
  # A persistent wineserver with Wine's services started under it: each test program then starts
  # in well under a second. Their output goes nowhere, so no caller waits on a pipe they hold.
  wineserver -p </dev/null >/dev/null 2>&1 || return 1
  wine wineboot </dev/null >/dev/null 2>&1 || return 1
}

wine_prefix_stop() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
