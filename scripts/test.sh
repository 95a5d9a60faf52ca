#!/usr/bin/env bash
# Builds everything and runs every test: unit and widget tests, end-to-end tests on a private
# X server, end-to-end tests on a private headless GNOME session (Wayland), the Debian package built, checked and its installed program run on a private X
# server, the same unit and widget tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# a bounded fuzzing run of every parser, and the Windows build (cross-built with MinGW-w64) with
# its unit tests and end-to-end tests under Wine. Installs what it needs first.
#   FUZZ_SECONDS  seconds each fuzzer runs (default 30)
set -uo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-30}
JOBS=$(nproc)
failed_stages=()
stage() { printf '\n==== %s ====\n' "$*"; }
fail() { failed_stages+=("$1"); echo "FAILED: $1"; }

stage "installing packages"
bash scripts/install-deps.sh || { echo "package installation failed"; exit 1; }

stage "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build build -j"$JOBS" || { echo "build failed"; exit 1; }

stage "unit and widget tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build -LE 'e2e|package|wine|wayland' --output-on-failure -j"$JOBS" ||
  fail "unit and widget tests"

stage "end-to-end tests on Xvfb + openbox"
bash scripts/with-x-session.sh ctest --test-dir build -L e2e --output-on-failure ||
  fail "end-to-end tests"

stage "end-to-end tests on a headless GNOME session"
# mutter --headless with PipeWire, WirePlumber and the real xdg-desktop-portal (GNOME backend) on
# a private bus; a robot answers the portal dialog and plays the user through Mutter's own API.
if bash scripts/install-deps.sh --wayland-session &&
   cmake -S . -B build -DPELMORAND_WAYLAND_TESTS=ON >/dev/null &&
   cmake --build build -j"$JOBS"; then
  bash scripts/with-gnome-session.sh ctest --test-dir build -L wayland --output-on-failure ||
    fail "end-to-end tests on GNOME"
else
  fail "end-to-end tests on GNOME: packages or build"
fi

stage "Debian package: build, lintian, desktop-file-validate, appstreamcli; installed program on Xvfb"
# The package is made from the program built above (stripped on the way), then unpacked into a
# throwaway root by the tests, which start the installed program.
if deb=$(PELMORAND_BUILD_DIR=build bash scripts/package.sh | tail -1) && [ -f "$deb" ]; then
  PELMORAND_PACKAGE=$deb bash scripts/with-x-session.sh \
    ctest --test-dir build -L package --output-on-failure || fail "installed package tests"
else
  fail "package build and checks"
fi

stage "unit and widget tests under ASan + UBSan"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORAND_SANITIZE=ON >/dev/null &&
  cmake --build build-sanitize -j"$JOBS" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan-suppressions.txt" \
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-sanitize -LE 'e2e|package|wayland' --output-on-failure -j"$JOBS" ||
  fail "sanitizer tests"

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
      tail -30 "build-fuzz/$name.log"
      fail "fuzzer $name"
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
  bash -c 'source scripts/wine-env.sh && wine_prefix_start build-windows || exit 1
           ctest --test-dir build-windows --output-on-failure -j"$1" --timeout 300; status=$?
           wine_prefix_stop; exit $status' _ "$JOBS" ||
    fail "Windows unit tests under Wine"
  if cmake -S . -B build -DPELMORAND_WINDOWS_PROGRAM="$PWD/build-windows/pelmorand.exe" >/dev/null &&
     cmake --build build -j"$JOBS"; then
    bash scripts/with-x-session.sh bash -c \
      'source scripts/wine-env.sh && wine_prefix_start build-windows || exit 1
       ctest --test-dir build -L wine --output-on-failure; status=$?
       wine_prefix_stop; exit $status' ||
      fail "Windows end-to-end tests under Wine"
  else
    fail "Windows end-to-end test build"
  fi
else
  fail "Windows build"
fi

stage "summary"
if ((${#failed_stages[@]})); then
  printf 'failed: %s\n' "${failed_stages[@]}"
  exit 1
fi
echo "every stage passed"
