#!/usr/bin/env bash
# Builds everything and runs every test: unit and widget tests, end-to-end tests on a private
# X server, end-to-end tests on a private headless GNOME session (Wayland) and a capture on
# headless GNOME Shell, the Debian package built, checked and its installed program run on a private X
# server, the Debian 13 package built with its unit and widget tests in a clean root that holds
# only debian/control's Build-Depends (pbuilder), installed with apt-get in a minimal Debian 13
# root and the GNOME 48 end-to-end tests run on it (scripts/test-release.sh trixie), the same unit and widget tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# a bounded fuzzing run of every parser, and the Windows build (cross-built with MinGW-w64) with
# its unit tests, its installer and end-to-end tests under Wine. Installs what it needs first.
# The Debian 13 root is made (or brought up to date), its packages installed and pbuilder's base
# made in the background from the start, while this machine builds: that part waits on the network
# and the disk. Its log is test-logs/release-trixie-root.log.
#   --quick           only the build, the unit and widget tests and the end-to-end tests on Xvfb:
#                     a working loop of a few minutes (the full command stays the gate)
#   --without-trixie  everything but the Debian 13 root stage (for a machine without network
#                     access to a Debian mirror; the full command stays the gate)
#   FUZZ_SECONDS      seconds each fuzzer runs (default 30)
#   PELMORAND_ROOTS_DIR, PELMORAND_MIRROR  where the release roots are kept and the mirror they
#                     are made from (scripts/with-release-root.sh)
# Interrupted (Ctrl-C, SIGTERM), it ends the jobs it started, which unmount what they mounted.
set -uo pipefail
cd "$(dirname "$0")/.."

# The stages run in a copy of this script started as a process group of its own, which is ended
# as a whole when this one is interrupted or asked to stop: a shell handles a signal only after
# its foreground command, so the stage running now (a build, a test session, the release root)
# is stopped at once this way, and the copy then ends the jobs it runs beside the stages.
if [ "${PELMORAND_TEST_STAGES:-}" != 1 ]; then
  for argument in "$@"; do
    case $argument in --quick | --without-trixie) trixie_asked=0 ;; esac
  done
  # The release root takes the administrator's rights: asked for here, while the terminal is
  # the script's.
  if [ "${trixie_asked:-1}" = 1 ] && [ "$(id -u)" -ne 0 ]; then
    sudo -v || { echo "the Debian 13 root stage needs sudo (or: --without-trixie)" >&2; exit 1; }
  fi
  set -m
  PELMORAND_TEST_STAGES=1 bash "$0" "$@" &
  stages=$!
  set +m
  trap 'kill -TERM -- "-$stages" 2>/dev/null' INT TERM HUP
  # The stages cannot ask for a password (they do not own the terminal): the rights granted
  # above are kept fresh while they run.
  keep_rights=
  if [ "$(id -u)" -ne 0 ]; then
    while sleep 50 && kill -0 "$stages" 2>/dev/null; do sudo -n -v 2>/dev/null || break; done &
    keep_rights=$!
  fi
  # A handled signal ends a wait early: wait again until the stages have ended.
  while :; do
    wait "$stages" && status=0 || status=$?
    kill -0 "$stages" 2>/dev/null || break
  done
  [ -z "$keep_rights" ] || kill "$keep_rights" 2>/dev/null
  exit "$status"
fi
unset PELMORAND_TEST_STAGES

quick=0
trixie=1
for argument in "$@"; do
  case $argument in
    --quick) quick=1 trixie=0 ;;
    --without-trixie) trixie=0 ;;
    --with-trixie) ;; # the default; still accepted
    *) echo "usage: $0 [--quick | --without-trixie]" >&2; exit 2 ;;
  esac
done

