#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of its own: installs
# pelmorand-<version>-x64.msi quietly (msiexec /i … /qn), checks the installed files, the
# Start-menu shortcut and the entry under installed programs; starts the installed program,
# clicks RUN and sees the settings saved in %APPDATA%\Pelmorand; installs a rebuilt package of a
# higher version over it (one entry left, the new version's); uninstalls it (msiexec /x) and
# checks that everything it installed is gone and %APPDATA%\Pelmorand stays.
# Run inside an X session (scripts/with-x-session.sh) after scripts/build-windows.sh:
#   scripts/with-x-session.sh bash scripts/test-windows-installer.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
version=$(sed -n 's/^project(Pelmorand VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
msi="$build/pelmorand-$version-x64.msi"
[ -f "$msi" ] || { echo "no $msi: run scripts/build-windows.sh" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run inside scripts/with-x-session.sh" >&2; exit 1; }
upgrade_version="$version.99"
title='^Pelmorand v2\.1$'

work="$build/installer-test"
rm -rf "$work"
mkdir -p "$work"
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  wine_prefix_stop
}
# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh"
trap cleanup EXIT
wine_prefix_start "$work"

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# A Windows environment variable's value, as a Unix path.
unix_folder() { winepath -u "$(wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
windows_path() { winepath -w "$1" 2>/dev/null; }
msiexec() { wine msiexec "$@" </dev/null >>"$work/msiexec.log" 2>&1; }

local_appdata=$(unix_folder LOCALAPPDATA)
appdata=$(unix_folder APPDATA)
installed="$local_appdata/Programs/Pelmorand"
settings_folder="$appdata/Pelmorand"
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Pelmorand.lnk"
uninstall_keys=('HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
                'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall')
echo "installing into $installed"

# The installed-programs entries named Pelmorand, one registry key a line. Windows keeps a
# per-user package's entry under HKCU; Wine keeps every package's under HKLM.
entries() {
  local root key
  for root in "${uninstall_keys[@]}"; do
    for key in $(wine reg query "$root" 2>/dev/null | tr -d '\r' | grep -i '\\Uninstall\\{'); do
      wine reg query "$key" /v DisplayName 2>/dev/null | tr -d '\r' |
        grep -q 'DisplayName *REG_SZ *Pelmorand$' && echo "$key"
    done
  done
  return 0
}
entry_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" '$1 == n { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}
# The icon the installer registered for the product (installed programs show it), as a Unix path.
product_icon() {
  local value
  value=$(wine reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { icon = ""; name = "" } $1 == "ProductIcon" { sub(/^ *[^ ]+ +[^ ]+ +/, ""); icon = $0 }
         $1 == "ProductName" && $3 == "Pelmorand" { name = 1 } name && icon { print icon; exit }')
  [ -n "$value" ] && winepath -u "$value" 2>/dev/null
}

# --- Install
check "msiexec /i $(basename "$msi") /qn succeeds" msiexec /i "$(windows_path "$msi")" /qn
for file in pelmorand.exe defaultlinks.txt ger.tut pelmorand-installed.txt; do
  check "installed $file" test -f "$installed/$file"
done
check "the installed program is the built one" cmp -s "$build/pelmorand.exe" "$installed/pelmorand.exe"
check "a Start-menu shortcut" test -f "$shortcut"
# The shortcut names the installed program and carries the icon.
check "the shortcut starts the installed program" \
  grep -qa 'Pelmorand\\pelmorand.exe\|P.e.l.m.o.r.a.n.d.\\.p.e.l.m.o.r.a.n.d...e.x.e' "$shortcut"
mapfile -t found < <(entries)
check "one installed-programs entry" test "${#found[@]}" -eq 1
entry=${found[0]:-none}
product=${entry##*\\}
check "the entry's version is $version" test "$(entry_value "$entry" DisplayVersion)" = "$version.0"
check "the entry's publisher" test "$(entry_value "$entry" Publisher)" = Pelmorand
icon=$(product_icon || true)
check "the entry's icon" test -n "$icon" -a -s "$icon"
check "the entry uninstalls through msiexec" \
  grep -qi "msiexec.*/x$product" <<<"$(entry_value "$entry" UninstallString)"

# --- The installed program: its window, RUN, and the settings in %APPDATA%\Pelmorand
window_id() { xdotool search --name "$title" 2>/dev/null | head -n1; }
window_state() {
  local id
  id=$(window_id)
  [ -n "$id" ] && xprop -id "$id" WM_STATE 2>/dev/null | awk -F': *' '/window state/ {print $2; exit}'
}
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
is_state() { [ "$(window_state)" = "$1" ]; }
(cd "$installed" && exec wine "$installed/pelmorand.exe" >"$work/program.log" 2>&1) &
program_pid=$!
if wait_for 30 is_state Normal; then
  pass "the installed program shows its window"
  sleep 1
  # RUN's middle on the screen: the client area (6255 x 7950 twips) fills the bottom of the
  # window, the menu bar above it; RUN spans 4560..6015 x 7080..7695 twips.
  eval "$(xdotool getwindowgeometry --shell "$(window_id)")"
  scale=$(awk -v w="$WIDTH" 'BEGIN { print w / 6255 }')
  run_x=$(awk -v x="$X" -v s="$scale" 'BEGIN { printf "%d", x + 5287.5 * s }')
  run_y=$(awk -v y="$Y" -v h="$HEIGHT" -v s="$scale" 'BEGIN { printf "%d", y + h - 562.5 * s }')
  xdotool mousemove "$run_x" "$run_y" click 1
  check "RUN starts a run (the window is minimised)" wait_for 15 is_state Iconic
  check "RUN saved surf.ini in %APPDATA%\\Pelmorand" wait_for 10 test -s "$settings_folder/surf.ini"
  check "nothing of the user's beside the installed program" \
    test ! -e "$installed/surf.ini" -a ! -e "$installed/convert.txt"
else
  fail "the installed program shows its window"
fi
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=
wait_for 20 test -z "$(window_id)" || fail "the program's window stays after it ended"
settings_bytes=$(md5sum <"$settings_folder/surf.ini" 2>/dev/null || true)

# --- Upgrade: a rebuilt package of a higher version replaces the installed one
upgrade_msi="$work/pelmorand-$upgrade_version-x64.msi"
bash "$root/scripts/build-msi.sh" "$build" "$upgrade_version" "$upgrade_msi" >/dev/null
check "msiexec /i of version $upgrade_version succeeds" msiexec /i "$(windows_path "$upgrade_msi")" /qn
mapfile -t found < <(entries)
check "one installed-programs entry after the upgrade" test "${#found[@]}" -eq 1
upgraded_entry=${found[0]:-none}
upgraded=${upgraded_entry##*\\}
check "the entry is the new version's" \
  test "$(entry_value "$upgraded_entry" DisplayVersion)" = "$upgrade_version"
check "the upgrade is another product" test "$upgraded" != "$product"
check "the program is still installed" test -f "$installed/pelmorand.exe"
check "the shortcut is still there" test -f "$shortcut"
check "the upgrade left surf.ini as it was" \
  test "$(md5sum <"$settings_folder/surf.ini" 2>/dev/null || true)" = "$settings_bytes"

# --- Uninstall
check "msiexec /x succeeds" msiexec /x "$upgraded" /qn
for file in pelmorand.exe defaultlinks.txt ger.tut pelmorand-installed.txt; do
  check "uninstall removed $file" test ! -e "$installed/$file"
done
check "uninstall removed the program folder" test ! -e "$installed"
check "uninstall removed the shortcut" test ! -e "$shortcut"
mapfile -t found < <(entries)
check "no installed-programs entry is left" test "${#found[@]}" -eq 0
check "%APPDATA%\\Pelmorand\\surf.ini stays" \
  test "$(md5sum <"$settings_folder/surf.ini" 2>/dev/null || true)" = "$settings_bytes"

if ((failures)); then
  echo "$failures check(s) failed; msiexec's output: $work/msiexec.log" >&2
  exit 1
fi
echo "the installer's install, upgrade and uninstall under Wine: all checks passed"
