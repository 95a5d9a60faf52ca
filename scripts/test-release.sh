#!/usr/bin/env bash
# Proves the program on a Debian release as its users get it:
#   1. a minimal root of that release (scripts/with-release-root.sh; made on the first run, reused
#      after) with the packages of scripts/install-deps.sh and those of the headless GNOME session;
#      and pbuilder's base tarball of the release (made once, brought up to date once a day)
#   2. the Debian package built from nothing: in a clean root made from the base for this build,
#      holding only debian/control's Build-Depends (scripts/package.sh --release: pbuilder, whose
#      build runs the unit and widget tests), then checked with lintian, desktop-file-validate and
#      appstreamcli in the release's root
#   3. the package installed in the release's root with apt-get, and the installed program's
#      --version
#   4. the end-to-end tests on a headless GNOME session (scripts/with-gnome-session.sh), built in
#      the release's root (build-package/RELEASE/gnome-tests) and run on the installed program
#      (/usr/bin/pelmorand)
#   scripts/test-release.sh trixie      (Debian 13, GNOME 48)
#   scripts/test-release.sh sid         (GNOME 51; on demand)
#   scripts/test-release.sh --prepare trixie
#                                       step 1 only: scripts/test.sh runs it in the background
#                                       while it builds, so that the later run finds the root, its
#                                       packages and the base ready (step 1 then takes seconds)
# Each step's time is printed; the exit status is 0 only when every step passed.
#   GNOME_SESSION_LOGS  a folder that receives the GNOME session's logs
set -uo pipefail
cd "$(dirname "$0")/.."

prepare_only=0
if [ "${1:-}" = --prepare ]; then
  prepare_only=1
  shift
fi
[[ ${1:-} =~ ^[a-z][a-z0-9-]*$ ]] && (($# == 1)) || {
  echo "usage: $0 [--prepare] RELEASE (a Debian release's code name: trixie, sid)" >&2
  exit 2
}
release=$1
in_root() { bash scripts/with-release-root.sh "$release" "$@"; }
started=$SECONDS
step_started=$SECONDS
step() {
  printf '\n==== %s: %s ====\n' "$release" "$*"
  step_started=$SECONDS
}
step_done() { echo "---- $release: done in $((SECONDS - step_started)) s"; }
failed() {
  echo "FAILED ($release): $*"
  echo "---- $release: $((SECONDS - started)) s in all"
  exit 1
}

step "root and packages; pbuilder's base"
# An installation that was interrupted (a test run stopped while apt worked in the root) is
# finished first: apt refuses to install anything while dpkg says it was interrupted.
in_root bash -c 'dpkg --configure -a && bash scripts/install-deps.sh &&
                 bash scripts/install-deps.sh --wayland-session' ||
  failed "installing the packages"
bash scripts/package.sh --release "$release" --base-only || failed "pbuilder's base tarball"
step_done
if ((prepare_only)); then
  echo "==== $release: the root and its packages are ready ($((SECONDS - started)) s) ===="
  exit 0
fi

step "Debian package: built in a clean root with its unit and widget tests; lintian, desktop-file-validate, appstreamcli"
deb=$(bash scripts/package.sh --release "$release" | tail -1)
[ -n "$deb" ] && [ -f "$deb" ] || failed "the package build or its checks"
echo "package: $deb"
step_done

step "installing the package with apt-get"
# No questions: the stage runs without a terminal of its own.
in_root bash -c 'DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --reinstall "$1" &&
                 dpkg-query -W pelmorand && pelmorand --version' _ "$deb" ||
  failed "installing the package"
step_done

step "end-to-end tests on a headless GNOME session, on the installed program"
build=$(dirname "$deb")/gnome-tests
# shellcheck disable=SC2016
# Only the GNOME tests are built, against the installed program (not built here); the folder is
# kept for the next run.
in_root bash -c 'cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                   -DPELMORAND_WAYLAND_TESTS=ON -DPELMORAND_TESTED_PROGRAM=/usr/bin/pelmorand >/dev/null &&
                 cmake --build "$1" -j"$(nproc)" --target pelmorand_gnome_tests &&
                 bash scripts/with-gnome-session.sh ctest --test-dir "$1" -L wayland --output-on-failure' _ "$build" ||
  failed "the end-to-end tests on GNOME"
step_done

echo "==== $release: every step passed in $((SECONDS - started)) s ===="
