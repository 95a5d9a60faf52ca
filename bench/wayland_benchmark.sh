#!/usr/bin/env bash
# Whole-process cost of a Wayland run on a private headless GNOME session
# (scripts/with-gnome-session.sh: mutter 43 headless, PipeWire, the real portal), beside the
# least a program can do for the same effect through the same portal: bench/wayland/
# bare_portal_loop.cpp, which moves the pointer on the mover's circle every 50 ms and reads it
# back from a screen stream's cursor metadata, with no window and no toolkit. Each round starts
# a session of its own and measures, one after the other in it, the program in a run with the
# mouse mover on and the bare loop (bench/wayland/wayland_run_benchmark.cpp: the GNOME test
# robot answers each portal dialog, then leaves). For each: its CPU share of one core, Mutter's
# CPU share meanwhile, its peak and final resident memory, and any GPU library mapped into it.
#   bench/wayland_benchmark.sh [SECONDS] [BUILD_DIR] [ROUNDS]
#     defaults: 30 s a phase, build, 1 round. BUILD_DIR is configured with
#     -DPELMORAND_BENCH=ON -DPELMORAND_WAYLAND_TESTS=ON and has wayland_run_benchmark built.
set -euo pipefail

duration=${1:-30}
rounds=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${2:-$root/build}" && pwd)
driver="$build/bench/wayland/wayland_run_benchmark"
[ -x "$driver" ] || { echo "no $driver: configure with -DPELMORAND_BENCH=ON -DPELMORAND_WAYLAND_TESTS=ON and build wayland_run_benchmark" >&2; exit 1; }
[[ "$duration" =~ ^[0-9]+$ ]] && ((duration > 0)) || { echo "SECONDS must be a whole number" >&2; exit 2; }
[[ "$rounds" =~ ^[0-9]+$ ]] && ((rounds > 0)) || { echo "ROUNDS must be a whole number" >&2; exit 2; }

summary=()
status=0
for ((round = 1; round <= rounds; round++)); do
  echo "round $round of $rounds, ${duration} s a phase"
  output=$(PELMORAND_BENCH_SECONDS=$duration bash "$root/scripts/with-gnome-session.sh" \
    "$driver" --gtest_brief=1 2>&1) || { status=1; echo "$output"; continue; }
  echo "$output" | grep -E '^(phases|program:|bare loop:|RESULT|RATIOS)'
  summary+=("$(echo "$output" | grep '^RATIOS')")
done
echo
echo "program / bare portal loop, round by round:"
printf '%s\n' "${summary[@]}"
exit "$status"
