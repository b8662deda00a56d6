#!/usr/bin/env bash
# The per-user installer as a new Windows user meets it, under wine in a fresh prefix of the
# build folder (wine's menu builder off, so that nothing lands in this machine's own menus):
# the installer made by CPack, installed silently, its files, registry keys and Start menu
# entry checked, nothing written under HKEY_LOCAL_MACHINE and the user's default viewer left
# as it was; the installed velquist-cli.exe makes the example album; the Windows test program
# given runs against the installed programs; the silent uninstall leaves no file and no key of
# ours. velquist.exe shows windows, so it all runs on an X server of its own.
# Usage: installer_test.sh BUILD_DIR SOURCE_DIR VERSION [WINDOWS_TEST_PROGRAM]
set -euo pipefail
if [[ ${VELQUIST_INSTALLER_TEST_INNER:-} != 1 ]]; then
  VELQUIST_INSTALLER_TEST_INNER=1 exec xvfb-run -a -s '-screen 0 1366x768x24' "$0" "$@"
fi
build=$1 source=$2 version=$3 installed_test=${4:-}
work=$build/installer-test
rm -rf "$work"
mkdir -p "$work"

export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d;winebrowser.exe=d'
fail() {
  echo "FAILED: $*" >&2
  wineserver -k 2>/dev/null || true
  exit 1
}
# A registry hive as text, its keys in order, for comparing and searching.
export_hive() {
  wine reg export "$1" "$work/export.reg" /y >/dev/null 2>&1 || fail "reg export $1"
  iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r' >"$2"
}
# Whether the hive text $1 holds, under the key $2, the value line $3 exactly.
has_value() {
  # Through the environment: awk -v would read the keys' backslashes as escapes.
  KEY="[$2]" LINE=$3 awk '
    /^\[/ { inside = ($0 == ENVIRON["KEY"]); next }
    inside && $0 == ENVIRON["LINE"] { found = 1 }
    END { exit !found }' "$1"
}
expect_value() { has_value "$@" || fail "no $3 under $2"; }
keys() { grep '^\[' "$1" | sort; }

echo "== the installer"
"${CPACK:-cpack}" -G NSIS -B "$work/package" --config "$build/CPackConfig.cmake" \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G NSIS"; }
installer=$work/package/velquist-$version-windows-x64-setup.exe
[[ -s $installer ]] || fail "no $installer"

echo "== a fresh prefix"
wine wineboot --init >"$work/wineboot.log" 2>&1
wineserver -w
# The user's own default viewer for .jpg, which the installer must leave as it is.
wine reg add 'HKCU\Software\Classes\.jpg' /ve /d UserViewer.jpg /f >/dev/null 2>&1
export_hive HKLM "$work/hklm-before.txt"
export_hive HKCU "$work/hkcu-before.txt"
user=$(id -un)
user_folder=$WINEPREFIX/drive_c/users/$user
install_dir=$user_folder/AppData/Local/Programs/Velquist
shortcut="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velquist.lnk"
(cd "$WINEPREFIX/drive_c" && find . | sort) >"$work/files-before.txt"

echo "== silent install"
wine "$installer" /S || fail "the installer ended with status $?"
wineserver -w
for file in velquist.exe velquist-cli.exe uninstall.exe README.md readme.txt \
            templates/template.html ini/t.txt; do
  [[ -f $install_dir/$file ]] || fail "not installed: $file"
done
[[ -f $shortcut ]] || fail "no Start menu entry"
strings -a -el "$shortcut" | grep -qi 'Programs\\Velquist\\velquist.exe' ||
  fail "the Start menu entry does not start velquist.exe"

export_hive HKCU "$work/hkcu-installed.txt"
export_hive HKLM "$work/hklm-installed.txt"
exe='\"C:\\users\\'$user'\\AppData\\Local\\Programs\\Velquist\\velquist.exe\"'
clsid='{80F787F8-1320-467B-8955-F94B700A3E2E}'
classes='HKEY_CURRENT_USER\Software\Classes'
for type in .jpg .jpeg .tif .tiff .raw .heic .heif .hif .avif; do
  expect_value "$work/hkcu-installed.txt" "$classes\\$type\\OpenWithProgids" '"Velquist.Photo"=""'
  expect_value "$work/hkcu-installed.txt" "$classes\\Applications\\velquist.exe\\SupportedTypes" \
    "\"$type\"=\"\""
done
expect_value "$work/hkcu-installed.txt" "$classes\\.jpg" '@="UserViewer.jpg"'
for verb in 'Velquist.Photo\shell\open' 'Applications\velquist.exe\shell\open' \
            'Directory\shell\Velquist.MakeAlbum'; do
  expect_value "$work/hkcu-installed.txt" "$classes\\$verb\\command" "@=\"$exe \\\"%1\\\"\""
  expect_value "$work/hkcu-installed.txt" "$classes\\$verb\\DropTarget" "\"CLSID\"=\"$clsid\""
done
expect_value "$work/hkcu-installed.txt" "$classes\\Directory\\shell\\Velquist.MakeAlbum" \
  '@="Make a map album"'
expect_value "$work/hkcu-installed.txt" "$classes\\CLSID\\$clsid\\LocalServer32" "@=\"$exe\""
uninstall_key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquist'
expect_value "$work/hkcu-installed.txt" "$uninstall_key" '"DisplayName"="Velquist"'
expect_value "$work/hkcu-installed.txt" "$uninstall_key" "\"DisplayVersion\"=\"$version\""
expect_value "$work/hkcu-installed.txt" "$uninstall_key" '"Publisher"="The Velquist developers"'
size=$(KEY="[$uninstall_key]" awk '/^\[/ { inside = ($0 == ENVIRON["KEY"]) }
  inside && /^"EstimatedSize"=dword:/ { sub(/.*dword:/, ""); print }' "$work/hkcu-installed.txt")
size=$((16#${size:-0}))
installed_size=$(du -sk "$install_dir" | cut -f1)
((size > 0 && size <= installed_size + 64 && size >= installed_size / 2)) ||
  fail "EstimatedSize $size KB for $installed_size KB installed"
# Wine's device enumeration rewrites some values under HKLM at each start; no key of HKLM is
# added or taken away, and none of its values names the program.
diff <(keys "$work/hklm-before.txt") <(keys "$work/hklm-installed.txt") ||
  fail "keys under HKEY_LOCAL_MACHINE changed"
! grep -qi velquist "$work/hklm-installed.txt" || fail "HKEY_LOCAL_MACHINE names Velquist"

echo "== the installed velquist-cli.exe makes the example album"
mkdir -p "$work/examples"
cp "$source"/examples/*.jpg "$work/examples/"
wine "$install_dir/velquist-cli.exe" --no-open "Z:$work/examples" >"$work/cli.log" 2>&1 ||
  { cat "$work/cli.log"; fail "velquist-cli.exe ended with status $?"; }
grep -q '^The album html file was saved as .*my_album.html' "$work/cli.log" ||
  { cat "$work/cli.log"; fail "velquist-cli.exe said no page"; }
[[ -s $work/examples/my_album.html ]] || fail "no my_album.html beside the examples"

if [[ -n $installed_test ]]; then
  echo "== $(basename "$installed_test") against the installed programs"
  # Windows's HKEY_CLASSES_ROOT shows HKCU\Software\Classes over HKLM\Software\Classes; wine's
  # is HKLM\Software\Classes alone, so its COM finds no class registered per user. The
  # installer's own registration of the DropTarget class is shown to it there while the test
  # runs, copied as the installer wrote it, and taken away before the registry is compared.
  machine_class="HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\$clsid"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s\\LocalServer32]\r\n' "$machine_class"
    KEY="[$classes\\CLSID\\$clsid\\LocalServer32]" awk '
      /^\[/ { inside = ($0 == ENVIRON["KEY"]); next }
      inside && /^@=/ { printf "%s\r\n", $0 }' "$work/hkcu-installed.txt"
  } >"$work/wine-class.reg"
  wine reg import "$work/wine-class.reg" >/dev/null 2>&1 || fail "the class not shown to wine"
  status=0
  VELQUIST_INSTALL_DIR=$(wine winepath -w "$install_dir" 2>/dev/null | tr -d '\r') \
  VELQUIST_SOURCE_DIR=Z:$source wine "$installed_test" || status=$?
  wineserver -w
  wine reg delete "$machine_class" /f >/dev/null 2>&1 || fail "the class shown to wine stays"
  ((status == 0)) || fail "$(basename "$installed_test")"
fi

echo "== silent uninstall"
wine "$install_dir/uninstall.exe" /S || fail "the uninstaller ended with status $?"
# The uninstaller goes on as a copy of itself in the temporary folder.
wineserver -w
export_hive HKCU "$work/hkcu-after.txt"
export_hive HKLM "$work/hklm-after.txt"
diff "$work/hkcu-before.txt" "$work/hkcu-after.txt" || fail "HKEY_CURRENT_USER is not as before"
diff <(keys "$work/hklm-before.txt") <(keys "$work/hklm-after.txt") ||
  fail "keys under HKEY_LOCAL_MACHINE changed"
(cd "$WINEPREFIX/drive_c" && find . | sort) >"$work/files-after.txt"
# Wine's temporary files aside, the drive is as it was.
diff <(grep -v '/Temp/' "$work/files-before.txt") <(grep -v '/Temp/' "$work/files-after.txt") ||
  fail "files left behind"
echo "installed and uninstalled: no file and no key left"
