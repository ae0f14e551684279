/*
 * Turns times in float seconds into text with three decimals. Both public formatters go through
 * shownThousandths, so a difference is taken between the rounded values the player sees, not
 * between raw floats.
 */
#include "seconds_format.h"

#include <charconv>
#include <cmath>

namespace {

std::string formatThousandths(std::int64_t thousandths)
{
    // Runs for every running clock at every refresh of the display, hence no printf.
    const std::uint64_t magnitude
        = thousandths < 0 ? 0ULL - static_cast<std::uint64_t>(thousandths) : static_cast<std::uint64_t>(thousandths);
    char buffer[32];
    char *end = buffer;
    if (thousandths < 0)
        *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, magnitude / 1000).ptr;
    const auto fraction = static_cast<unsigned>(magnitude % 1000);
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 100);
    *end++ = static_cast<char>('0' + fraction / 10 % 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    return {buffer, end};
}

} // namespace

std::int64_t shownThousandths(float seconds)
{
    // 0.0625 gives exactly 62.5, which rounds to 63 and is shown as "0.063".
    return std::llround(static_cast<double>(seconds) * 1000.0);
}

std::string formatSeconds(float seconds)
{
    return formatThousandths(shownThousandths(seconds));
}

std::string formatShownDifference(std::int32_t targetSec, float elapsedSec)
{
    // Target 30 against a shown 30.016 gives 30000 - 30016 = -16, returned as "0.016"; widening
    // before the multiplication keeps large targets from overflowing 32 bits.
    const std::int64_t difference = std::int64_t{targetSec} * 1000 - shownThousandths(elapsedSec);
    return formatThousandths(difference < 0 ? -difference : difference);
}
