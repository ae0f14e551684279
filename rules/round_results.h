#pragma once

#include "players.h"
#include "stopped_clock.h"

#include <cstdint>
#include <optional>

// A round's results as whoever keeps the evening needs them: every player
// who stopped, with the numbers the panel shows once the results reveal
// them (also when it still hides them), and each player's place.
struct RoundResults
{
    std::int32_t targetSec = 0;
    PerPlayer<std::optional<StoppedClock>> stopped{};
    PerPlayer<int> places{}; // 0 for none
};
