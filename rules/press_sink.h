#pragma once

#include "press_outcome.h"

#include <cstdint>
#include <optional>

// Where presses come from: each player plays from one of them at a time.
enum class PressSource { Keyboard, Phone };

// Where every source's presses go, each with its own time. None: the press
// never reached the rules (its letter is played from the other source).
class PressSink
{
public:
    virtual ~PressSink() = default;
    virtual std::optional<PressOutcome> press(PressSource source, int player, std::int64_t pressTime) = 0;
};
