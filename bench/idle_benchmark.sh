#!/usr/bin/env bash
# Whole-process cost of the program on a private X server (Xvfb + openbox), beside the cost of
# the least a program can do for the same effect: a bare Xlib + XTest loop that moves the
# pointer every 50 ms (bench/bare_xlib_loop.cpp). Three phases of SECONDS each, one after the
# other in the same session:
#   idle watch  the program waiting for the autorun (surf.ini: autorun after 100000 s)
#   run         the program in a run with the mouse mover on (surf.ini: autorun after 1 s)
#   bare loop   bare_xlib_loop
# With a Windows build (scripts/build-windows.sh) four more phases follow under Wine, in the
# same session and with the Wine prefix of that build's tests (scripts/wine-env.sh):
#   pelmorand.exe in an idle watch and in a run, as above, and the bare Win32 loop
#   (bench/win32/bare_sendinput_loop.cpp) polling GetCursorPos every 100 ms as the idle watch
#   does, then moving the pointer with SendInput every 50 ms as the run does.
# For each: CPU share of one core (the threads' time on a CPU from /proc/PID/task/*/schedstat, in
# nanoseconds, over the phase; Wine's shared processes: utime + stime from /proc/PID/stat), peak
# resident memory over the phase (VmHWM from /proc/PID/status, reset through
# /proc/PID/clear_refs when the phase starts), the peak since the process started (start-up
# included), and the X server's CPU share meanwhile. Under
# Wine the measured process is the program's own (wine execs into it, so it keeps the pid); the
# processes Wine runs for every program of the prefix (wineserver, explorer.exe /desktop,
# services.exe, winedevice.exe, plugplay.exe, svchost.exe, rpcss.exe: every process with the
# prefix in its environment, the measured one left out) are counted apart, their CPU share over
# the phase in a column of its own: only one measured program runs at a time, so that share is
# what it costs them.
#   bench/idle_benchmark.sh [SECONDS] [BUILD_DIR] [WINDOWS_BUILD_DIR]
#     defaults: 60, build, no Windows build; BUILD_DIR "-" leaves the Linux phases out
#   BENCH_PHASES=watch  only the idle watches and the bare loop that polls (the run phases and
#                       the bare loop that moves are left out): a shorter run for repeating the
#                       idle watch's figure
#   BENCH_PHASES=run    only the runs and the bare loops that move (the idle watches and the bare
#                       loop that polls are left out): a shorter run for repeating the run's figure
set -euo pipefail

duration=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=-
if [ "${2:-}" != - ]; then
  build=$(cd "${2:-$root/build}" && pwd)
  program="$build/pelmorand"
  [ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }
  bare_loop="$build/bench/bare_xlib_loop"
  [ -x "$bare_loop" ] || { echo "no $bare_loop: configure with -DPELMORAND_BENCH=ON and build" >&2; exit 1; }
fi
windows_build=
if [ -n "${3:-}" ]; then
  windows_build=$(cd "$3" && pwd)
  for file in pelmorand.exe bench/bare_sendinput_loop.exe; do
    [ -f "$windows_build/$file" ] || { echo "no $windows_build/$file: run scripts/build-windows.sh" >&2; exit 1; }
  done
fi
[ "$build" != - ] || [ -n "$windows_build" ] || { echo "nothing to measure" >&2; exit 2; }
[[ "$duration" =~ ^[0-9]+$ ]] && ((duration > 0)) || { echo "SECONDS must be a whole number" >&2; exit 2; }
watch_only=false
run_only=false
case ${BENCH_PHASES:-all} in
  all) ;;
  watch) watch_only=true ;;
  run) run_only=true ;;
  *) echo "BENCH_PHASES is all, watch or run" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-bench.XXXXXX")
session="$work/session"
child_pids=()
cleanup() {
  local pid
  for pid in "${child_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$windows_build" ]; then
    wine_prefix_stop
  fi
  "$root/scripts/x-session.sh" stop "$session" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

