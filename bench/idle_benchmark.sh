#!/usr/bin/env bash
# Whole-process cost of the program on a private X server (Xvfb + openbox), beside the cost of
# the least a program can do for the same effect: a bare Xlib + XTest loop that moves the
# pointer every 50 ms (bench/bare_xlib_loop.cpp). Three phases of SECONDS each, one after the
# other in the same session:
#   idle watch  the program waiting for the autorun (surf.ini: autorun after 100000 s)
#   run         the program in a run with the mouse mover on (surf.ini: autorun after 1 s)
#   bare loop   bare_xlib_loop
# For each: CPU share of one core (utime + stime from /proc/PID/stat over the phase), peak
# resident memory over the phase (VmHWM from /proc/PID/status, reset through
# /proc/PID/clear_refs when the phase starts), the peak since the process started (start-up
# included), and the X server's CPU share meanwhile.
#   bench/idle_benchmark.sh [SECONDS] [BUILD_DIR]     defaults: 60, build
set -euo pipefail

duration=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${2:-$root/build}" && pwd)
program="$build/pelmorand"
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }
[[ "$duration" =~ ^[0-9]+$ ]] && ((duration > 0)) || { echo "SECONDS must be a whole number" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-bench.XXXXXX")
session="$work/session"
child_pids=()
cleanup() {
  local pid
  for pid in "${child_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  "$root/scripts/x-session.sh" stop "$session" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

bare_loop="$build/bench/bare_xlib_loop"
[ -x "$bare_loop" ] || { echo "no $bare_loop: configure with -DPELMORAND_BENCH=ON and build" >&2; exit 1; }

display=$("$root/scripts/x-session.sh" start "$session")
export DISPLAY=$display
unset WAYLAND_DISPLAY
xvfb_pid=$(awk '$2 == "Xvfb" {print $1}' "$session/pids")
ticks_per_second=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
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

# Copies the program with the files it reads from its folder into a folder of its own.
program_folder() {
  local folder="$work/$1"
  mkdir -p "$folder/home" "$folder/runtime"
  chmod 700 "$folder/runtime"
  cp "$program" "$folder/pelmorand"
  local file
  for file in defaultlinks.txt ger.tut; do
    [ -f "$build/$file" ] && cp "$build/$file" "$folder/"
  done
  write_surf_ini "$folder" "$2"
  echo "$folder"
}

start_program() {
  local folder=$1
  (cd / && HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" \
     XDG_RUNTIME_DIR="$folder/runtime" QT_QPA_PLATFORM=xcb \
     PATH="$root/tests/e2e/stub-bin:$PATH" PELMORAND_URL_LOG="$folder/urls.txt" \
     exec "$folder/pelmorand" >"$folder/output.txt" 2>&1) &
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

# Resident memory now, from /proc/PID/smaps_rollup, in MiB: "private shared anonymous".
rollup_mib() {
  awk '/^Private_(Clean|Dirty):/ {p += $2} /^Shared_(Clean|Dirty):/ {s += $2}
       /^Anonymous:/ {a += $2} END { printf "%.1f %.1f %.1f\n", p / 1024, s / 1024, a / 1024 }' \
      "/proc/$1/smaps_rollup"
}

# Measures process $1 for $duration seconds; prints "cpu_percent peak_mib xvfb_cpu_percent
# private_mib shared_mib anonymous_mib start_peak_mib" (private, shared and anonymous at the end
# of the phase; the last, the peak since the process started).
measure() {
  local pid=$1
  local t0 c0 x0 t1 c1 x1 peak start_peak
  start_peak=$(peak_kib "$pid")
  echo 5 >"/proc/$pid/clear_refs"  # the peak from here on
  t0=$(now); c0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb_pid")
  sleep "$duration"
  t1=$(now); c1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb_pid")
  peak=$(peak_kib "$pid")
  start_peak=$((peak > start_peak ? peak : start_peak))
  awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hz="$ticks_per_second" \
      -v peak="$peak" -v rollup="$(rollup_mib "$pid")" -v start_peak="$start_peak" 'BEGIN { wall = t1 - t0;
        printf "%.2f %.1f %.2f %s %.1f\n", 100 * c / hz / wall, peak / 1024, 100 * x / hz / wall, rollup,
               start_peak / 1024 }'
}

declare -A cpu mem xcpu priv shared anon since_start

echo "phase 1/3: idle watch, ${duration} s"
folder=$(program_folder idle 100000)
pid=$(start_program "$folder"); child_pids+=("$pid")
wait_for_state Normal
sleep 3  # let the start-up settle before measuring
read -r cpu[idle] mem[idle] xcpu[idle] priv[idle] shared[idle] anon[idle] since_start[idle] < <(measure "$pid")
[ "$(window_state)" = Normal ] || { echo "the idle watch started a run during the measurement" >&2; exit 1; }
kill "$pid"; wait "$pid" 2>/dev/null || true

echo "phase 2/3: run with the mouse mover, ${duration} s"
folder=$(program_folder run 1)
pid=$(start_program "$folder"); child_pids+=("$pid")
wait_for_state Iconic
sleep 2
read -r cpu[run] mem[run] xcpu[run] priv[run] shared[run] anon[run] since_start[run] < <(measure "$pid")
[ "$(window_state)" = Iconic ] || { echo "the run stopped during the measurement" >&2; exit 1; }
kill "$pid"; wait "$pid" 2>/dev/null || true

echo "phase 3/3: bare Xlib + XTest loop, ${duration} s"
"$bare_loop" $((duration + 10)) &
pid=$!; child_pids+=("$pid")
sleep 2
read -r cpu[bare] mem[bare] xcpu[bare] priv[bare] shared[bare] anon[bare] since_start[bare] < <(measure "$pid")
kill "$pid"; wait "$pid" 2>/dev/null || true

echo
printf '%-34s %12s %14s %16s %14s %12s %12s %12s\n' "over ${duration} s each" "CPU (% core)" "peak RSS (MiB)" \
  "since start (MiB)" "Xvfb CPU (%)" "private MiB" "shared MiB" "anon MiB"
for phase in idle run bare; do
  case $phase in
    idle) label="program, idle watch (100 ms)" ;;
    run) label="program, run with mover (50 ms)" ;;
    bare) label="bare Xlib + XTest loop (50 ms)" ;;
  esac
  printf '%-34s %12s %14s %16s %14s %12s %12s %12s\n' "$label" "${cpu[$phase]}" "${mem[$phase]}" \
    "${since_start[$phase]}" "${xcpu[$phase]}" "${priv[$phase]}" "${shared[$phase]}" "${anon[$phase]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "n/a" }'; }
echo
echo "program / bare loop: CPU idle watch $(ratio "${cpu[idle]}" "${cpu[bare]}")x," \
  "CPU run $(ratio "${cpu[run]}" "${cpu[bare]}")x," \
  "memory $(ratio "${mem[run]}" "${mem[bare]}")x"
