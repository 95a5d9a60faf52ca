#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need. The build's packages are the one
# list in debian/control: its Build-Depends (installed with `apt-get build-dep`, which honours
# versions, virtual packages and build profiles) and the package's Recommends (what the program
# uses at run time). This script adds only what the tests need beyond them.
#   (no argument)       the build, the program and every test on this machine
#   --program           the build and the program only (scripts/run.sh)
#   --wayland-session   the end-to-end tests' headless GNOME session (scripts/with-gnome-session.sh)
#   --gnome-shell       GNOME Shell for that session's --shell
#   --kde-session       the on-demand KDE Plasma session (scripts/with-kde-session.sh)
#   PACKAGE...          exactly these packages (e.g. scripts/build-windows.sh passes its own)
# Safe to run again: with everything in place it asks apt nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
control=debian/control

tests=(
  # the sanitizer and fuzzing stages (clang's libFuzzer and run-time), the benchmarks
  clang libclang-rt-dev libbenchmark-dev
  # the end-to-end tests' stand-in org.freedesktop.ScreenSaver service and tray
  # (tests/e2e/stand-ins) are python3-gi scripts
  python3-gi
  # the accessible names' end-to-end test reads the window through AT-SPI
  at-spi2-core gir1.2-atspi-2.0
  # running and testing on a real X server
  xvfb openbox xdotool x11-utils x11-apps x11-xserver-utils
  fonts-dejavu-core fonts-liberation imagemagick time
  # building and checking the Debian package here, and in a clean Debian 13 root (pbuilder)
  dpkg-dev build-essential debhelper lintian desktop-file-utils appstream debootstrap pbuilder
)
wayland_session=(
  # the session: compositor, media server, the real portal with its GNOME backend, the bus
  mutter pipewire pipewire-bin pipewire-pulse wireplumber xdg-desktop-portal
  xdg-desktop-portal-gnome dbus-daemon dbus-bin libglib2.0-bin at-spi2-core
  # the program and the test window as Wayland clients; the desktop's event sounds
  qt6-wayland libcanberra-pulse sound-theme-freedesktop
  # the stand-in portal that answers slowly (tests/e2e/stand-ins/slow_portal.py)
  python3-gi
)
gnome_shell=(
  # the capture below GNOME's top bar (scripts/with-gnome-session.sh --shell), on top of the
  # session's packages
  gnome-shell
)
kde_session=(
  # the on-demand KDE Plasma 6 session (scripts/with-kde-session.sh, in a newer release's root):
  # KWin, the media server, the real portal with its KDE backend, the bus, the accessibility bus
  kwin-wayland pipewire pipewire-bin wireplumber xdg-desktop-portal xdg-desktop-portal-kde
  dbus-daemon dbus-bin at-spi2-core qt6-wayland
)

# control_names FIELD: the package names of a field of debian/control (continuation lines
# joined; versions, architectures and build profiles dropped, the first of alternatives kept).
control_names() {
  awk -v field="$1" '
    index($0, field ":") == 1 { on = 1; print substr($0, length(field) + 2); next }
    on && /^[ \t]/ { print; next }
    { on = 0 }' "$control" |
    tr ',' '\n' | sed -E 's/\|.*//; s/\([^)]*\)//g; s/\[[^]]*\]//g; s/<[^>]*>//g; s/[[:space:]]//g' |
    grep -E '^[a-z0-9][a-z0-9.+-]+$' || true
}

build=0
case "${1:-}" in
  "") build=1 packages=("${tests[@]}") ;;
  --program) build=1 packages=() ;;
  --wayland-session) packages=("${wayland_session[@]}") ;;
  --gnome-shell) packages=("${gnome_shell[@]}") ;;
  --kde-session) packages=("${kde_session[@]}") ;;
  -*) echo "usage: $0 [--program | --wayland-session | --gnome-shell | --kde-session | PACKAGE...]" >&2
      exit 2 ;;
  *) packages=("$@") ;;
esac

build_deps_met=1
if ((build)); then
  mapfile -t recommends < <(control_names Recommends)
  packages+=("${recommends[@]}")
  # dpkg-checkbuilddeps (dpkg-dev) reads the field exactly as the package build will; without
  # it (a machine made from nothing) apt-get build-dep installs both.
  if ! command -v dpkg-checkbuilddeps >/dev/null || ! dpkg-checkbuilddeps "$control" >/dev/null 2>&1; then
    build_deps_met=0
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]} || !build_deps_met)) || exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# Another installation in progress (a second test run sharing a release root) is waited for.
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -qq
if ((!build_deps_met)); then
  "${apt[@]}" build-dep -y -qq --no-install-recommends ./
fi
if ((${#missing[@]})); then
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
