#pragma once

#include <QStringView>

#include <cstdint>

// The code a character has in the Japanese Windows code page (932), read as a
// 16-bit signed number: 0 to 255 for a single-byte character, a negative
// number for a double-byte one (its lead byte has the top bit set), and the
// code of "?" for a character the code page cannot encode.
std::int16_t ansiCharCode(QStringView character);
