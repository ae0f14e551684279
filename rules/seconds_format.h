#pragma once

#include <string>

// Seconds with at least one integer digit and exactly three decimals
// ("0.500", "30.016"); a half thousandth rounds away from zero.
std::string formatSeconds(float seconds);
