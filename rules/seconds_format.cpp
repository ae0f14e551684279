#include "seconds_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string formatSeconds(float seconds)
{
    const long long thousandths = std::llround(static_cast<double>(seconds) * 1000.0);
    const long long magnitude = std::llabs(thousandths);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%03lld", thousandths < 0 ? "-" : "", magnitude / 1000,
                  magnitude % 1000);
    return buffer;
}