display=$("$root/scripts/x-session.sh" start "$session")
export DISPLAY=$display
unset WAYLAND_DISPLAY
xvfb_pid=$(awk '$2 == "Xvfb" {print $1}' "$session/pids")
ticks_per_second=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Time on a CPU of all the threads of a process, in nanoseconds (the first field of each thread's
# schedstat): a clock tick is 10 ms, which over a phase of a few hundred milliseconds' work would
# move a ratio by several percent.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d\n", sum }'; }
peak_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
now() { date +%s.%N; }

# A surf.ini with the defaults except the autorun seconds (line 32).
write_surf_ini() {
  local lines=('c:\' 30 ' 4 ')
  local i
  for i in $(seq 18); do lines+=(' 0 '); done
  for i in $(seq 7); do lines+=(' 10 '); done
  lines+=(' 1 ' ' 0 ' ' 0 ' "$2" ' 0 ')
  printf '%s\r\n' "${lines[@]}" >"$1/surf.ini"
}

# Copies program $1 (Linux or Windows) with the files it reads from its folder into a folder
# of its own named $2, with a surf.ini whose autorun comes after $3 seconds.
program_folder() {
  local program=$1 folder="$work/$2"
  mkdir -p "$folder/home" "$folder/runtime"
  chmod 700 "$folder/runtime"
  cp "$program" "$folder/"
  local file
  for file in defaultlinks.txt ger.tut; do
    [ -f "$(dirname "$program")/$file" ] && cp "$(dirname "$program")/$file" "$folder/"
  done
  write_surf_ini "$folder" "$3"
  echo "$folder"
}

# Starts the program in folder $1 (named $2 there), through Wine when it is an .exe; prints its
# pid.
start_program() {
  local folder=$1 name=$2
  local launcher=()
  [[ "$name" == *.exe ]] && launcher=(wine)
  (cd / && HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" \
     XDG_RUNTIME_DIR="$folder/runtime" QT_QPA_PLATFORM=xcb \
     PATH="$root/tests/e2e/stub-bin:$PATH" PELMORAND_URL_LOG="$folder/urls.txt" \
     exec "${launcher[@]}" "$folder/$name" >"$folder/output.txt" 2>&1) &
  echo $!
}

# The main window's WM_STATE ("Normal", "Iconic") or "" while it has none.
window_state() {
  local id
  for id in $(xdotool search --name '^Pelmorand v2\.1$' 2>/dev/null); do
    xprop -id "$id" WM_STATE 2>/dev/null | awk -F': *' '/window state/ {print $2; exit}'
  done | head -n1
}

wait_for_state() {
  local wanted=$1 deadline=$((SECONDS + 30))
  until [ "$(window_state)" = "$wanted" ]; do
    ((SECONDS < deadline)) || { echo "the main window never became $wanted" >&2; return 1; }
    sleep 0.2
  done
}

# Ends process $1 and waits until no main window is left on the display.
end_program() {
  local deadline=$((SECONDS + 30))
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  until [ -z "$(xdotool search --name '^Pelmorand v2\.1$' 2>/dev/null)" ]; do
    ((SECONDS < deadline)) || { echo "the main window stays after the program ended" >&2; return 1; }
    sleep 0.2
  done
}

# Resident memory now, from /proc/PID/smaps_rollup, in MiB: "private shared anonymous".
rollup_mib() {
  awk '/^Private_(Clean|Dirty):/ {p += $2} /^Shared_(Clean|Dirty):/ {s += $2}
       /^Anonymous:/ {a += $2} END { printf "%.1f %.1f %.1f\n", p / 1024, s / 1024, a / 1024 }' \
      "/proc/$1/smaps_rollup"
}

# The processes Wine runs for every program of the prefix: each process of Wine's (its program
# file lies in Wine's folder: wineserver or Wine's loader) with WINEPREFIX in its environment,
# but $1, the measured one.
wine_shared_pids() {
  local entry pid
  [ -n "$windows_build" ] || return 0
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    [ "$pid" != "$1" ] || continue
    [[ "$(readlink "$entry/exe" 2>/dev/null)" == */wine/* ]] || continue
    { tr '\0' '\n' <"$entry/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
  return 0
}

# "pid ticks" for each of the processes named, those that have ended left out.
ticks_of() {
  local pid ticks
  for pid in "$@"; do
    ticks=$(cpu_ticks "$pid" 2>/dev/null) && echo "$pid $ticks"
  done
  return 0
}

# Measures process $1 for $duration seconds; prints "cpu_percent peak_mib xvfb_cpu_percent
# wine_cpu_percent private_mib shared_mib anonymous_mib start_peak_mib" (wine_cpu_percent is
# Wine's shared processes', 0 without a Windows build; private, shared and anonymous at the end
# of the phase; the last, the peak since the process started).
measure() {
  local pid=$1
  local t0 c0 x0 t1 c1 x1 peak w0 w1 start_peak
  local -a shared
  mapfile -t shared < <(wine_shared_pids "$pid")
  if ((${#shared[@]})); then
    echo "  Wine's shared processes counted: $(ps -o comm= -p "$(IFS=,; echo "${shared[*]}")" |
      sort | uniq -c | awk '{ printf "%s%s", sep, $2 ($1 > 1 ? " x" $1 : ""); sep = ", " }')" >&2
  fi
  start_peak=$(peak_kib "$pid")
  echo 5 >"/proc/$pid/clear_refs"  # the peak from here on
  t0=$(now); c0=$(cpu_ns "$pid"); x0=$(cpu_ns "$xvfb_pid"); w0=$(ticks_of "${shared[@]}")
  sleep "$duration"
  t1=$(now); c1=$(cpu_ns "$pid"); x1=$(cpu_ns "$xvfb_pid"); w1=$(ticks_of "${shared[@]}")
  peak=$(peak_kib "$pid")
  start_peak=$((peak > start_peak ? peak : start_peak))
  # Wine's processes: the ticks of those alive at both ends.
  local wine_ticks
  wine_ticks=$(awk 'NR == FNR { before[$1] = $2; next } ($1 in before) { sum += $2 - before[$1] }
                    END { print sum + 0 }' <(echo "$w0") <(echo "$w1"))
  awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v w="$wine_ticks" -v t0="$t0" -v t1="$t1" \
      -v hz="$ticks_per_second" -v peak="$peak" -v rollup="$(rollup_mib "$pid")" \
      -v start_peak="$start_peak" 'BEGIN {
        wall = t1 - t0
        printf "%.3f %.1f %.2f %.2f %s %.1f\n", 100 * c / 1e9 / wall, peak / 1024, 100 * x / 1e9 / wall,
               100 * w / hz / wall, rollup, start_peak / 1024 }'
}

# The X pointer's position, "x y".
pointer_at() { xdotool getmouselocation | awk '{ sub("x:", "", $1); sub("y:", "", $2); print $1, $2 }'; }

# Waits until the X pointer leaves where it is: the measured program moves it.
wait_for_pointer_motion() {
  local before deadline=$((SECONDS + 15))
  before=$(pointer_at)
  until [ "$(pointer_at)" != "$before" ]; do
    ((SECONDS < deadline)) || { echo "$1 does not move the X pointer" >&2; return 1; }
    sleep 0.1
  done
}

declare -A cpu mem xcpu wcpu priv shared anon since_start
phases=()

phase_label() {
  case $1 in
    idle) echo "program, idle watch (100 ms)" ;;
    run) echo "program, run with mover (50 ms)" ;;
    bare) echo "bare Xlib + XTest loop (50 ms)" ;;
    wine_idle) echo "Wine: pelmorand.exe, idle watch (100 ms)" ;;
    wine_run) echo "Wine: pelmorand.exe, run with mover (50 ms)" ;;
    wine_bare_watch) echo "Wine: bare GetCursorPos loop (100 ms)" ;;
    wine_bare_move) echo "Wine: bare SendInput loop (50 ms)" ;;
  esac
}

# Measures program $1 in an idle watch (phase $2).
measure_idle_watch() {
  local program=$1 idle=$2 name folder pid
  name=$(basename "$program")
  echo "phase $((${#phases[@]} + 1)): $(phase_label "$idle"), ${duration} s"
  folder=$(program_folder "$program" "$idle" 100000)
  pid=$(start_program "$folder" "$name"); child_pids+=("$pid")
  wait_for_state Normal
  sleep 3  # let the start-up settle before measuring
  read -r cpu[$idle] mem[$idle] xcpu[$idle] wcpu[$idle] priv[$idle] shared[$idle] anon[$idle] \
    since_start[$idle] < <(measure "$pid")
  [ "$(window_state)" = Normal ] || { echo "the idle watch started a run during the measurement" >&2; exit 1; }
  end_program "$pid"
  phases+=("$idle")
}

# Measures program $1 in an idle watch (phase $2) and in a run with the mover (phase $3).
measure_program() {
  local program=$1 idle=$2 run=$3 name folder pid
  name=$(basename "$program")
  $run_only || measure_idle_watch "$program" "$idle"
  ! $watch_only || return 0

  echo "phase $((${#phases[@]} + 1)): $(phase_label "$run"), ${duration} s"
  folder=$(program_folder "$program" "$run" 1)
  pid=$(start_program "$folder" "$name"); child_pids+=("$pid")
  wait_for_state Iconic
  wait_for_pointer_motion "$name in a run"
  sleep 2
  read -r cpu[$run] mem[$run] xcpu[$run] wcpu[$run] priv[$run] shared[$run] anon[$run] \
    since_start[$run] < <(measure "$pid")
  [ "$(window_state)" = Iconic ] || { echo "the run stopped during the measurement" >&2; exit 1; }
  end_program "$pid"
  phases+=("$run")
}

# Measures the bare loop "$@" (phase $1 first) while it runs. The loops are given a minute more
# than a phase and ended once measured: on a busy machine the look for Wine's processes before a
# phase can take seconds, and a loop that had ended by then would leave nothing to measure.
measure_bare_loop() {
  local phase=$1 pid
  shift
  echo "phase $((${#phases[@]} + 1)): $(phase_label "$phase"), ${duration} s"
  "$@" &
  pid=$!; child_pids+=("$pid")
  if [ "$phase" != wine_bare_watch ]; then
    wait_for_pointer_motion "$(basename "$1")"
  fi
  sleep 2
  read -r cpu[$phase] mem[$phase] xcpu[$phase] wcpu[$phase] priv[$phase] shared[$phase] anon[$phase] \
    since_start[$phase] < <(measure "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  phases+=("$phase")
}

if [ "$build" != - ]; then
  measure_program "$program" idle run
  measure_bare_loop bare "$bare_loop" $((duration + 60))
fi
if [ -n "$windows_build" ]; then
  # shellcheck source=../scripts/wine-env.sh
  source "$root/scripts/wine-env.sh"
  wine_prefix_start "$windows_build"
  measure_program "$windows_build/pelmorand.exe" wine_idle wine_run
  $run_only ||
    measure_bare_loop wine_bare_watch wine "$windows_build/bench/bare_sendinput_loop.exe" watch $((duration + 60))
  $watch_only ||
    measure_bare_loop wine_bare_move wine "$windows_build/bench/bare_sendinput_loop.exe" move $((duration + 60))
fi

echo
printf '%-44s %12s %14s %16s %14s %14s %12s %12s %12s\n' "over ${duration} s each" "CPU (% core)" \
  "peak RSS (MiB)" "since start (MiB)" "Xvfb CPU (%)" "Wine svc CPU" "private MiB" "shared MiB" \
  "anon MiB"
for phase in "${phases[@]}"; do
  wine_column=-
  [[ "$phase" == wine_* ]] && wine_column=${wcpu[$phase]}
  printf '%-44s %12s %14s %16s %14s %14s %12s %12s %12s\n' "$(phase_label "$phase")" "${cpu[$phase]}" \
    "${mem[$phase]}" "${since_start[$phase]}" "${xcpu[$phase]}" "$wine_column" "${priv[$phase]}" \
    "${shared[$phase]}" "${anon[$phase]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo
if [ "$build" != - ]; then
  if $run_only; then
    echo "program / bare loop: CPU run $(ratio "${cpu[run]}" "${cpu[bare]}")x," \
      "memory $(ratio "${mem[run]}" "${mem[bare]}")x"
  else
    echo "program / bare loop: CPU idle watch $(ratio "${cpu[idle]}" "${cpu[bare]}")x," \
      "CPU run $(ratio "${cpu[run]}" "${cpu[bare]}")x," \
      "memory $(ratio "${mem[run]}" "${mem[bare]}")x"
  fi
fi
if [ -n "$windows_build" ]; then
  # With Wine's shared processes, whose share the measured program causes, and without.
  with_wine() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }
  idle_figures="CPU idle watch $(ratio "${cpu[wine_idle]}" "${cpu[wine_bare_watch]}")x ($(ratio \
    "$(with_wine "${cpu[wine_idle]}" "${wcpu[wine_idle]}")" \
    "$(with_wine "${cpu[wine_bare_watch]}" "${wcpu[wine_bare_watch]}")")x with Wine's processes)"
  if $watch_only; then
    echo "pelmorand.exe / bare Win32 loop under Wine: $idle_figures," \
      "memory idle $(ratio "${mem[wine_idle]}" "${mem[wine_bare_watch]}")x"
  else
    echo "pelmorand.exe / bare Win32 loop under Wine: $idle_figures," \
      "CPU run $(ratio "${cpu[wine_run]}" "${cpu[wine_bare_move]}")x" \
      "($(ratio "$(with_wine "${cpu[wine_run]}" "${wcpu[wine_run]}")" \
                "$(with_wine "${cpu[wine_bare_move]}" "${wcpu[wine_bare_move]}")")x with Wine's processes)," \
      "memory idle $(ratio "${mem[wine_idle]}" "${mem[wine_bare_watch]}")x," \
      "memory run $(ratio "${mem[wine_run]}" "${mem[wine_bare_move]}")x," \
      "peak since start $(ratio "${since_start[wine_run]}" "${since_start[wine_bare_move]}")x"
  fi
  echo "Wine's shared processes now: $(ps -o comm= -p "$(wine_shared_pids 0 | paste -sd, -)" | sort | uniq -c |
    awk '{ printf "%s%s", sep, $2 ($1 > 1 ? " x" $1 : ""); sep = ", " }'),"\
    "$(ps -o rss= -p "$(wine_shared_pids 0 | paste -sd, -)" | awk '{ s += $1 } END { printf "%.1f", s / 1024 }') MiB resident together"
fi
