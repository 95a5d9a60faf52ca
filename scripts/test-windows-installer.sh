#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of its own: installs
# pelmorand-<version>-x64.msi quietly (msiexec /i … /qn), checks the installed files, the
# Start-menu shortcut and the entry under installed programs; starts the installed program,
# clicks RUN and sees the settings saved in %APPDATA%\Pelmorand; installs another build of the
# same version over it, then a build of a higher version (one entry left each time, the new
# build's); uninstalls it (msiexec /x) and checks that everything it installed is gone, the start
# at login's Run value with it, and %APPDATA%\Pelmorand stays. Before that, the packages' tables:
# every build its own product code, each replacing an installed build of its own version (Windows
# refuses a second package of one product code with error 1638, which Wine does not).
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
[[ "$version" =~ ^[0-9]+\.[0-9]+$ ]] && msi_version="$version.0" || msi_version=$version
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

# --- The packages' tables
# A column of a table of a package, by the column's name, one row a line.
msi_column() {  # msi_column MSI TABLE COLUMN
  msiinfo export "$1" "$2" | tr -d '\r' |
    awk -F'\t' -v c="$3" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == c) n = i; next } NR > 3 { print $n }'
}
product_code() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }
# Whether version $1 lies below version $2, part by part.
version_below() {
  local IFS=.
  local -a a=($1) b=($2)
  local i
  for i in 0 1 2; do
    ((${a[i]:-0} < ${b[i]:-0})) && return 0
    ((${a[i]:-0} > ${b[i]:-0})) && return 1
  done
  return 1
}
# Whether the package replaces an installed build of version $2: a row of its Upgrade table that
# is not only for detection (attribute 2) takes that version in (up to a higher maximum, or up to
# it with the maximum included, attribute 0x200).
replaces_version() {  # replaces_version MSI VERSION
  local min max attributes
  while IFS='|' read -r min max attributes; do
    ((attributes & 2)) && continue
    [ -z "$min" ] || ! version_below "$2" "$min" || continue
    if [ -z "$max" ] || version_below "$2" "$max" || { [ "$max" = "$2" ] && ((attributes & 0x200)); }; then
      return 0
    fi
  done < <(paste -d'|' <(msi_column "$1" Upgrade VersionMin) <(msi_column "$1" Upgrade VersionMax) \
                 <(msi_column "$1" Upgrade Attributes))
  return 1
}
rebuilt_msi="$work/pelmorand-$version-rebuilt-x64.msi"
bash "$root/scripts/build-msi.sh" "$build" "$version" "$rebuilt_msi" >/dev/null
check "two builds of $version are two products" \
  test -n "$(product_code "$msi")" -a "$(product_code "$msi")" != "$(product_code "$rebuilt_msi")"
check "a build replaces an installed build of its own version" replaces_version "$rebuilt_msi" "$msi_version"
check "a build replaces an installed build of a lower version" replaces_version "$rebuilt_msi" 1.0.0
check "a build never replaces a higher version" eval '! replaces_version "$rebuilt_msi" 99.0.0'
check "uninstalling removes the start at login's Run value" \
  grep -q 'delete HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Pelmorand' \
  <(msi_column "$msi" CustomAction Target)
# Only at an uninstall of its own, not at an upgrade's removal of the old build, and only when it
# names the installed program (not a copy elsewhere that set it).
check "the Run value stays at an upgrade and when it names another program" \
  test "$(msiinfo export "$msi" InstallExecuteSequence | tr -d '\r' |
          awk -F'\t' '$1 == "ForgetLoginStart" { print $2 }')" = \
       'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE AND LOGIN_START_COMMAND ~>< INSTALLFOLDER'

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

# --- Another build of the same version replaces the installed one
check "msiexec /i of another build of $version succeeds" msiexec /i "$(windows_path "$rebuilt_msi")" /qn
mapfile -t found < <(entries)
check "one installed-programs entry after the rebuild" test "${#found[@]}" -eq 1
rebuilt_entry=${found[0]:-none}
check "the entry is the rebuild's" test "${rebuilt_entry##*\\}" = "$(product_code "$rebuilt_msi")"
check "the program is still installed after the rebuild" test -f "$installed/pelmorand.exe"

# The start at login, as the program sets it: a Run value naming the installed program, and Task
# Manager's switch for it.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
approved_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
run_value() { wine reg query "$1" /v Pelmorand 2>/dev/null | tr -d '\r' | grep -q 'Pelmorand *REG_'; }
wine reg add "$run_key" /v Pelmorand /t REG_SZ /f \
  /d "\"$(windows_path "$installed/pelmorand.exe")\"" </dev/null >/dev/null 2>&1
wine reg add "$approved_key" /v Pelmorand /t REG_BINARY /f /d 020000000000000000000000 \
  </dev/null >/dev/null 2>&1
check "the start at login is set" run_value "$run_key"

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
# Windows removes the old build with UPGRADINGPRODUCTCODE set, which the removal's condition
# asks for (checked on the table above); under Wine the value was gone after the upgrade (its
# removal of the old build does not seem to set it). Set again for the uninstall.
run_value "$run_key" || echo "note: the Run value was gone after Wine's upgrade"
wine reg add "$run_key" /v Pelmorand /t REG_SZ /f \
  /d "\"$(windows_path "$installed/pelmorand.exe")\"" </dev/null >/dev/null 2>&1
wine reg add "$approved_key" /v Pelmorand /t REG_BINARY /f /d 020000000000000000000000 \
  </dev/null >/dev/null 2>&1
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
check "uninstall removed the start at login's Run value" eval '! run_value "$run_key"'
check "uninstall removed Task Manager's switch for it" eval '! run_value "$approved_key"'
mapfile -t found < <(entries)
check "no installed-programs entry is left" test "${#found[@]}" -eq 0
check "%APPDATA%\\Pelmorand\\surf.ini stays" \
  test "$(md5sum <"$settings_folder/surf.ini" 2>/dev/null || true)" = "$settings_bytes"

if ((failures)); then
  echo "$failures check(s) failed; msiexec's output: $work/msiexec.log" >&2
  exit 1
fi
echo "the installer's install, upgrade and uninstall under Wine: all checks passed"
