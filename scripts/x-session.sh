#!/usr/bin/env bash
# A private X session for tests and benchmarks: Xvfb on a free display number with the openbox
# window manager on it.
#   x-session.sh start STATE_DIR   starts both, waits until the display answers and openbox
#                                  manages it, prints the display name (":N")
#   x-session.sh stop STATE_DIR    ends exactly the processes that start recorded
# STATE_DIR receives: display (":N"), pids (one "pid command how" a line), xvfb.log, openbox.log.
#   X_SESSION_SCREEN     Xvfb screen geometry (default 1024x768x24)
#   X_SESSION_LIFETIME   seconds after which a forgotten session ends itself (default 3600)
set -euo pipefail

usage() { echo "usage: $0 start|stop STATE_DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
state=$2

# shellcheck source=wait-for.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait-for.sh"

# True while pid $1 is alive and still runs program $2 (a pid can be reused).
# An ended process that its parent has not reaped yet (a zombie) counts as gone.
still_ours() {
  local pid=$1 name=$2 comm stat
  comm=$(cat "/proc/$pid/comm" 2>/dev/null) || return 1
  [ "$comm" = "$name" ] || return 1
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ]
}

stop_session() {
  [ -f "$state/pids" ] || return 0
  local pid name how waited
  # openbox, then the X server; each gets 5 s to end before it is killed.
  while read -r pid name how; do
    [ "$how" = alone ] || continue
    still_ours "$pid" "$name" || continue
    kill "$pid" 2>/dev/null || true
    waited=0
    while still_ours "$pid" "$name" && ((waited < 50)); do
      sleep 0.1
      waited=$((waited + 1))
    done
    if still_ours "$pid" "$name"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done < <(tac "$state/pids")
  # The watchdog last: it may be the caller, and its process group holds its sleep.
  local watchdogs=()
  while read -r pid name how; do
    [ "$how" = group ] && still_ours "$pid" "$name" && watchdogs+=("$pid")
  done <"$state/pids"
  rm -f "$state/pids"
  for pid in "${watchdogs[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
}

openbox_manages() {
  local check
  check=$(DISPLAY=$1 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  [[ "$check" == *"window id #"* ]]
}

start_session() {
  mkdir -p "$state"
  : >"$state/pids"
  local screen=${X_SESSION_SCREEN:-1024x768x24}
  local lifetime=${X_SESSION_LIFETIME:-3600}

  # -displayfd: the server picks a free display number and writes it once it accepts clients.
  # setsid and redirected output: the server outlives this script without holding a caller's
  # pipes open. XTEST, XInputExtension, XKEYBOARD and MIT-SCREEN-SAVER are on by default.
  rm -f "$state/display.fd"
  setsid Xvfb -displayfd 9 -screen 0 "$screen" -nolisten tcp -noreset \
    9>"$state/display.fd" </dev/null >"$state/xvfb.log" 2>&1 &
  echo "$! Xvfb alone" >>"$state/pids"
  if ! wait_for 20 grep -q '[0-9]' "$state/display.fd"; then
    echo "Xvfb did not start; its log:" >&2
    cat "$state/xvfb.log" >&2
    stop_session
    return 1
  fi
  local display=":$(tr -dc '0-9' <"$state/display.fd")"
  echo "$display" >"$state/display"
  if ! wait_for 20 env DISPLAY="$display" xdpyinfo; then
    echo "display $display does not answer" >&2
    stop_session
    return 1
  fi

  DISPLAY=$display setsid openbox --sm-disable </dev/null >"$state/openbox.log" 2>&1 &
  echo "$! openbox alone" >>"$state/pids"
  if ! wait_for 20 openbox_manages "$display"; then
    echo "openbox did not take over $display; its log:" >&2
    cat "$state/openbox.log" >&2
    stop_session
    return 1
  fi

  # Ends the session by itself if nobody calls stop (an interrupted test run).
  setsid bash -c "sleep $lifetime; '$0' stop '$state'" </dev/null >/dev/null 2>&1 &
  echo "$! bash group" >>"$state/pids"
  echo "$display"
}

case $action in
  start) start_session ;;
  stop) stop_session ;;
  *) usage ;;
esac
