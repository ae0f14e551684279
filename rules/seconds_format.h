#pragma once

#include <cstdint>
#include <string>

// Seconds with at least one integer digit and exactly three decimals
// ("0.500", "30.016"); a half thousandth rounds away from zero.
std::string formatSeconds(float seconds);

// The whole thousandths that formatSeconds shows for a value.
std::int64_t shownThousandths(float seconds);

// How far the shown elapsed time lies from a whole-second target, as the
// player can work it out from the two numbers on the panel: the target less
// the shown elapsed time, to the thousandth, in either direction.
std::string formatShownDifference(std::int32_t targetSec, float elapsedSec);
