#!/usr/bin/env bash
# Builds the Debian package of the program the Debian way (dpkg-buildpackage with the debhelper
# files of debian/) and checks it with lintian (no errors or warnings), desktop-file-validate and
# appstreamcli. Installs what it needs first.
#   (no option)          for this system, from its own libraries, into build-package/<code name>/
#   --release RELEASE    for that Debian release, in a clean root that holds only the release's
#                        essential packages and debian/control's Build-Depends, made anew for
#                        every build by pbuilder from a base tarball kept beside the release roots
#                        (scripts/release-roots.sh); its build runs the unit and widget tests
#                        (offscreen). The checks run in that release's root
#                        (scripts/with-release-root.sh). Into build-package/RELEASE/.
#   --release RELEASE --base-only   only make (or bring up to date) that base tarball
#   PELMORAND_BUILD_DIR  without --release: package the program of this configured and tested
#                        build folder: no second build, and the unit tests are not run again; by
#                        default the package's own build folder, build-package/<release>/build,
#                        where the build runs the unit and widget tests (offscreen)
# The package's version carries the release (2.1-1~deb12, 2.1-1~deb13, sid 2.1-1~deb14) so that
# the packages of several releases can sit in one folder. Prints the path of the package on its
# last line.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
# shellcheck source=scripts/release-roots.sh
. scripts/release-roots.sh

usage() { echo "usage: $0 [--release RELEASE [--base-only]]" >&2; exit 2; }

# check_package DEB FILES: lintian on the package; the desktop entry and the AppStream file among
# the files it installs (FILES, a folder).
check_package() {
  echo "lintian:" >&2
  lintian --fail-on error,warning --info --display-level ">=warning" "$1" >&2
  echo "desktop-file-validate:" >&2
  desktop-file-validate "$2/usr/share/applications/org.pelmorand.Pelmorand.desktop" >&2
  echo "appstreamcli validate:" >&2
  appstreamcli validate --no-net "$2/usr/share/metainfo/org.pelmorand.Pelmorand.metainfo.xml" >&2
}

release=
case "${1:-}" in
  --release)
    [[ ${2:-} =~ ^[a-z][a-z0-9-]*$ ]] || usage
    release=$2
    base_only=${3:-}
    [ -z "$base_only" ] || [ "$base_only" = --base-only ] || usage
    ;;
  --check) # --check DEB: the checks alone, run by --release inside the release's root
    [ -f "${2:-}" ] || usage
    bash scripts/install-deps.sh lintian desktop-file-utils appstream >&2
    files=$(mktemp -d)
    trap 'rm -rf "$files"' EXIT
    dpkg-deb -x "$2" "$files"
    check_package "$2" "$files"
    exit 0
    ;;
  "") ;;
  *) usage ;;
esac

bash scripts/install-deps.sh >&2

if [ -n "$release" ]; then
  suffix=~deb$(release_number "$release")
  folder=$release
  roots_dir=$(roots_folder "$root_dir")
  pbuilder_dir=$roots_dir/pbuilder
  mkdir -p -m 0755 "$pbuilder_dir" "$pbuilder_dir/aptcache-$release"
  base=$pbuilder_dir/$release-base.tgz
  # pbuilder's settings beside its defaults: the build place and downloaded packages beside the
  # base, no systemd scope (none runs here), the build as parallel as this machine.
  config=$(mktemp)
  trap 'rm -f "$config"' EXIT
  cat >"$config" <<CONFIG
BUILDPLACE=$pbuilder_dir/build
APTCACHE=$pbuilder_dir/aptcache-$release
USECGROUP=no
export DEB_BUILD_OPTIONS="parallel=$(nproc)"
CONFIG
  # run_pbuilder OPERATION OPTION...: in a mount namespace of its own, so that what pbuilder mounts
  # in its build place goes with it even when it is ended by a signal. The settings come first:
  # pbuilder ignores options after a build's .dsc.
  run_pbuilder() {
    unshare --mount --propagation private pbuilder "$1" --configfile "$config" "${@:2}"
  }
  (
    # One base at a time per release; made once (its packages brought up to date once a day).
    flock 9
    if [ ! -f "$base" ]; then
      echo "package.sh: making pbuilder's $release base in $base" >&2
      rm -f "$base.partial"
      run_pbuilder create --basetgz "$base.partial" --distribution "$release" \
        --mirror "$pelmorand_mirror" >&2
      mv "$base.partial" "$base"
    elif [ -n "$(find "$base" -mmin +1440)" ]; then
      run_pbuilder update --basetgz "$base" >&2
    fi
  ) 9>"$pbuilder_dir/.$release.lock"
  [ -z "$base_only" ] || exit 0
else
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
  folder=${VERSION_CODENAME:-${ID:-unknown}}
fi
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
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.dsc "$out"/*.tar.* "$out"/*.build
mkdir -p "$source_folder"
tar -C "$root_dir" --exclude=./.git --exclude='./build*' --exclude=./test-logs \
  --exclude=./.cache --exclude=./debian/build --exclude=./debian/.debhelper \
  --exclude=./debian/pelmorand --exclude=./debian/files --exclude='./obj-*' -cf - . |
  tar -C "$source_folder" -xf -
sed -i "1s/^pelmorand (\([^)]*\))/pelmorand (\1$suffix)/" "$source_folder/debian/changelog"

if [ -n "$release" ]; then
  # pbuilder builds from a source package: the upstream tarball and the .dsc beside it.
  (cd "$out" && tar --exclude="pelmorand-$version/debian" -cJf "pelmorand_$version.orig.tar.xz" \
     "pelmorand-$version" && dpkg-source -b "pelmorand-$version") >&2
  full_version=$(dpkg-parsechangelog -l "$source_folder/debian/changelog" -S Version)
  dsc=$out/pelmorand_${full_version#*:}.dsc
  # A root made from the base for this build alone, with only the package's build dependencies
  # installed; thrown away afterwards. Its build runs the unit and widget tests.
  run_pbuilder build --basetgz "$base" --buildresult "$root_dir/$out" --debbuildopts -b "$root_dir/$dsc" >&2
  deb=$out/pelmorand_${full_version#*:}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || { echo "pbuilder made no $deb" >&2; exit 1; }
  bash scripts/with-release-root.sh "$release" bash scripts/package.sh --check "$root_dir/$deb"
  echo "$root_dir/$deb"
  exit 0
fi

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
check_package "$deb" "$source_folder/debian/pelmorand"
echo "$root_dir/$deb"
