#!/usr/bin/env bash
# Installs the game into a scratch root, or builds its .deb, checks it with
# lintian and unpacks it, and checks that the desktop entry, the AppStream
# metadata, the icons, the manual page and the program are where they belong
# and that the entry and metadata are valid. In uninstall mode: installs into
# a scratch prefix, whose desktop entry names the program by its path,
# installs and packages elsewhere meanwhile, then removes what the install
# listed and checks that nothing of it is left, not even an empty directory.
# Usage: check_install.sh BUILD_DIR install|deb|uninstall
set -euo pipefail
build=$(realpath "$1")
mode=$2
id=io.github.zunpoko.Zunpoko
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

program=usr/bin/zunpoko
case "$mode" in
install)
    DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
    [ -f "$root/usr/share/man/man6/zunpoko.6" ] || fail "no manual page"
    ;;
uninstall)
    # A prefix with a space in its path, and one directory of it already there.
    prefix="$root/a prefix"
    mkdir -p "$prefix/share/applications"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    manifest=$prefix/share/zunpoko/installed-files
    [ -f "$manifest" ] || fail "the install kept no list of its files"
    # The prefix's program need not be on PATH: the entry names it in full,
    # and a menu built on GLib, which drops an entry whose program it cannot
    # find, shows it.
    desktop=$prefix/share/applications/$id.desktop
    desktop-file-validate "$desktop" || fail "the prefix's desktop entry is not valid"
    program=$(env PATH=/usr/bin:/bin /usr/bin/python3 - "$desktop" <<'PY'
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
try:
    entry = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
except TypeError:  # no entry: GLib found no program
    sys.exit()
if entry.should_show():
    print(GLib.shell_parse_argv(entry.get_commandline())[1][0])
PY
    )
    [ "$program" = "$prefix/bin/zunpoko" ] || fail "GLib's menu finds no program for: $(grep ^Exec= "$desktop")"
    [ -x "$program" ] || fail "no program where the entry says"
    touch "$prefix/share/a-file-of-the-users"
    # Installed again over itself, and elsewhere and packaged meanwhile: the
    # list still holds all that the first install made.
    cmake --install "$build" --prefix "$prefix" >/dev/null
    cmake --install "$build" --prefix "$root/elsewhere" >/dev/null
    (cd "$root" && cpack --config "$build/CPackConfig.cmake" -B "$root/out" >/dev/null)
    # The README's uninstall command.
    xargs -d '\n' rm -df -- < "$manifest"
    left=$(cd "$prefix" && find . -mindepth 1 ! -path ./share ! -path ./share/applications ! -path ./share/a-file-of-the-users)
    [ -z "$left" ] || fail "left behind: $left"
    [ -f "$prefix/share/a-file-of-the-users" ] || fail "removed a file it had not installed"
    [ -d "$prefix/share/applications" ] || fail "removed a directory that was there before"
    [ -x "$root/elsewhere/bin/zunpoko" ] || fail "removed the other install's files"
    echo "uninstall: removed exactly what was installed, and the directories it made"
    exit 0
    ;;
deb)
    (cd "$root" && cpack --config "$build/CPackConfig.cmake" -B "$root/out" >/dev/null)
    deb=$(find "$root/out" -maxdepth 1 -name '*.deb' | head -n 1)
    [ -n "$deb" ] || fail "cpack made no .deb"
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libqt6widgets6 qt6-qpa-plugins fonts-ipafont-gothic; do
        grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
    done
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian finds fault with the package"
    [ -f "$root/out/zunpoko.debug" ] || fail "no debug symbols beside the package"
    dpkg -x "$deb" "$root/unpacked"
    root=$root/unpacked
    program=usr/games/zunpoko
    file "$root/$program" | grep -q ', stripped' || fail "the packaged program is not stripped"
    [ -f "$root/usr/share/man/man6/zunpoko.6.gz" ] || fail "no compressed manual page"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

share=$root/usr/share
desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
[ -x "$root/$program" ] || fail "no program in /$program"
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
