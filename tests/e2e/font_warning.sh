#!/usr/bin/env bash
# Without any Japanese font the program says so, once, on standard error; with
# one it says nothing of fonts.
# Usage: font_warning.sh PATH/TO/zunpoko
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

said=$(run env FONTCONFIG_FILE="$work/fonts.conf" | grep -c 'no Japanese font' || true)
[ "$said" = 1 ] || fail "without a Japanese font, the note came $said times"
run env FONTCONFIG_FILE="$work/fonts.conf" | grep 'no Japanese font' | grep -q 'fonts-' || fail "the note names no font package"
said=$(run env | grep -c 'no Japanese font' || true)
[ "$said" = 0 ] || fail "with a Japanese font installed, the note still came"
echo "font note: once without a Japanese font, never with one"