FUZZ_SECONDS=${FUZZ_SECONDS:-30}
JOBS=$(nproc)
failed_stages=()
failed_logs=()
# Each test stage's output is shown and kept in test-logs/, so that the summary can repeat what
# failed: a CI log is often read from its end only.
logs=$PWD/test-logs
rm -rf "$logs" && mkdir -p "$logs"
# stage NAME: the header of the next stage; the time of the one before goes to the summary.
stage_name=
stage_started=$SECONDS
stage_times=()
stage() {
  [ -z "$stage_name" ] || stage_times+=("$(printf '%5d s  %s' $((SECONDS - stage_started)) "$stage_name")")
  stage_name=$*
  stage_started=$SECONDS
  printf '\n==== %s ====\n' "$*"
}
fail() { failed_stages+=("$1"); failed_logs+=("${2:-}"); echo "FAILED: $1"; }
# logged LOG COMMAND...: runs the command with its output shown and copied to test-logs/LOG.
logged() {
  local log=$logs/$1
  shift
  "$@" 2>&1 | tee -a "$log"
  return "${PIPESTATUS[0]}"
}
# The lines of a stage's log that say what failed: each test's failure with a few lines of its
# message, the failed tests' names and the session scripts' own complaints.
failure_digest() {
  grep -E -A5 -e ': Failure$' -e '^with-(x|gnome|release)-(session|root):' "$1" | cut -c1-240 | head -80
  grep -E -e '^FAILED \(' -e '^E: ' -e '^dpkg: error' "$1" | cut -c1-240 | head -20
  grep -E -e '^\[  FAILED  \]' -e '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess|Not Run|Exception)' \
    "$1" | cut -c1-240 | sort -u | head -40
}

