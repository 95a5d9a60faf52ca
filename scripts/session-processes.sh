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
