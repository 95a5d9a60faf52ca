#!/usr/bin/env bash
# Runs a command inside a private X session (Xvfb + openbox, see x-session.sh) and ends the
# session afterwards, whatever the command's outcome. The command sees DISPLAY and
# PELMORAND_E2E_DISPLAY set to the private display; its exit status is this script's.
#   with-x-session.sh ctest --test-dir build -L e2e --output-on-failure
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-x-session.XXXXXX")
cleanup() {
  "$here/x-session.sh" stop "$state" || true
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
display=$("$here/x-session.sh" start "$state")
export DISPLAY=$display PELMORAND_E2E_DISPLAY=$display
unset WAYLAND_DISPLAY
set +e
"$@"
status=$?
set -e
exit "$status"
