#!/usr/bin/env bash
# Runs a command inside a private headless GNOME session and ends the session afterwards,
# whatever the command's outcome; the command's exit status is this script's.
#   scripts/with-gnome-session.sh ctest --test-dir build -L wayland --output-on-failure
#   scripts/with-gnome-session.sh bash          (a shell inside the session, for manual runs)
#   scripts/with-gnome-session.sh --shell ctest --test-dir build -L gnome-shell --output-on-failure
# The session: its own XDG_RUNTIME_DIR (and config, data and cache folders inside it), its own
# D-Bus session bus (dbus-run-session), PipeWire with a silent null sink, WirePlumber, and
# `mutter --headless --wayland --no-x11` with one virtual monitor; the real xdg-desktop-portal and
# xdg-desktop-portal-gnome start on the bus when first called (XDG_CURRENT_DESKTOP=GNOME).
# The command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and
# PELMORAND_GNOME_SESSION=1; DISPLAY is unset. Mutter's ResetIdletime is enabled.
# --shell: GNOME Shell (`gnome-shell --headless`, unsafe mode for the tests' Eval) in place of
# bare mutter, so the desktop has its top bar; a private bus stands in for the system bus it
# insists on (logind and the rest then simply do not answer); the overview it opens with and
# its notification banners are put away before the command runs, which also sees
# PELMORAND_GNOME_SHELL=1.
#   GNOME_SESSION_MONITOR   the virtual monitor's size (default 1280x1024)
#   GNOME_SESSION_LOGS      a folder that receives the session's logs (default: thrown away)
# Every process of the session is ended by its own id: first those this script started, then
# every process whose environment carries this session's XDG_RUNTIME_DIR (the portal services
# are started by the bus and re-parent to PID 1). Nothing is ever ended by name.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=wait-for.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait-for.sh"

# shellcheck source=session-processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session-processes.sh"

if [ "${1:-}" = --inside-bus ]; then
  # Inside dbus-run-session: start the desktop, run the command, end what was started here.
  shift
  logs=${GNOME_SESSION_LOGS:-$XDG_RUNTIME_DIR/logs}
  mkdir -p "$logs"
  trap stop_started EXIT
  trap 'exit 130' INT TERM

  start_pipewire_and_wireplumber with-gnome-session "$logs" || exit 1
  # The PulseAudio protocol, for the desktop's event sounds (libcanberra plays through it).
  pipewire-pulse >"$logs/pipewire-pulse.log" 2>&1 &
  started+=($!)
  wait_for 15 test -S "$XDG_RUNTIME_DIR/pulse/native" ||
    { echo "with-gnome-session: pipewire-pulse did not start" >&2; exit 1; }
  compositor=(mutter --headless --wayland --no-x11)
  if [ "${PELMORAND_GNOME_SHELL:-}" = 1 ]; then
    dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/system_bus_socket" \
      >"$logs/system-bus.log" 2>&1 &
    started+=($!)
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus_socket"
    wait_for 15 test -S "$XDG_RUNTIME_DIR/system_bus_socket" ||
      { echo "with-gnome-session: the stand-in system bus did not start" >&2; exit 1; }
    compositor=(gnome-shell --headless --wayland --no-x11 --unsafe-mode)
  fi
  # The bus-activated portal and audio clients started from here on inherit these.
  MUTTER_DEBUG_RESET_IDLETIME=1 "${compositor[@]}" \
    --wayland-display "$WAYLAND_DISPLAY" \
    --virtual-monitor "${GNOME_SESSION_MONITOR:-1280x1024}" >"$logs/mutter.log" 2>&1 &
  started+=($!)
  wait_for 30 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ||
    { echo "with-gnome-session: mutter did not start" >&2; cat "$logs/mutter.log" >&2; exit 1; }
  # GNOME Shell answers only once its start-up (its whole interface) is done, within seconds
  # even on a busy machine. Each look is bounded, so that one call left unanswered does not use
  # up the wait. GNOME Shell 43 now and then hangs for good in its start-up (its main thread
  # waits on the type system's lock; a third of the starts on a machine with both cores busy):
  # that session is given up with status 75 and a new one started below.
  hung=1
  [ "${PELMORAND_GNOME_SHELL:-}" = 1 ] && hung=75
  wait_for 30 dbus-send --session --print-reply --reply-timeout=2000 \
    --dest=org.gnome.Mutter.IdleMonitor \
    /org/gnome/Mutter/IdleMonitor/Core org.gnome.Mutter.IdleMonitor.GetIdletime ||
    { echo "with-gnome-session: mutter's D-Bus services did not appear" >&2;
      cat "$logs/mutter.log" >&2; exit "$hung"; }
  check_pipewire_and_wireplumber with-gnome-session "$logs" || exit 1
  if [ "${PELMORAND_GNOME_SHELL:-}" = 1 ]; then
    # The desktop as a user finds it once logged in: no overview (the shell opens it when its
    # start-up ends), no banner over the top.
    shell_shows_the_desktop() {
      gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval \
        'Main.messageTray.bannerBlocked = true;
         if (!Main.layoutManager._startingUp) Main.overview.hide();
         !Main.layoutManager._startingUp && !Main.overview.visible' |
        grep -q "(true, 'true')"
    }
    wait_for 30 shell_shows_the_desktop ||
      { echo "with-gnome-session: GNOME Shell did not leave its overview" >&2;
        cat "$logs/mutter.log" >&2; exit 75; }
  fi

  set +e
  "$@"
  status=$?
  set -e
  exit "$status"
