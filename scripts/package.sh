#!/usr/bin/env bash
# Builds the Debian package of the program the Debian way (dpkg-buildpackage with the debhelper
# files of debian/, from this system's own libraries) and checks it with lintian (no errors or
# warnings), desktop-file-validate and appstreamcli. Installs what it needs first.
#   --release RELEASE    build it in a minimal root of that Debian release instead
#                        (scripts/with-release-root.sh), into build-package/RELEASE/
#   PELMORAND_BUILD_DIR  package the program of this configured and tested build folder: no
#                        second build, and the unit tests are not run again; by default the
#                        package's own build folder, build-package/<release>/build, where the
#                        build runs the unit and widget tests (offscreen)
# The package lands in build-package/<release>/ (the system's code name), its version carries the
# release (2.1-1~deb12, 2.1-1~deb13, sid 2.1-1~deb14) so that the packages of several releases can
# sit in one folder. Prints the path of the package on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD

usage() { echo "usage: $0 [--release RELEASE]" >&2; exit 2; }
folder=
case "${1:-}" in
  --release)
    [ -n "${2:-}" ] || usage
    # The same script inside the root, which names the folder after the release asked for.
    exec bash scripts/with-release-root.sh "$2" bash scripts/package.sh --folder "$2"
    ;;
  --folder) # used by --release
    [[ ${2:-} =~ ^[a-z][a-z0-9-]*$ ]] || usage
    folder=$2
    ;;
  "") ;;
  *) usage ;;
esac

bash scripts/install-deps.sh >&2

# The release, from the system: its folder and the version's suffix. A Debian release without a
# number of its own yet (testing, sid) is named in /etc/debian_version as "forky/sid".
# shellcheck source=/dev/null
. /etc/os-release
case ${ID:-} in
  debian)
    number=${VERSION_ID:-}
    if [ -z "$number" ]; then
      case $(cut -d/ -f1 /etc/debian_version) in
        trixie) number=13 ;;
        forky) number=14 ;;
        duke) number=15 ;;
        *) echo "unknown Debian release: $(cat /etc/debian_version)" >&2; exit 1 ;;
      esac
    fi
    suffix=~deb${number%%.*}
    ;;
  ubuntu) suffix=~ubuntu${VERSION_ID:?} ;;
  *) suffix=~${ID:-unknown}${VERSION_ID:-} ;;
esac
folder=${folder:-${VERSION_CODENAME:-${ID:-unknown}}}
out=build-package/$folder

# The package's changelog and project() in CMakeLists.txt name the same program version.
version=$(sed -n 's/^project(Pelmorand VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
[ "${changelog_version%-*}" = "$version" ] || {
  echo "debian/changelog's version $changelog_version is not of version $version" >&2
  exit 1
}

# dpkg-buildpackage writes the package beside the source folder: a copy of the checkout (no
# build folders, no git) in the release's folder, with the release's suffix on its version.
source_folder=$out/pelmorand-$version
rm -rf "$source_folder"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$source_folder"
tar -C "$root_dir" --exclude=./.git --exclude='./build*' --exclude=./test-logs \
  --exclude=./.cache --exclude=./debian/build --exclude=./debian/.debhelper \
  --exclude=./debian/pelmorand --exclude=./debian/files --exclude='./obj-*' -cf - . |
  tar -C "$source_folder" -xf -
sed -i "1s/^pelmorand (\([^)]*\))/pelmorand (\1$suffix)/" "$source_folder/debian/changelog"

if [ -n "${PELMORAND_BUILD_DIR:-}" ]; then
  PELMORAND_BUILD_DIR=$(cd "$PELMORAND_BUILD_DIR" && pwd)
  export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" DEB_BUILD_PROFILES=nocheck
else
  mkdir -p "$out/build"
  PELMORAND_BUILD_DIR=$root_dir/$out/build
fi
export PELMORAND_BUILD_DIR
# -nc: the build folder lies outside the copy and is kept, so that the next build is a short one.
(cd "$source_folder" && dpkg-buildpackage -us -uc -b -nc -j"$(nproc)") >&2

full_version=$(dpkg-parsechangelog -l "$source_folder/debian/changelog" -S Version)
deb=$out/pelmorand_${full_version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "dpkg-buildpackage made no $deb" >&2; exit 1; }

# The checks, on the package and on the files it installs.
echo "lintian:" >&2
lintian --fail-on error,warning --info --display-level ">=warning" "$deb" >&2
installed=$source_folder/debian/pelmorand
echo "desktop-file-validate:" >&2
desktop-file-validate "$installed/usr/share/applications/org.pelmorand.Pelmorand.desktop" >&2
echo "appstreamcli validate:" >&2
appstreamcli validate --no-net "$installed/usr/share/metainfo/org.pelmorand.Pelmorand.metainfo.xml" >&2
echo "$root_dir/$deb"
