#!/usr/bin/env bash
# Builds everything and runs every test: unit and widget tests, end-to-end tests on a private
# X server, end-to-end tests on a private headless GNOME session (Wayland), the Debian package built, checked and its installed program run on a private X
# server, the same unit and widget tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# a bounded fuzzing run of every parser, and the Windows build (cross-built with MinGW-w64) with
# its unit tests, its installer and end-to-end tests under Wine. Installs what it needs first.
#   --quick       only the build, the unit and widget tests and the end-to-end tests on Xvfb: a
#                 working loop of a few minutes (the full command stays the gate)
#   --with-trixie also, in a minimal Debian 13 root (scripts/test-release.sh trixie), the Debian
#                 package built there with its unit and widget tests, installed, and the GNOME 48
#                 end-to-end tests on it (about half an hour more from nothing)
#   FUZZ_SECONDS  seconds each fuzzer runs (default 30)
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
trixie=0
case "${1:-}" in
  --quick) quick=1 ;;
  --with-trixie) trixie=1 ;;
  "") ;;
  *) echo "usage: $0 [--quick | --with-trixie]" >&2; exit 2 ;;
esac

FUZZ_SECONDS=${FUZZ_SECONDS:-30}
JOBS=$(nproc)
failed_stages=()
failed_logs=()
# Each test stage's output is shown and kept in test-logs/, so that the summary can repeat what
# failed: a CI log is often read from its end only.
logs=$PWD/test-logs
rm -rf "$logs" && mkdir -p "$logs"
stage() { printf '\n==== %s ====\n' "$*"; }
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
  grep -E -A5 -e ': Failure$' -e '^with-(x|gnome)-session:' "$1" | cut -c1-240 | head -80
  grep -E -e '^\[  FAILED  \]' -e '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess|Not Run|Exception)' \
    "$1" | cut -c1-240 | sort -u | head -40
}

# The end: each failed stage with what failed in it, and the exit status.
summary() {
  stage "summary${1:+ ($1)}"
  if ((${#failed_stages[@]})); then
    for i in "${!failed_stages[@]}"; do
      echo "failed: ${failed_stages[i]}"
      log=${failed_logs[i]}
      [ -n "$log" ] && [ -f "$logs/$log" ] && failure_digest "$logs/$log" | sed 's/^/    /'
    done
    # The headless GNOME session's own logs end here too: a compositor or portal that failed says so.
    if [ -d "$logs/gnome-session" ] && [[ " ${failed_stages[*]} " == *GNOME* ]]; then
      for session_log in "$logs"/gnome-session/*.log; do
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
  stage "Debian 13 (trixie) in a minimal root: the Debian package built there, installed, on GNOME 48"
  # scripts/test-release.sh: the packages, the package built the Debian way with its unit and widget
  # tests, installed with apt-get, and the GNOME end-to-end tests on the installed program.
  GNOME_SESSION_LOGS=$logs/gnome-session-trixie logged release-trixie.log \
    bash scripts/test-release.sh trixie || fail "Debian 13 root (scripts/test-release.sh trixie)" release-trixie.log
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
  for fuzzer in build-fuzz/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    if "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
         "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1; then
      echo "$name: $(grep -E '^(#[0-9]+ +DONE|Done)' "build-fuzz/$name.log" | tail -1)"
    else
      tail -30 "build-fuzz/$name.log" | tee "$logs/$name.log"
      fail "fuzzer $name" "$name.log"
    fi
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
