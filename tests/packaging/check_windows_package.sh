#!/usr/bin/env bash
# Builds the Windows installer and zip with CPack into BUILD_DIR/package and
# tests them in a fresh Wine prefix: the executable's version resource; a
# silent install, with its Start-menu entry and its entry among the installed
# programs; the installed game started and a round played in a Wine window;
# a silent uninstall that leaves nothing behind; and a round played from the
# unpacked zip. Nothing but the installed files is on the program's path.
# Given a stand-in for netsh (Wine's own keeps no firewall rules), also the
# firewall rule for phones: the commands the installer and the uninstaller
# run, in their order.
# Usage: check_windows_package.sh BUILD_DIR [NETSH_RECORDER.exe]
set -euo pipefail
build=$(realpath "$1")
netsh_recorder=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
limited() { timeout --kill-after=10 "$@"; }

rm -rf "$build/package"
(cd "$build" && cpack -B "$build/package" >/dev/null)
version=$(sed -n 's/^CPACK_PACKAGE_VERSION:.*=//p;s/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" | head -n 1)
setup=$build/package/zunpoko-$version-setup.exe
zip=$build/package/zunpoko-$version-windows-x64.zip
[ -f "$setup" ] || fail "no installer $setup"
[ -f "$zip" ] || fail "no zip $zip"
file "$setup" | grep -q 'PE32+ executable.*x86-64' || fail "the installer is not a 64-bit program: $(file -b "$setup")"
echo "ok: $(basename "$setup") and $(basename "$zip") built"

# The version resource, as Windows' file properties show it.
python3 - "$build/app/zunpoko.exe" "$version" <<'PY' || fail "the executable's version resource is wrong"
import sys
data = open(sys.argv[1], 'rb').read()
def value(key):
    marker = (key + '\0').encode('utf-16-le')
    at = data.find(marker)
    if at < 0:
        return None
    at += len(marker)
    at += (-at) % 4  # values are aligned to 32 bits
    end = at
    while data[end:end + 2] != b'\0\0':
        end += 2
    return data[at:end].decode('utf-16-le')
want = {'ProductName': 'ズンポコ', 'FileDescription': 'ズンポコ', 'ProductVersion': sys.argv[2], 'FileVersion': sys.argv[2]}
for key, expected in want.items():
    got = value(key)
    print(f'{key}: {got}')
    if got != expected:
        sys.exit(1)
PY

limited 120 wineboot -i >/dev/null 2>&1
wineserver -w
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/Zunpoko
netsh_log=$work/netsh.log
if [ -n "$netsh_recorder" ]; then
    # Wine runs its own netsh in place of a file in system32 unless told otherwise.
    cp "$netsh_recorder" "$drive_c/windows/system32/netsh.exe"
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;netsh.exe=n"
    export ZUNPOKO_NETSH_LOG='Z:'"${netsh_log//\//\\}"
    : >"$netsh_log"
fi
# What netsh was asked since the last look, one call a line, its arguments tab-separated.
netsh_calls() { cat "$netsh_log"; : >"$netsh_log"; }
firewall='advfirewall	firewall'
rule='name=ズンポコ	dir=in'
program='program=C:\\Program Files\\Zunpoko\\zunpoko.exe'
limited 120 wine "$setup" /S
wineserver -w
[ -x "$installed/zunpoko.exe" ] || fail "the installer put no zunpoko.exe in Program Files"
for file in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Multimedia.dll Qt6Network.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
            libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll Uninstall.exe; do
    [ -f "$installed/$file" ] || fail "not installed: $file"
done
for binary in "$installed"/*.dll "$installed"/*/*.dll "$installed/zunpoko.exe"; do
    ! x86_64-w64-mingw32-objdump -h "$binary" | grep -q '\.debug_' || fail "not stripped: $binary"
done
menu=$(find "$drive_c/ProgramData/Microsoft/Windows/Start Menu" "$drive_c/users" -name 'ズンポコ.lnk' 2>/dev/null | head -n 1)
[ -n "$menu" ] || fail "no Start-menu entry"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zunpoko'
# reg's own output goes through the console's code page; its export file is UTF-16.
limited 60 wine reg export "$key" 'Z:\'"${work//\//\\}"'\entry.reg' /y >/dev/null 2>&1 || fail "not among the installed programs"
entry=$(iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r')
grep -qx '"DisplayName"="ズンポコ"' <<<"$entry" || fail "listed under another name: $(grep DisplayName <<<"$entry")"
grep -q '^"UninstallString"=".*Uninstall.exe' <<<"$entry" || fail "no uninstaller registered"
echo "ok: silent install, with its Start-menu entry and its uninstaller registered"
if [ -n "$netsh_recorder" ]; then
    want=$(printf "$firewall\tdelete\trule\t$rule\n$firewall\tadd\trule\t$rule\taction=allow\t$program\tprotocol=TCP\tprofile=private\tenable=yes")
    got=$(netsh_calls)
    [ "$got" = "$want" ] || fail "the installer's firewall commands:"$'\n'"$got"$'\n'"wanted:"$'\n'"$want"
    echo "ok: the installer replaced the firewall rule that lets the game accept connections on private networks"
fi

# A Wine session started without a display stays without one: each run with a
# display starts a session of its own once the last one has ended.
play() {
    wineserver -w
    WITH_DISPLAY_SCREEN=1280x800x24 "$root/scripts/with-display" env -u QT_QPA_PLATFORM ROUND_FULL_SCREEN=0 \
        "$root/tests/e2e/x_window_round.sh" timeout --kill-after=10 120 wine "$1"
}
play "$installed/zunpoko.exe" || fail "the installed game did not play a round"
echo "ok: the installed game played a round"

installed_files=$(cd "$installed" && find . -type f ! -name Uninstall.exe | sort)
limited 120 wine "$installed/Uninstall.exe" /S
wineserver -w
# The uninstaller runs a copy of itself and returns at once: wait for it.
for _ in $(seq 60); do [ -e "$installed" ] || break; sleep 0.5; done
[ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
menu=$(find "$drive_c/ProgramData/Microsoft/Windows/Start Menu" "$drive_c/users" -name 'ズンポコ*' 2>/dev/null | head -n 1)
[ -z "$menu" ] || fail "the Start-menu entry is left: $menu"
! limited 60 wine reg query "$key" >/dev/null 2>&1 || fail "still among the installed programs"
echo "ok: silent uninstall left nothing behind"
if [ -n "$netsh_recorder" ]; then
    want=$(printf "$firewall\tdelete\trule\t$rule\t$program")
    got=$(netsh_calls)
    [ "$got" = "$want" ] || fail "the uninstaller's firewall commands:"$'\n'"$got"$'\n'"wanted:"$'\n'"$want"
    echo "ok: the uninstaller removed the firewall rule"
fi

unzip -q "$zip" -d "$work/zip"
folder=$work/zip/zunpoko-$version-windows-x64
[ "$(cd "$folder" && find . -type f | sort)" = "$installed_files" ] || fail "the zip holds other files than the installer installs"
play "$folder/zunpoko.exe" || fail "the game from the zip did not play a round"
echo "ok: the game from the zip played a round"
echo "windows packages: installer and zip tested"
