#include "seconds_format.h"

#include <charconv>
#include <cmath>

std::string formatSeconds(float seconds)
{
    // Runs for every running clock at every refresh of the display, hence no printf.
    const long long thousandths = std::llround(static_cast<double>(seconds) * 1000.0);
    const unsigned long long magnitude = thousandths < 0 ? 0ULL - static_cast<unsigned long long>(thousandths)
                                                         : static_cast<unsigned long long>(thousandths);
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
