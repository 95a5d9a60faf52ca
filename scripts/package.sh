#!/usr/bin/env bash
# Builds the Debian package of the program into build-package/ (one .deb) and checks it with
# lintian (no errors), desktop-file-validate and appstreamcli. Installs what it needs first.
#   PELMORAND_BUILD_DIR  package the program of this configured build folder (its binary is
#                        stripped on the way); by default a Release build in build-package/build
# Prints the path of the package on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
out=build-package
build=${PELMORAND_BUILD_DIR:-$out/build}

bash scripts/install-deps.sh >&2

if [ -z "${PELMORAND_BUILD_DIR:-}" ]; then
  # Debian's hardening flags, all of them, as a package built by Debian's own tools gets them.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target pelmorand >&2

# The version and its release day come from project() in CMakeLists.txt, through the build.
cache=$build/CMakeCache.txt
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
release_date=$(sed -n 's/^PELMORAND_RELEASE_DATE:INTERNAL=//p' "$cache")
[ -n "$version" ] && [ -n "$release_date" ] || { echo "no version in $cache" >&2; exit 1; }
arch=$(dpkg --print-architecture)

# The package's tree: the install layout under /usr, plus what Debian asks of every package. It
# lies where Debian's tools expect a package's tree, debian/<package> below a source folder.
source_folder=$out/source
stage=$source_folder/debian/pelmorand
rm -rf "$source_folder" "$out"/*.deb
DESTDIR="$root_dir/$stage" cmake --install "$build" --prefix /usr --strip >&2
doc=$stage/usr/share/doc/pelmorand
install -d "$doc"
install -m 0644 packaging/copyright "$doc/copyright"
sed -e "s/@PROJECT_VERSION@/$version/" \
    -e "s/@PELMORAND_RELEASE_DATE_RFC2822@/$(LC_ALL=C date -u -R -d "$release_date 12:00")/" \
    packaging/changelog.in | gzip -9n >"$doc/changelog.gz"
gzip -9nf "$stage/usr/share/man/man1/pelmorand.1"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/pelmorand"

# Dependencies from the libraries the binary links; dpkg-shlibdeps reads debian/control and
# finds the package's tree by its DEBIAN folder.
install -d "$stage/DEBIAN"
printf 'Source: pelmorand\n\nPackage: pelmorand\nArchitecture: any\n' >"$source_folder/debian/control"
depends=$(cd "$source_folder" &&
  dpkg-shlibdeps -O -edebian/pelmorand/usr/bin/pelmorand | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: pelmorand
Version: $version
Architecture: $arch
Maintainer: Pelmorand developers <dev@pelmorand.org>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Recommends: xdg-utils, qt6-wayland, sound-theme-freedesktop
Section: utils
Priority: optional
Homepage: https://pelmorand.org/
Description: keep an unattended computer looking busy
 Pelmorand opens random links from a link list in the default browser,
 moves the mouse pointer on a widening and narrowing circle and clicks
 captured screen positions, from a button or after a time without mouse
 movement. Moving the mouse stops it and brings its window back.
 .
 It needs an X11 session with the XTEST and XInput 2.1 extensions, or a
 Wayland desktop whose portals let it move and read the pointer (GNOME,
 KDE Plasma).
CONTROL
chmod 0644 "$stage/DEBIAN/control"

deb=$out/pelmorand_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >&2

# The checks. lintian's warnings are shown; only errors fail the build.
echo "lintian:" >&2
lintian --fail-on error --info --display-level ">=warning" "$deb" >&2
echo "desktop-file-validate:" >&2
desktop-file-validate "$stage/usr/share/applications/org.pelmorand.Pelmorand.desktop" >&2
echo "appstreamcli validate:" >&2
appstreamcli validate --no-net "$stage/usr/share/metainfo/org.pelmorand.Pelmorand.metainfo.xml" >&2
echo "$root_dir/$deb"