fi

shell=0
if [ "${1:-}" = --shell ]; then
  shell=1
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--shell] COMMAND [ARGS...]" >&2; exit 2; }
compositor_program=mutter
((shell)) && compositor_program=gnome-shell
for tool in dbus-run-session pipewire pipewire-pulse wireplumber "$compositor_program" pw-cli dbus-send gdbus; do
  command -v "$tool" >/dev/null ||
    { echo "with-gnome-session: $tool is missing (bash scripts/install-deps.sh --wayland-session$(
        ((shell)) && echo ' and --gnome-shell'))" >&2; exit 1; }
done

runtime=
cleanup() {
  [ -n "$runtime" ] || return 0
  end_session_processes "$runtime" "$$"
  rm -rf "$runtime"
  runtime=
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One session in a fresh runtime folder; its command's exit status, or 75 when GNOME Shell hung
# in its start-up.
run_session() {
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-gnome.XXXXXX")
  chmod 0700 "$runtime"
  mkdir -p "$runtime/config" "$runtime/data" "$runtime/cache" "$runtime/state"
  mkdir -p "$runtime/config/pipewire/pipewire.conf.d"
  # A sink that plays into nothing, so that sounds (the bell) make a stream on a headless machine.
  cat >"$runtime/config/pipewire/pipewire.conf.d/null-sink.conf" <<'EOF'
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "pelmorand-null-sink"
             media.class = "Audio/Sink" audio.position = [ FL FR ] } }
]
EOF
  env -u DISPLAY -u WAYLAND_SOCKET -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER \
    XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config" XDG_DATA_HOME="$runtime/data" \
    XDG_CACHE_HOME="$runtime/cache" XDG_STATE_HOME="$runtime/state" \
    XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=gnome \
    WAYLAND_DISPLAY=wayland-0 GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland \
    GSETTINGS_BACKEND=memory PELMORAND_GNOME_SESSION=1 PELMORAND_GNOME_SHELL="$shell" \
    dbus-run-session -- bash "$here/with-gnome-session.sh" --inside-bus "$@"
}

set +e
for attempt in 1 2 3 4 5; do
  run_session "$@"
  status=$?
  ((shell && status == 75 && attempt < 5)) || break
  echo "with-gnome-session: GNOME Shell hung in its start-up; a new session (attempt $((attempt + 1)))" >&2
  cleanup
done
set -e
exit "$status"
