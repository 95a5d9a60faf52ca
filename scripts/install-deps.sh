#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need, or only the packages
# named as arguments (e.g. scripts/build-windows.sh passes the cross-build's), or with
# --wayland-session those of the end-to-end tests on a headless GNOME session
# (scripts/with-gnome-session.sh). Safe to run again.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libx11-dev libxtst-dev libxi-dev libxss-dev libxrandr-dev libidn2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the Wayland backend: the screencast's pointer through PipeWire, the bell through the sound
  # theme; and the toolkit's Wayland plugin to run there
  libpipewire-0.3-dev libspa-0.2-dev libcanberra-dev qt6-wayland sound-theme-freedesktop
  # running and testing on a real X server
  xvfb openbox xdotool x11-utils x11-apps x11-xserver-utils xdg-utils
  fonts-dejavu-core fonts-liberation imagemagick time
  # building and checking the Debian package
  dpkg-dev lintian desktop-file-utils appstream
)
wayland_session=(
  # the session: compositor, media server, the real portal with its GNOME backend, the bus
  mutter pipewire pipewire-bin pipewire-pulse wireplumber xdg-desktop-portal
  xdg-desktop-portal-gnome dbus-daemon dbus-bin libglib2.0-bin at-spi2-core
  # the program and the test window as Wayland clients; the robot's stream and sound readers
  qt6-wayland libpipewire-0.3-dev libspa-0.2-dev
  # the desktop's event sounds
  libcanberra-dev libcanberra-pulse sound-theme-freedesktop
)
if [ "${1:-}" = --wayland-session ]; then
  packages=("${wayland_session[@]}")
elif (($#)); then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
