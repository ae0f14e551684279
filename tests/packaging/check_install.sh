#!/usr/bin/env bash
# Installs the game into a scratch root, or builds its .deb and unpacks that,
# and checks that the desktop entry, the AppStream metadata, the icons and the
# program are where they belong and that the entry and metadata are valid.
# Usage: check_install.sh BUILD_DIR install|deb
set -euo pipefail
build=$(realpath "$1")
mode=$2
id=io.github.zunpoko.Zunpoko
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

case "$mode" in
install)
    DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
    ;;
deb)
    (cd "$root" && cpack --config "$build/CPackConfig.cmake" -B "$root/out" >/dev/null)
    deb=$(find "$root/out" -maxdepth 1 -name '*.deb' | head -n 1)
    [ -n "$deb" ] || fail "cpack made no .deb"
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libqt6widgets6 qt6-qpa-plugins fonts-ipafont-gothic; do
        grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
    done
    dpkg -x "$deb" "$root/unpacked"
    root=$root/unpacked
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

share=$root/usr/share
desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
[ -x "$root/usr/bin/zunpoko" ] || fail "no program in /usr/bin"
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no AppStream metadata"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "the AppStream metadata is not valid"

grep -qx "Exec=zunpoko" "$desktop" || fail "the entry does not start the program"
grep -qx "Icon=$id" "$desktop" || fail "the entry names another icon"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metadata names another entry"
for size in 16 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$icon" ] || fail "no ${size}px icon"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}px icon has another size"
done
[ -f "$share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
echo "$mode: files in place and valid"
