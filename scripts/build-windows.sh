#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 and packs it for users. Installs what it needs.
# Produces build-windows/pelmorand.exe (static: no DLLs beside it) with defaultlinks.txt and
# ger.tut beside it, build-windows/pelmorand-windows.zip holding those three files, and the
# installer build-windows/pelmorand-<version>-x64.msi (scripts/build-msi.sh).
#   BUILD_TYPE   CMake build type (default Release)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64 zip \
  wixl msitools

build=build-windows
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake -DPELMORAND_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

exe="$build/pelmorand.exe"
[ -f "$exe" ] || { echo "no $exe was built" >&2; exit 1; }
# Static means no DLL of the compiler's run-time is imported: only system DLLs.
if x86_64-w64-mingw32-objdump -p "$exe" | grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread)'; then
  echo "$exe needs MinGW DLLs; it must be linked statically" >&2
  exit 1
fi
zip_file="$build/pelmorand-windows.zip"
rm -f "$zip_file"
(cd "$build" && zip -q -X pelmorand-windows.zip pelmorand.exe defaultlinks.txt ger.tut)
bash scripts/build-msi.sh "$build"
echo "built $exe and $zip_file"
