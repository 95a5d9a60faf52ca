#!/usr/bin/env bash
# Runs a command inside a private headless KDE Plasma 6 session and ends the session afterwards,
# whatever the command's outcome; the command's exit status is this script's. On demand only:
# Debian 12 has Plasma 5.27, whose portal grants without a dialog, so the session is made in a
# root of a newer release through with-release-root.sh:
#   scripts/with-kde-session.sh --release sid ctest --test-dir build-sid -L kde --output-on-failure
#   scripts/with-kde-session.sh --release sid bash     (a shell inside the session)
# With --release the packages of `install-deps.sh --kde-session` are installed in the root first.
# Without it the session is made where the script runs (a Plasma 6 machine or a root already).
# The session: its own XDG_RUNTIME_DIR (and config, data and cache folders inside it), its own
# D-Bus session bus (dbus-run-session), PipeWire, WirePlumber, the accessibility bus, and
# `kwin_wayland --virtual` with one virtual output; xdg-desktop-portal and xdg-desktop-portal-kde
# start on the bus when first called (XDG_CURRENT_DESKTOP=KDE). KDE_FULL_SESSION and
# KDE_SESSION_VERSION stay unset: KWin 6.7 crashed at start with them in this session.
# The command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and
# PELMORAND_KDE_SESSION=1; DISPLAY is unset.
#   KDE_SESSION_LOGS   a folder that receives the session's logs (default: thrown away)
# A screen stream (and so a run) needs a GPU render device (/dev/dri/renderD*): without one
# headless KWin composites with QPainter and refuses ScreenCast; the session still starts.
# Every process of the session is ended by its own id, never by name.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=wait-for.sh
source "$here/wait-for.sh"
# shellcheck source=session-processes.sh
source "$here/session-processes.sh"

if [ "${1:-}" = --release ]; then
  release=${2:?usage: $0 --release RELEASE COMMAND [ARGS...]}
  shift 2
  [ $# -gt 0 ] || { echo "usage: $0 --release RELEASE COMMAND [ARGS...]" >&2; exit 2; }
  [ -f "$here/with-release-root.sh" ] ||
    { echo "with-kde-session: scripts/with-release-root.sh is missing" >&2; exit 1; }
  export PELMORAND_KDE_SESSION_LOGS=${KDE_SESSION_LOGS:-}
  exec bash "$here/with-release-root.sh" "$release" bash -c \
    'bash scripts/install-deps.sh --kde-session >&2 &&
     KDE_SESSION_LOGS=$PELMORAND_KDE_SESSION_LOGS exec bash scripts/with-kde-session.sh "$@"' _ "$@"
fi

if [ "${1:-}" = --inside-bus ]; then
  # Inside dbus-run-session: start the desktop, run the command, end what was started here.
  shift
  logs=${KDE_SESSION_LOGS:-$XDG_RUNTIME_DIR/logs}
  mkdir -p "$logs"
  trap stop_started EXIT
  trap 'exit 130' INT TERM

  start_pipewire_and_wireplumber with-kde-session "$logs" || exit 1
  # The installed kwin_wayland carries a file capability (for real-time scheduling) that a
  # container may refuse to execute; a copy of it has none.
  cp "$(command -v kwin_wayland)" "$XDG_RUNTIME_DIR/kwin_wayland"
  "$XDG_RUNTIME_DIR/kwin_wayland" --virtual --width 1280 --height 1024 --no-lockscreen \
    --no-global-shortcuts --no-kactivities --socket "$WAYLAND_DISPLAY" >"$logs/kwin.log" 2>&1 &
  started+=($!)
  wait_for 60 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ||
    { echo "with-kde-session: KWin did not start" >&2; cat "$logs/kwin.log" >&2; exit 1; }
  wait_for 30 dbus-send --session --print-reply --dest=org.kde.KWin /KWin \
    org.freedesktop.DBus.Peer.Ping >/dev/null ||
    { echo "with-kde-session: KWin's D-Bus service did not appear" >&2; cat "$logs/kwin.log" >&2; exit 1; }
  check_pipewire_and_wireplumber with-kde-session "$logs" || exit 1
  if ! compgen -G '/dev/dri/renderD*' >/dev/null; then
    echo "with-kde-session: no GPU render device (/dev/dri/renderD*): KWin composites with" \
      "QPainter here and refuses screen streams, so no run can start in this session" >&2
  fi

  set +e
  "$@"
  status=$?
  set -e
  exit "$status"
fi

[ $# -gt 0 ] || { echo "usage: $0 [--release RELEASE] COMMAND [ARGS...]" >&2; exit 2; }
for tool in dbus-run-session pipewire wireplumber kwin_wayland pw-cli dbus-send; do
  command -v "$tool" >/dev/null ||
    { echo "with-kde-session: $tool is missing (bash scripts/install-deps.sh --kde-session)" >&2; exit 1; }
done

runtime=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-kde.XXXXXX")
chmod 0700 "$runtime"
cleanup() {
  end_session_processes "$runtime" "$$"
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$runtime/config" "$runtime/data" "$runtime/cache" "$runtime/state"

set +e
env -u DISPLAY -u WAYLAND_SOCKET -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER \
  -u KDE_FULL_SESSION -u KDE_SESSION_VERSION -u GTK_A11Y -u NO_AT_BRIDGE \
  XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config" XDG_DATA_HOME="$runtime/data" \
  XDG_CACHE_HOME="$runtime/cache" XDG_STATE_HOME="$runtime/state" \
  XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=KDE \
  WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  PELMORAND_KDE_SESSION=1 \
  dbus-run-session -- bash "$here/with-kde-session.sh" --inside-bus "$@"
status=$?
set -e
exit "$status"
