#!/usr/bin/env bash
# Takes the README's picture of the Windows installer: its pages one after the other (welcome,
# folder, finish; the progress page is gone in a moment), the installer of a Windows build
# made by CPack and run under wine in a prefix of its own, on a wine desktop of its own so that
# wine draws the title bar and borders as Windows would. A small Windows program presses the
# page's Next button.
# Writes docs/installer-windows.png (or the file given). Needs wine, xvfb-run, xwininfo,
# ImageMagick, makensis and the mingw-w64 compiler.
# Usage: scripts/installer-screenshot.sh [BUILD_DIR [OUTPUT]]   (default: build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/windows}")
output=$(realpath -m "${2:-docs/installer-windows.png}")
[[ -f $build/CPackConfig.cmake ]] || { echo "no $build: configure the windows preset" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G NSIS -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log"
installer=$(ls "$work"/package/velquist-*-windows-x64-setup.exe)
cat >"$work/next.c" <<'PROGRAM'
#include <windows.h>
#include <wchar.h>
/* next.exe: presses the default button (Next, Install, Finish) of the installer's page on
   screen, whose caption begins with "Velquist Setup" and goes on with the page's name. */
static BOOL CALLBACK Press(HWND window, LPARAM pressed) {
  wchar_t caption[128] = L"";
  wchar_t name[16] = L"";
  GetClassNameW(window, name, 16);
  GetWindowTextW(window, caption, 128);
  if (wcscmp(name, L"#32770") != 0 || wcsncmp(caption, L"Velquist Setup", 14) != 0) return TRUE;
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(window, IDOK));
  *(BOOL *)pressed = TRUE;
  return FALSE;
}
int wmain(void) {
  BOOL pressed = FALSE;
  EnumWindows(Press, (LPARAM)&pressed);
  return pressed ? 0 : 1;
}
PROGRAM
x86_64-w64-mingw32-gcc -municode -O2 -o "$work/next.exe" "$work/next.c" -luser32

cat >"$work/pages.sh" <<'SCRIPT'
set -euo pipefail
work=$1 installer=$2
export WINEDEBUG=-all WINEPREFIX=$work/prefix
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d;winebrowser.exe=d'
wine wineboot --init >/dev/null 2>&1
wineserver -w
wine explorer /desktop=Setup,640x440 "$installer" &
shot() {
  sleep 2
  local id
  id=$(xwininfo -root -tree | awk '/"Setup - Wine desktop"/ {print $1; exit}')
  [[ -n $id ]] || { echo "no wine desktop window" >&2; wineserver -k; exit 1; }
  import -window "$id" "$work/page-$1.png"
}
# On the wine desktop of the installer, where its window is found.
next() { wine explorer /desktop=Setup,640x440 "$work/next.exe" >/dev/null 2>&1; }
for _ in $(seq 150); do
  xwininfo -root -tree | grep -q '"Setup - Wine desktop"' && break
  sleep 0.2
done
shot 1; next
shot 2; next
# The progress page moves on to the finish page by itself, in a moment.
sleep 4; shot 3
wineserver -k
SCRIPT
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/pages.sh" "$work" "$installer"
montage "$work"/page-{1,2,3}.png -tile 3x1 -geometry +8+8 -background white "$output"
echo "Wrote $output"
