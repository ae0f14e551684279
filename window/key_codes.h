#pragma once

#include <cstdint>

class QKeyEvent;

// The Windows virtual-key code of a pressed key, as far as the game needs one:
// 65 to 90 for the letter keys whatever the shift state, 48 to 57 for the
// digits, 32 for Space, 13 for Enter; 0 for every other key. A key in a letter's
// place that types no Latin letter or digit (a Cyrillic, Greek or kana letter,
// punctuation, a vowel mark) counts as the letter in its place on a US
// keyboard, as Windows' own codes for those layouts do.
int windowsKeyCode(const QKeyEvent &event);

// How each platform names a physical key in its key events: Windows by the
// virtual-key code, macOS by its virtual key code (a position on an ANSI
// keyboard), X11 and Wayland by the XKB key code (the Linux input code plus 8).
enum class KeyNaming { WindowsVirtualKey, MacVirtualKey, XkbKeyCode };

// The letter ('A' to 'Z') that a US keyboard has at the key so named; 0 for a key without one.
int usLetterAt(KeyNaming naming, std::uint32_t nativeCode);