# The end: each failed stage with what failed in it, and the exit status.
summary() {
  stage "summary${1:+ ($1)}"
  echo "the stages' times (${SECONDS} s in all):"
  printf '  %s\n' "${stage_times[@]}"
  if ((${#failed_stages[@]})); then
    for i in "${!failed_stages[@]}"; do
      echo "failed: ${failed_stages[i]}"
      log=${failed_logs[i]}
      [ -n "$log" ] && [ -f "$logs/$log" ] && failure_digest "$logs/$log" | sed 's/^/    /'
    done
    # The headless GNOME session's own logs end here too: a compositor or portal that failed says so.
    if [[ " ${failed_stages[*]} " == *GNOME* || " ${failed_stages[*]} " == *"Debian 13"* ]]; then
      for session_log in "$logs"/gnome-session/*.log "$logs"/gnome-shell-session/*.log \
                         "$logs"/gnome-session-trixie/*.log; do
        [ -s "$session_log" ] || continue
        echo "  last lines of $(basename "$session_log"):"
        tail -12 "$session_log" | cut -c1-240 | sed 's/^/    /'
      done
    fi
    exit 1
  fi
  echo "every stage run passed"
  exit 0
}

# Jobs that run beside the stages, each in a process group of its own so that all of it can be
# ended: when the command ends early or is interrupted, they are asked to stop and waited for
# (the release root's script unmounts and ends its namespace's processes on the way out).
jobs_running=()
end_jobs() {
  local pid
  for pid in "${jobs_running[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in "${jobs_running[@]}"; do wait "$pid" 2>/dev/null || true; done
  jobs_running=()
}
trap end_jobs EXIT
trap 'echo "test.sh: interrupted" >&2; end_jobs; exit 130' INT
trap 'echo "test.sh: stopped" >&2; end_jobs; exit 143' TERM HUP
# start_job COMMAND...: starts the command in a process group of its own; its pid in job_pid.
start_job() {
  set -m
  "$@" &
  job_pid=$!
  set +m
  jobs_running+=("$job_pid")
}
# finish_job PID: waits for the job (a signal to this script interrupts the wait) and returns
# its status.
finish_job() {
  local status=0 i
  wait "$1" || status=$?
  for i in "${!jobs_running[@]}"; do
    [ "${jobs_running[i]}" != "$1" ] || unset 'jobs_running[i]'
  done
  return "$status"
}

if ((trixie)); then
  stage "Debian 13 (trixie) root: started in the background (made, its packages installed, pbuilder's base)"
  bash scripts/install-deps.sh debootstrap pbuilder || { echo "package installation failed"; exit 1; }
  start_job bash -c 'bash scripts/test-release.sh --prepare trixie >"$1" 2>&1' _ \
    "$logs/release-trixie-root.log" </dev/null
  trixie_root_job=$job_pid
  echo "started; its log: test-logs/release-trixie-root.log"
fi

stage "installing packages"
bash scripts/install-deps.sh || { echo "package installation failed"; exit 1; }

stage "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORAND_BENCH=ON >/dev/null &&
  cmake --build build -j"$JOBS" || { echo "build failed"; exit 1; }

stage "unit and widget tests"
QT_QPA_PLATFORM=offscreen logged unit.log \
  ctest --test-dir build -LE 'e2e|package|wine|wayland' --output-on-failure -j"$JOBS" ||
  fail "unit and widget tests" unit.log

stage "end-to-end tests on Xvfb + openbox"
logged e2e.log bash scripts/with-x-session.sh ctest --test-dir build -L e2e --output-on-failure ||
  fail "end-to-end tests" e2e.log

if ((quick)); then
  summary "quick: the GNOME, package, sanitizer, fuzzing and Windows stages were not run"
fi

stage "end-to-end tests on a headless GNOME session"
# mutter --headless with PipeWire, WirePlumber and the real xdg-desktop-portal (GNOME backend) on
# a private bus; a robot answers the portal dialog and plays the user through Mutter's own API.
if bash scripts/install-deps.sh --wayland-session &&
   cmake -S . -B build -DPELMORAND_WAYLAND_TESTS=ON >/dev/null &&
   cmake --build build -j"$JOBS"; then
  GNOME_SESSION_LOGS=$logs/gnome-session logged gnome.log \
    bash scripts/with-gnome-session.sh ctest --test-dir build -L wayland --output-on-failure ||
    fail "end-to-end tests on GNOME" gnome.log
else
  fail "end-to-end tests on GNOME: packages or build"
fi

stage "a capture below GNOME Shell's top bar (headless GNOME Shell)"
# The same session with GNOME Shell in place of bare mutter: a maximised window starts below the
# top bar there. The build above has the case.
if bash scripts/install-deps.sh --gnome-shell; then
  GNOME_SESSION_LOGS=$logs/gnome-shell-session logged gnome-shell.log \
    bash scripts/with-gnome-session.sh --shell ctest --test-dir build -L gnome-shell \
      --output-on-failure ||
    fail "a capture on GNOME Shell" gnome-shell.log
else
  fail "a capture on GNOME Shell: packages"
fi

stage "Debian package: build, lintian, desktop-file-validate, appstreamcli; installed program on Xvfb"
# The package is made from the program built above (stripped on the way), then unpacked into a
# throwaway root by the tests, which start the installed program.
if deb=$(PELMORAND_BUILD_DIR=build bash scripts/package.sh | tail -1) && [ -f "$deb" ]; then
  PELMORAND_PACKAGE=$deb logged package.log bash scripts/with-x-session.sh \
    ctest --test-dir build -L package --output-on-failure || fail "installed package tests" package.log
else
  fail "package build and checks"
fi

if ((trixie)); then
  stage "Debian 13 (trixie): the package built in a clean root, installed in a minimal root, on GNOME 48"
  # scripts/test-release.sh: the packages and the base (ready from the background job, checked
  # again in seconds), the package built the Debian way by pbuilder in a root made anew with only
  # its Build-Depends, with its unit and widget tests, installed with apt-get, and the GNOME
  # end-to-end tests on the installed program. In a job of its own, so that an interruption
  # reaches it at once.
  echo "waiting for the root and its packages (test-logs/release-trixie-root.log)"
  waiting_since=$SECONDS
  if finish_job "$trixie_root_job"; then
    echo "waited $((SECONDS - waiting_since)) s; the background job's steps:"
    grep -E '^(----|====) ' "$logs/release-trixie-root.log"
    start_job env GNOME_SESSION_LOGS="$logs/gnome-session-trixie" bash -c \
      'bash scripts/test-release.sh trixie 2>&1 | tee "$1"; exit "${PIPESTATUS[0]}"' _ \
      "$logs/release-trixie.log" </dev/null
    finish_job "$job_pid" ||
      fail "Debian 13 root (scripts/test-release.sh trixie)" release-trixie.log
  else
    tail -30 "$logs/release-trixie-root.log"
    fail "Debian 13 root: making it and installing its packages" release-trixie-root.log
  fi
fi

stage "unit and widget tests under ASan + UBSan"
# Only what this stage runs: no end-to-end tests, no benchmarks.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORAND_SANITIZE=ON \
  -DPELMORAND_E2E_TESTS=OFF >/dev/null &&
  cmake --build build-sanitize -j"$JOBS" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan-suppressions.txt" \
  QT_QPA_PLATFORM=offscreen logged sanitize.log \
    ctest --test-dir build-sanitize -LE 'e2e|package|wayland' --output-on-failure -j"$JOBS" ||
  fail "sanitizer tests" sanitize.log

stage "fuzzing every parser for ${FUZZ_SECONDS} s each"
if CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPELMORAND_GUI=OFF -DPELMORAND_FUZZ=ON \
     -DBUILD_TESTING=OFF >/dev/null && cmake --build build-fuzz -j"$JOBS"; then
  # A fuzzer keeps one processor busy: as many run at once as there are processors, and their
  # outcomes are read in order.
  fuzzer_names=() fuzzer_pids=()
  # fuzzer_outcome I: waits for the I-th fuzzer and says how it ended.
  fuzzer_outcome() {
    local name=${fuzzer_names[$1]}
    if wait "${fuzzer_pids[$1]}"; then
      echo "$name: $(grep -E '^(#[0-9]+ +DONE|Done)' "build-fuzz/$name.log" | tail -1)"
    else
      tail -30 "build-fuzz/$name.log" | tee "$logs/$name.log"
      fail "fuzzer $name" "$name.log"
    fi
  }
  for fuzzer in build-fuzz/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    running=${#fuzzer_pids[@]}
    ((running < JOBS)) || fuzzer_outcome $((running - JOBS))
    "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1 &
    fuzzer_names+=("$name") fuzzer_pids+=($!)
  done
  for ((i = ${#fuzzer_pids[@]} > JOBS ? ${#fuzzer_pids[@]} - JOBS : 0; i < ${#fuzzer_pids[@]}; i++)); do
    fuzzer_outcome "$i"
  done
else
  fail "fuzzer build"
fi

stage "Windows build: unit tests and end-to-end tests under Wine"
if bash scripts/build-windows.sh; then
  # ctest runs the cross-built unit tests through Wine; the end-to-end tests start pelmorand.exe
  # through Wine on a private X server. Each part has a Wine prefix of its own session, ended
  # by the part that started it.
  # On a private X server: the Win32 window tests make real windows.
  logged wine-unit.log bash scripts/with-x-session.sh bash -c 'source scripts/wine-env.sh && wine_prefix_start build-windows || exit 1
           ctest --test-dir build-windows --output-on-failure -j"$1" --timeout 300; status=$?
           wine_prefix_stop; exit $status' _ "$JOBS" ||
    fail "Windows unit tests under Wine" wine-unit.log
  if cmake -S . -B build -DPELMORAND_WINDOWS_PROGRAM="$PWD/build-windows/pelmorand.exe" >/dev/null &&
     cmake --build build -j"$JOBS"; then
    logged wine-e2e.log bash scripts/with-x-session.sh bash -c \
      'source scripts/wine-env.sh && wine_prefix_start build-windows || exit 1
       ctest --test-dir build -L wine --output-on-failure; status=$?
       wine_prefix_stop; exit $status' ||
      fail "Windows end-to-end tests under Wine" wine-e2e.log
  else
    fail "Windows end-to-end test build"
  fi
  # The installer: install, upgrade and uninstall in a Wine prefix of its own.
  logged wine-installer.log bash scripts/with-x-session.sh bash scripts/test-windows-installer.sh build-windows ||
    fail "Windows installer under Wine" wine-installer.log
else
  fail "Windows build"
fi

summary
