#pragma once

#include <string>
#include <string_view>

// The room's token in a form short enough to type: its first 80 bits in
// Crockford's base32, 16 characters. A phone's browser may capitalise it or
// mistake the letters o, i and l for the digits they resemble; all read the
// same. Guessing it takes 2^80 tries, each a new connection.
std::string typedToken(std::string_view hexToken);

// Whether a path's segment names the room: the token itself (hex, as made)
// or its typed form.
bool namesRoom(std::string_view segment, std::string_view hexToken);
