#!/usr/bin/env bash
# Rounds with the room's screen full screen on a second X screen (run inside
# scripts/with-display with WITH_DISPLAY_SECOND_SCREEN), or, with one screen,
# as a window beside the game's: it opens from the window's menu, never takes
# the keyboard from the players, however it is clicked or moved, and follows
# each step of the rounds, read back from the screens' pixels.
# Usage: x_room_screen.sh COMMAND...   (the command that starts the game)
set -euo pipefail

"$@" &
game_pid=$!
trap 'kill "$game_pid" 2>/dev/null || true' EXIT

second="$DISPLAY"
[ -n "${WITH_DISPLAY_SECOND_SCREEN:-}" ] && second="$DISPLAY.1"
fail() {
    echo "FAIL: $*" >&2
    local saved="${TMPDIR:-/tmp}/x_room_screen-failure"
    import -window root "$saved-0.png" && import -display "$second" -window root "$saved-1.png" &&
        echo "screens saved in $saved-0.png and $saved-1.png" >&2
    exit 1
}

# A top-level window of a screen by the UTF-8 bytes of its title, whatever the locale.
bytes_of() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' ' '; }
window_titled() {
    local display=$1 id bytes title
    for id in $(xprop -display "$display" -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        bytes=$(xprop -display "$display" -id "$id" -notype -f _NET_WM_NAME 8x _NET_WM_NAME 2>/dev/null |
            sed -n 's/^_NET_WM_NAME = //p' | sed 's/0x//g; s/,//g')
        for title in "${@:2}"; do
            [ " $bytes " = "$title" ] && { echo $((id)); return; }
        done
    done
    return 0
}
game_title=$(bytes_of 'ズンポコ')
# Qt adds the program's name to the title, on Windows after a hyphen.
screen_titles=("$(bytes_of '部屋の画面 — ズンポコ')" "$(bytes_of '部屋の画面 - ズンポコ')")

window=
for _ in $(seq 120); do
    window=$(window_titled "$DISPLAY" "$game_title")
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || fail "no window appeared"
timeout 20 xdotool windowactivate --sync "$window" || fail "the window could not be activated"

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
prepare=(384 332)
results=(557 352)
simultaneous=(288 64)
# A point of the window outside its controls, where its menu opens.
menu_at=(700 20)
# The menu's entries from the top: phone play's, then the room's screen's.
open_entry=2
screens_entry=3

# Picks an entry of the window's menu with the keyboard, as a host might.
menu() {
    xdotool mousemove --window "$window" "${menu_at[@]}" click 3
    sleep 0.5
    local keys=()
    for _ in $(seq "$1"); do keys+=(Down); done
    xdotool key "${keys[@]}"
    # A submenu opens after its key, then takes its own.
    for key in "${@:2}"; do
        xdotool key "$key"
        sleep 0.5
    done
    xdotool key Return
}

# The keyboard stays with the game's window.
expect_focus_kept() {
    local active focus
    active=$(xdotool getactivewindow)
    [ "$active" = "$window" ] || fail "$1: window $active became active, not the game's $window"
    focus=$(xdotool getwindowfocus)
    [ "$focus" = "$window" ] || fail "$1: the keyboard went to window $focus, not the game's $window"
    echo "ok: the keyboard stays with the game's window $1"
}

# Whether a screen shows a colour (RRGGBB) anywhere.
# On one screen, only the room's screen's window is looked at.
shows() {
    local histogram target=root
    [ "$1" = "$second" ] && [ "$second" = "$DISPLAY" ] && target=$room
    histogram=$(import -display "$1" -window "$target" -depth 8 -format %c histogram:info:- 2>/dev/null)
    grep -qi "#$2" <<<"$histogram"
}
expect_shown() {
    local display=$1 colour=$2 what=$3 seconds=${4:-5}
    local deadline=$((SECONDS + seconds))
    until shows "$display" "$colour"; do
        [ $SECONDS -ge $deadline ] && fail "$what: no $colour on the screen"
        sleep 0.2
    done
    echo "ok: $what"
}
expect_gone() {
    local display=$1 colour=$2 what=$3 seconds=${4:-5}
    local deadline=$((SECONDS + seconds))
    while shows "$display" "$colour"; do
        [ $SECONDS -ge $deadline ] && fail "$what: $colour still on the screen"
        sleep 0.2
    done
    echo "ok: $what"
}
running=C0FFFF
finished=FFE0C0
gold=FFD54A

room=
# Nothing on the second screen until the host opens the room's screen there.
[ -z "$(window_titled "$second" "${screen_titles[@]}")" ] || fail "the room's screen opened by itself"
menu $open_entry
room=
for _ in $(seq 40); do
    room=$(window_titled "$second" "${screen_titles[@]}")
    [ -n "$room" ] && break
    sleep 0.25
done
[ -n "$room" ] || fail "the room's screen did not open"
if [ -n "${WITH_DISPLAY_SECOND_SCREEN:-}" ]; then
    for _ in $(seq 20); do
        xprop -display "$second" -id "$room" _NET_WM_STATE | grep -q FULLSCREEN && break
        sleep 0.1
    done
    xprop -display "$second" -id "$room" _NET_WM_STATE | grep -q FULLSCREEN || fail "the room's screen is not full screen"
    size=$(xwininfo -display "$second" -id "$room" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = "${WITH_DISPLAY_SECOND_SCREEN%x*}" ] || fail "the room's screen is $size"
    echo "ok: the room's screen opens full screen on the second screen"
else
    echo "ok: the room's screen opens beside the game's window"
fi
expect_focus_kept "when the room's screen opens"

click "${prepare[@]}"
xdotool key b
expect_shown "$second" $running "B's press shows B's panel running on the room's screen"
# A click on the room's screen, as a host tidying the desk might make.
if [ "$second" = "$DISPLAY" ]; then
    xdotool mousemove --window "$room" 20 20 click 1
else
    xdotool mousemove --screen 1 200 200 click 1
fi
sleep 0.5
expect_focus_kept "after a click on the room's screen"
xdotool key b
expect_shown "$second" $finished "B's stop shows on the room's screen"
expect_gone "$second" $running "no clock runs on the room's screen"

click "${results[@]}"
expect_shown "$second" $gold "the results are revealed up to first place" 10

# The common start: the countdown, then every clock at once.
click "${simultaneous[@]}"
click "${prepare[@]}"
click "${prepare[@]}"
expect_gone "$second" $gold "the countdown replaces the results"
expect_gone "$second" $finished "the countdown fills the room's screen"
expect_shown "$second" $running "the common start shows B's clock running" 12
xdotool key z
expect_shown "$second" $finished "Z's stop brings Z's panel to the room's screen"

if [ "$second" = "$DISPLAY" ]; then
    echo "room's screen round passed"
    exit 0
fi

# Moved to the game's own screen from the menu, as a window, beside the
# game's window (moved to a corner, leaving room beside it).
xdotool windowmove --sync "$window" 0 0 || true
sleep 0.5
menu $screens_entry Right
for _ in $(seq 40); do
    [ -n "$(window_titled "$DISPLAY" "${screen_titles[@]}")" ] && break
    sleep 0.25
done
[ -n "$(window_titled "$DISPLAY" "${screen_titles[@]}")" ] || fail "the room's screen did not move to the first screen"
[ -z "$(window_titled "$second" "${screen_titles[@]}")" ] || fail "the room's screen stayed on the second screen"
echo "ok: the room's screen moves to the game's screen"
sleep 0.5
expect_focus_kept "when the room's screen moves"
# B's panel in the game's window: running since the common start, then stopped.
colour_at() {
    local X Y
    X=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
    Y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
    import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1 | tr -d '#'
}
[ "$(colour_at 148 120)" = $running ] || fail "B's panel in the window is not running"
xdotool key b
for _ in $(seq 25); do
    [ "$(colour_at 148 120)" = $finished ] && break
    sleep 0.2
done
[ "$(colour_at 148 120)" = $finished ] || fail "B's stop did not reach the game"
echo "ok: B's stop still reaches the game"

# Closed from the same menu.
menu $open_entry
for _ in $(seq 20); do
    [ -z "$(window_titled "$DISPLAY" "${screen_titles[@]}")" ] && break
    sleep 0.25
done
[ -z "$(window_titled "$DISPLAY" "${screen_titles[@]}")" ] || fail "the room's screen did not close"
echo "room's screen round passed"
