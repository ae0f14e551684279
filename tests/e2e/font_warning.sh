#!/usr/bin/env bash
# Without any Japanese font the program says so, once, on standard error and
# in its window; with one it says nothing of fonts.
# Usage (inside scripts/with-display and dbus-run-session): font_warning.sh PATH/TO/zunpoko
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A font configuration that knows only a Latin font (or none at all).
mkdir "$work/fonts"
latin=$(fc-match -f '%{file}' 'DejaVu Sans:lang=en' 2>/dev/null || true)
[ -f "$latin" ] && ! fc-query -f '%{lang}' "$latin" | grep -qw ja && ln -s "$latin" "$work/fonts/"
cat > "$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$work/fonts</dir><cachedir>$work/cache</cachedir></fontconfig>
CONF

# The game runs until closed: give it two seconds to start and speak.
run() { timeout 2 env QT_QPA_PLATFORM=offscreen "$@" "$game" 2>&1 >/dev/null || true; }

note=$(run env FONTCONFIG_FILE="$work/fonts.conf" | grep -i 'no Japanese font' || true)
said=$(printf '%s' "$note" | grep -c . || true)
[ "$said" = 1 ] || fail "without a Japanese font, the note came $said times"
# Every package it names must be a Debian and Ubuntu package that has a Japanese face.
named=$(printf '%s' "$note" | grep -o 'fonts-[a-z0-9-]*[a-z0-9]' || true)
[ -n "$named" ] || fail "the note names no font package: $note"
for package in $named; do
    case $package in
    fonts-ipafont-gothic | fonts-noto-cjk) ;;
    *) fail "the note names $package, which is not a Japanese font package" ;;
    esac
done
said=$(run env | grep -ci 'no Japanese font' || true)
[ "$said" = 0 ] || fail "with a Japanese font installed, the note still came"
# In the window too, where a host who started the game from a menu reads it;
# looked for as a screen reader would find it.
FONTCONFIG_FILE="$work/fonts.conf" "$(dirname "$0")/screen_reader_events.py" --font-note "$game" \
    || fail "the window shows no note about the fonts"
echo "font note: once without a Japanese font, on standard error and in the window; never with one"
