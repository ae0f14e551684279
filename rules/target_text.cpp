/*
 * Reads a whole number of seconds out of UTF-8 text. Code points are taken off the front one at a
 * time and fed to a scanner with four stages, which checks the shape and gathers sign and
 * magnitude. The two public functions share that scan: one also applies the 32-bit range, the
 * other asks only about the shape, so together they tell malformed text from a number that is too
 * large.
 */
#include "target_text.h"

#include <algorithm>
#include <limits>

namespace {

// Lies above U+10FFFF, so it equals no character; being neither digit, space nor sign, it makes
// the scan fail.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at the front of text and removes it; kInvalid for
// a malformed, overlong or surrogate sequence.
char32_t takeCodePoint(std::string_view &text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    int length = 1;
    char32_t value = lead;
    char32_t minimum = 0;
    if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0x80) { // a continuation byte, or a lead byte no character uses
        text.remove_prefix(1);
        return kInvalid;
    }
    if (static_cast<int>(text.size()) < length) {
        text = {};
        return kInvalid;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            // The byte that broke the sequence stays in the text, since it may start the next one.
            text.remove_prefix(i);
            return kInvalid;
        }
        value = (value << 6) | (next & 0x3F);
    }
    text.remove_prefix(length);
    // The bytes E0 80 80 decode to 0, below the three-byte minimum of 0x800, and are refused here
    // as overlong.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kInvalid;
    return value;
}

bool isSpace(char32_t c)
{
    return c == U' ' || c == U'\u3000';
}

int digitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'０' && c <= U'９')
        return static_cast<int>(c - U'０');
    return -1;
}

// Reads spaces, an optional sign and digits; false for any other shape. The
// magnitude saturates just above the 32-bit range.
bool scanWholeNumber(std::string_view text, bool &negative, std::int64_t &magnitude)
{
    enum class Stage { Leading, Sign, Digits, Trailing } stage = Stage::Leading;
    // 2147483649, one past the magnitude of the lowest value: a clamped number is out of range
    // with either sign, and the next magnitude * 10 still fits 64 bits.
    constexpr std::int64_t kSaturated = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    negative = false;
    magnitude = 0;

    while (!text.empty()) {
        const char32_t c = takeCodePoint(text);
        const int digit = digitValue(c);
        // A digit after trailing spaces falls through to the refusal, so "5 5" is no number;
        // neither is "- 5", as no space may follow the sign.
        if (digit >= 0 && stage != Stage::Trailing) {
            stage = Stage::Digits;
            magnitude = std::min(magnitude * 10 + digit, kSaturated);
        } else if (isSpace(c) && stage != Stage::Sign) {
            if (stage == Stage::Digits)
                stage = Stage::Trailing;
        } else if ((c == U'+' || c == U'-' || c == U'＋' || c == U'－') && stage == Stage::Leading) {
            stage = Stage::Sign;
            negative = c == U'-' || c == U'－';
        } else {
            return false;
        }
    }
    // Empty text, spaces alone and a lone sign all end before Digits.
    return stage == Stage::Digits || stage == Stage::Trailing;
}

} // namespace

std::optional<std::int32_t> parseWholeSeconds(std::string_view text)
{
    bool negative = false;
    std::int64_t magnitude = 0;
    if (!scanWholeNumber(text, negative, magnitude))
        return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool holdsWholeNumber(std::string_view text)
{
    bool negative = false;
    std::int64_t magnitude = 0;
    return scanWholeNumber(text, negative, magnitude);
}
