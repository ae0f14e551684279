/*
 * Turns the first 80 bits of a hex token into 16 typed characters, and checks a path's segment
 * against both forms. namesRoom tries the exact hex first, then derives the typed form afresh and
 * compares digit by digit through readTyped; nothing is kept between calls.
 */
#include "phone_address.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::string_view kDigits = "0123456789abcdefghjkmnpqrstvwxyz";
constexpr std::size_t kTypedBits = 80;
constexpr std::size_t kTypedLength = kTypedBits / 5;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A typed character as the digit it stands for, or '\0' if it is none.
char readTyped(char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    if (c == 'o')
        return '0';
    if (c == 'i' || c == 'l')
        return '1';
    return kDigits.find(c) == std::string_view::npos ? '\0' : c;
}

} // namespace

std::string typedToken(std::string_view hexToken)
{
    if (hexToken.size() * 4 < kTypedBits)
        return {};
    std::string typed;
    std::uint32_t bits = 0;
    std::size_t held = 0;
    for (std::size_t i = 0; i < kTypedBits / 4; ++i) {
        const int value = hexValue(hexToken[i]);
        if (value < 0)
            return {};
        // held counts the bits not yet written, at most 4 between rounds, so older bits may fall
        // off the top. From "ff": 4 held, then 8; the upper five give 31, 'z', and 3 stay.
        bits = (bits << 4) | static_cast<std::uint32_t>(value);
        held += 4;
        while (held >= 5) {
            held -= 5;
            typed += kDigits[(bits >> held) & 0x1f];
        }
    }
    return typed;
}

bool namesRoom(std::string_view segment, std::string_view hexToken)
{
    if (segment.empty())
        return false;
    if (segment == hexToken)
        return true;
    if (segment.size() != kTypedLength)
        return false;
    const std::string typed = typedToken(hexToken);
    // A token too short or not lowercase hex gives an empty string, which typed[i] below must not
    // index.
    if (typed.size() != kTypedLength)
        return false;
    for (std::size_t i = 0; i < kTypedLength; ++i) {
        if (readTyped(segment[i]) != typed[i])
            return false;
    }
    return true;
}
