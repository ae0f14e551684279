#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The whole number of seconds a target box holds (UTF-8): spaces (U+0020 or
// U+3000) around an optional sign and one or more digits, ASCII or full-width,
// within the 32-bit signed range. Anything else, the empty text included, holds none.
std::optional<std::int32_t> parseWholeSeconds(std::string_view text);

// Whether the text is shaped as such a whole number, whatever its size.
bool holdsWholeNumber(std::string_view text);
