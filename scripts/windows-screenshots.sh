#!/usr/bin/env bash
# Screenshots of the Windows program's main window under Wine, at 96 and 168 dpi, in the normal
# colours and in high contrast (white on black, set in Wine's registry as Windows' "High Contrast
# Black" sets it): OUT_DIR/win32-<dpi>dpi-<normal|high-contrast>.png. A Wine prefix of its own.
# Run inside an X session after scripts/build-windows.sh:
#   scripts/with-x-session.sh bash scripts/windows-screenshots.sh [BUILD_DIR [OUT_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
out=${2:-$root/build-windows/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run inside scripts/with-x-session.sh" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorand-shots.XXXXXX")
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  wine_prefix_stop
  rm -rf "$work"
}
# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh"
trap cleanup EXIT
wine_prefix_start "$work"

# Windows' "High Contrast Black": white text on black, yellow and green for what stands out.
high_contrast=(Background='0 0 0' Window='0 0 0' WindowText='255 255 255' ButtonFace='0 0 0'
  ButtonText='255 255 255' ButtonShadow='128 128 128' ButtonHilight='255 255 255'
  ButtonLight='255 255 255' ButtonDkShadow='128 128 128' GrayText='63 242 63' Menu='0 0 0'
  MenuBar='0 0 0' MenuText='255 255 255' MenuHilight='26 235 255' Hilight='26 235 255'
  HilightText='0 0 0' InfoWindow='0 0 0' InfoText='255 255 255' WindowFrame='255 255 255'
  ActiveTitle='0 0 0' TitleText='255 255 255' InactiveTitle='0 0 0' InactiveTitleText='63 242 63'
  ActiveBorder='0 0 0' InactiveBorder='0 0 0' AppWorkSpace='0 0 0' Scrollbar='0 0 0')
reg() { wine reg "$@" </dev/null >/dev/null 2>&1; }
reg export 'HKCU\Control Panel\Colors' "$(winepath -w "$work/colours.reg")" /y

folder="$work/program"
mkdir -p "$folder"
cp "$build/pelmorand.exe" "$build/defaultlinks.txt" "$build/ger.tut" "$folder/"
title='^Pelmorand v'
window_id() { xdotool search --name "$title" 2>/dev/null | head -n1; }
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
window_up() { [ -n "$(window_id)" ] && xwininfo -id "$(window_id)" | grep -q 'IsViewable'; }

for dpi in 96 168; do
  for scheme in normal high-contrast; do
    reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
    reg delete 'HKCU\Control Panel\Colors' /f
    reg import "$(winepath -w "$work/colours.reg")"
    if [ "$scheme" = high-contrast ]; then
      for pair in "${high_contrast[@]}"; do
        reg add 'HKCU\Control Panel\Colors' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f
      done
    fi
    (cd "$folder" && exec wine "$folder/pelmorand.exe" >"$work/program.log" 2>&1) &
    program_pid=$!
    wait_for 30 window_up || { echo "no window at $dpi dpi, $scheme" >&2; exit 1; }
    sleep 2  # the window centres itself and paints
    # The frame openbox puts around the window is the window's parent: take that.
    frame=$(xwininfo -children -id "$(window_id)" | awk '/Parent window id/ {print $4}')
    import -window "$frame" "$out/win32-${dpi}dpi-$scheme.png"
    echo "$out/win32-${dpi}dpi-$scheme.png"
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
    wait_for 20 test -z "$(window_id)"
  done
done
