#!/usr/bin/env bash
# Makes the Debian package of a build folder and checks it as a user's machine would meet it:
# its name, contents and dependencies; the manual pages, the desktop entry and the AppStream
# file as installed; velquist-cli run from a scratch root on the example photos; lintian.
# Usage: scripts/check-package.sh BUILD_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2
source=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb="$work/out/velquist_${version}_amd64.deb"
[[ -f $deb ]] || { ls "$work/out"; fail "no $(basename "$deb")"; }
echo "made $(basename "$deb")"

# Contents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/lib/velquist/velquist /usr/lib/velquist/velquist-cli /usr/bin/velquist \
    /usr/bin/velquist-cli /usr/lib/velquist/templates/template.html /usr/lib/velquist/ini/t.txt \
    /usr/lib/velquist/readme.txt /usr/share/applications/velquist.desktop \
    /usr/share/metainfo/io.github.velquist.Velquist.metainfo.xml \
    /usr/share/man/man1/velquist.1.gz /usr/share/man/man1/velquist-cli.1.gz \
    /usr/share/doc/velquist/copyright /usr/share/doc/velquist/changelog.gz; do
  grep -qxF "$path" "$work/contents" || fail "$path is not in the package"
done
for size in 32 48 64 128 256; do
  grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/velquist.png" "$work/contents" ||
    fail "no ${size}x${size} icon"
done

# Dependencies: the Qt libraries the programs link, and xdg-open for the finished page.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 xdg-utils; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "Depends lacks $package"
done

dpkg-deb -x "$deb" "$work/root"
root="$work/root"

# The manual pages show without a complaint from man.
for page in velquist velquist-cli; do
  man -l --warnings "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.err"
  [[ ! -s "$work/$page.err" ]] || { cat "$work/$page.err"; fail "man -l $page.1.gz warns"; }
  grep -q "SYNOPSIS" "$work/$page.txt" || fail "man -l $page.1.gz shows no synopsis"
done

desktop-file-validate "$root/usr/share/applications/velquist.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.velquist.Velquist.metainfo.xml"

# The installed velquist-cli finds its template beside itself and makes the example album.
cp -r "$source/examples" "$work/photos"
rm -f "$work/photos/my_album.html"
"$root/usr/bin/velquist-cli" --no-open "$work/photos" >"$work/cli.log" ||
  { cat "$work/cli.log"; fail "the installed velquist-cli"; }
grep -q "^Total added [1-9][0-9]* photos in this album\.$" "$work/cli.log" ||
  { cat "$work/cli.log"; fail "no photo added"; }
[[ -s "$work/photos/my_album.html" ]] || fail "no album page"
"$root/usr/bin/velquist-cli" --version | grep -qxF "velquist-cli $version" ||
  fail "velquist-cli --version"

# No error from lintian; its warnings are shown.
lintian --fail-on error --no-tag-display-limit "$deb" | tee "$work/lintian.log" ||
  fail "lintian reports an error"
echo "package ok"
