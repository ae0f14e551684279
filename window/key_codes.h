#pragma once

class QKeyEvent;

// The Windows virtual-key code of a pressed key, as far as the game needs one:
// 65 to 90 for the letter keys whatever the shift state, 48 to 57 for the
// digits, 32 for Space, 13 for Enter; 0 for every other key. A letter key whose
// layout gives it no Latin letter (Cyrillic, Greek, kana) counts as the letter
// in its place on a US keyboard, as Windows' own codes do.
int windowsKeyCode(const QKeyEvent &event);
