# shellcheck shell=bash
# Shell functions shared by the private desktop sessions (with-gnome-session.sh,
# with-kde-session.sh): the processes of one session are those whose environment carries its own
# XDG_RUNTIME_DIR (bus-activated services re-parent to PID 1), and they are ended by their ids,
# never by name. Needs wait-for.sh sourced first.

# The pids of every live process whose environment holds XDG_RUNTIME_DIR=$1, but not $2.
session_processes() {
  local dir=$1 except=$2 entry pid
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    [ "$pid" != "$except" ] || continue
    grep -qzxF "XDG_RUNTIME_DIR=$dir" "$entry/environ" 2>/dev/null || continue
    # An ended process that its parent has not reaped (a zombie) needs no ending.
    local stat
    stat=$(cat "$entry/stat" 2>/dev/null) || continue
    stat=${stat##*) }
    [ "${stat:0:1}" != Z ] || continue
    echo "$pid"
  done
}

# Ends every process of the session: SIGTERM, up to 5 s to go, then SIGKILL.
end_session_processes() {
  local dir=$1 except=$2 pids
  pids=$(session_processes "$dir" "$except")
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null || true
  wait_for 5 test -z "$(session_processes "$dir" "$except")" || true
  pids=$(session_processes "$dir" "$except")
  if [ -n "$pids" ]; then
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    wait_for 5 test -z "$(session_processes "$dir" "$except")" || true
  fi
}

# The processes a session script starts itself, ended in the reverse order by stop_started
# (SIGTERM, up to 5 s, then SIGKILL). Set `trap stop_started EXIT` where the session begins.
started=()
stop_started() {
  local i pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    wait_for 5 bash -c '! kill -0 "$1" 2>/dev/null' _ "$pid" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# Starts PipeWire and then WirePlumber with their logs in $2, for the session script named $1;
# returns 1 (with PipeWire's log on stderr) when PipeWire does not listen within 15 s.
# WirePlumber only after PipeWire listens: started earlier it ends, and no stream then gets the
# cursor metadata. Its pid is ${started[1]} (see wireplumber_running).
start_pipewire_and_wireplumber() {
  local name=$1 logs=$2
  pipewire >"$logs/pipewire.log" 2>&1 &
  started+=($!)
  wait_for 15 test -S "$XDG_RUNTIME_DIR/pipewire-0" ||
    { echo "$name: PipeWire did not start" >&2; cat "$logs/pipewire.log" >&2; return 1; }
  wireplumber >"$logs/wireplumber.log" 2>&1 &
  started+=($!)
}

# Once the desktop runs: PipeWire answers and the WirePlumber started above still runs; else 1,
# with a line (and WirePlumber's log) on stderr for the session script named $1.
check_pipewire_and_wireplumber() {
  local name=$1 logs=$2
  wait_for 15 bash -c 'pw-cli info 0' ||
    { echo "$name: PipeWire does not answer" >&2; return 1; }
  if ! kill -0 "${started[1]}" 2>/dev/null; then
    echo "$name: WirePlumber ended" >&2
    cat "$logs/wireplumber.log" >&2
    return 1
  fi
}
