# Sourced by the session scripts.
# wait_for SECONDS CMD...: waits until CMD succeeds, polling every 0.05 s, for at most SECONDS.
wait_for() {
  local timeout=$1
  shift
  local deadline=$((SECONDS + timeout))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
