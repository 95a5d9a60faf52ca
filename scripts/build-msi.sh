#!/usr/bin/env bash
# Builds the Windows installer, pelmorand-<version>-x64.msi, with wixl (msitools) from a Windows
# build folder holding pelmorand.exe, defaultlinks.txt and ger.tut (scripts/build-windows.sh
# calls it). The installer's source is packaging/windows/pelmorand.wxs.
#   scripts/build-msi.sh BUILD_DIR [VERSION [OUTPUT]]
#     VERSION  x.y or x.y.z (default: the project's version in CMakeLists.txt); the installer
#              replaces an installed build of the same or a lower version
#     OUTPUT   default BUILD_DIR/pelmorand-<version>-x64.msi
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: build-msi.sh BUILD_DIR [VERSION [OUTPUT]]}" && pwd)
version=${2:-$(sed -n 's/^project(Pelmorand VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")}
[[ "$version" =~ ^[0-9]+\.[0-9]+(\.[0-9]+)?$ ]] || { echo "not a version: $version" >&2; exit 2; }
output=${3:-$build/pelmorand-$version-x64.msi}
for file in pelmorand.exe defaultlinks.txt ger.tut; do
  [ -f "$build/$file" ] || { echo "no $build/$file: run scripts/build-windows.sh" >&2; exit 1; }
done
command -v wixl >/dev/null || bash "$root/scripts/install-deps.sh" wixl msitools

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-msi.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The mark that tells the program its folder is installed, so that it keeps the user's files in
# %APPDATA%\Pelmorand, out of the installer's reach.
printf '%s\r\n' "Installed by pelmorand-$version-x64.msi. Your settings are kept in %APPDATA%\\Pelmorand." \
  >"$work/pelmorand-installed.txt"
# wixl takes the files from the folder it runs in, by the names the source gives.
cp "$build/pelmorand.exe" "$build/defaultlinks.txt" "$build/ger.tut" \
  "$root/resources/pelmorand.ico" "$root/packaging/windows/pelmorand.wxs" "$work/"
# Windows Installer compares the first three parts of a version.
[[ "$version" =~ ^[0-9]+\.[0-9]+$ ]] && version="$version.0"
# Every build is a product of its own (Windows refuses a second package of an installed product
# code, error 1638), upgrading any installed build up to and including this version.
product_code=$(tr a-f A-F </proc/sys/kernel/random/uuid)
IFS=. read -r major minor build_number <<<"$version"
upgrade_below="$major.$minor.$((build_number + 1))"
case $output in /*) ;; *) output="$PWD/$output" ;; esac
(cd "$work" && wixl --arch x64 -D Version="$version" -D UpgradeBelow="$upgrade_below" -D ProductCode="$product_code" -o "$output" pelmorand.wxs)
echo "built $output"
