#!/usr/bin/env bash
# A window that another program resizes while no window manager runs (none to
# refuse it, as the window's fixed size asks) takes back its own size.
# Usage: x_window_resized.sh COMMAND...   (the command that starts the game)
set -euo pipefail

for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "x_window_resized: $tool is missing; run scripts/setup" >&2; exit 2; }
done

workdir=$(mktemp -d)
cleanup() {
    [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A bare server: -displayfd reports the display it chose into a file that
# exists before the server starts, so that reading it never races the server.
: >"$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 200); do
    display=$(tr -d '[:space:]' <"$workdir/display")
    [ -n "$display" ] && break
    sleep 0.05
done
[ -n "$display" ] || { cat "$workdir/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

"$@" &
game_pid=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^ズンポコ$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"

size() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
for _ in $(seq 50); do
    [ "$(size)" = 831x369 ] && break
    sleep 0.1
done
[ "$(size)" = 831x369 ] || fail "the window opened at $(size)"

for wanted in "1000 500" "400 200"; do
    # shellcheck disable=SC2086 # a width and a height
    xdotool windowsize "$window" $wanted
    for _ in $(seq 50); do
        [ "$(size)" = 831x369 ] && break
        sleep 0.1
    done
    [ "$(size)" = 831x369 ] || fail "resized to ${wanted/ /x}, the window stays at $(size)"
    echo "ok: a resize to ${wanted/ /x} is undone"
done
