#!/usr/bin/env bash
# Plays a round in a real X window: real key and mouse events through XTest
# (xdotool), and what the panels show read back from the screen's pixels.
# Usage (inside scripts/with-display): x_window_round.sh COMMAND...   (the command that starts the game)
set -euo pipefail

"$@" &
game_pid=$!
trap 'kill "$game_pid" 2>/dev/null || true' EXIT

fail() {
    echo "FAIL: $*" >&2
    # Named after the run, so that another suite's failure keeps its own.
    local screen=${TMPDIR:-/tmp}/x_window_round-failure-$$.png
    import -window root "$screen" && echo "screen saved in $screen" >&2
    exit 1
}

# The game's window among those the window manager holds, found by the UTF-8
# bytes of its title (_NET_WM_NAME), whatever the locale: in the C locale Qt
# stores the old WM_NAME as a Latin-1 STRING holding those same bytes, which a
# search by name (xdotool's) decodes into other text.
title_bytes=$(printf '%s' 'ズンポコ' | od -An -tx1 | tr -s ' \n' ' ')
game_window() {
    local id bytes
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        bytes=$(xprop -id "$id" -notype -f _NET_WM_NAME 8x _NET_WM_NAME 2>/dev/null |
            sed -n 's/^_NET_WM_NAME = //p' | sed 's/0x//g; s/,//g')
        [ " $bytes " = "$title_bytes" ] && { echo $((id)); return; }
    done
    return 0
}
# Polled rather than waited for: other windows come and go meanwhile (Wine's
# first start in a prefix shows a few).
window=
for _ in $(seq 120); do
    window=$(game_window)
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || fail "no window appeared"
timeout 20 xdotool windowactivate --sync "$window" || fail "the window could not be activated"

# Colour at a point of the window, as RRGGBB. The window manager may still
# be placing the window, so its position is read anew.
colour_at() {
    local X Y
    X=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
    Y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
    import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1 | tr -d '#'
}

# Waits for a point to take a colour.
expect_colour() {
    local x=$1 y=$2 want=$3 what=$4 seconds=${5:-5} got
    local deadline=$((SECONDS + seconds))
    while :; do
        got=$(colour_at "$x" "$y")
        [ "$got" = "$want" ] && { echo "ok: $what"; return; }
        [ $SECONDS -ge $deadline ] && fail "$what: colour $got, expected $want"
        sleep 0.1
    done
}

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# Points in device-independent pixels: the right end of panel n's lower line,
# clear of its text; the Prepare button; the simultaneous-start box.
panel_x() { local column=$((($1 - 1) % 10)); local lefts=(8 88 168 248 328 416 504 584 664 744); echo $((lefts[column] + 60)); }
panel_y() { echo $((72 + ($1 - 1) / 10 * 72 + 48)); }
prepare=(384 332)
simultaneous=(288 64)
running=C0FFFF
finished=FFE0C0

click "${prepare[@]}"
xdotool key b
expect_colour "$(panel_x 2)" "$(panel_y 2)" $running "B's first press starts its clock"
sleep 0.3
xdotool key b
expect_colour "$(panel_x 2)" "$(panel_y 2)" $finished "B's second press stops it"
# Key events arrive in order: once C's press has started its clock, B's is handled.
xdotool key b c
expect_colour "$(panel_x 3)" "$(panel_y 3)" $running "C's press, after B's third"
expect_colour "$(panel_x 2)" "$(panel_y 2)" $finished "a finished player's press changes nothing"
[ "$(colour_at "$(panel_x 1)" "$(panel_y 1)")" != $running ] || fail "A started without a press"

# The simultaneous start: two Prepare clicks, then five one-second ticks.
click "${simultaneous[@]}"
click "${prepare[@]}"
click "${prepare[@]}"
counting_from=$(date +%s%N)
expect_colour "$(panel_x 26)" "$(panel_y 26)" $running "the countdown starts Z's clock with every other" 8
counted_ms=$((($(date +%s%N) - counting_from) / 1000000))
[ $counted_ms -ge 4500 ] || fail "clocks started ${counted_ms} ms into the five-second countdown"
xdotool key z
expect_colour "$(panel_x 26)" "$(panel_y 26)" $finished "one press stops Z's clock"
# A window manager's full-screen request is undone, as a maximise is. (A
# Windows program under Wine has no such state to undo: ROUND_FULL_SCREEN=0.)
if [ "${ROUND_FULL_SCREEN:-1}" = 1 ]; then
    wmctrl -i -r "$window" -b add,fullscreen
    # Seen set (unless undone at once), then seen undone.
    for _ in $(seq 10); do
        xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN && break
        sleep 0.05
    done
    for _ in $(seq 30); do
        xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN || break
        sleep 0.1
    done
    ! xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN || fail "the window stays full screen"
    size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = 831x369 ] || fail "the window is $size after a full-screen request"
    echo "ok: a full-screen request is undone"
fi
echo "end-to-end round passed"
