#pragma once

#include "press_taken.h"

#include <cstdint>

// A phone's press as the room hands it to the game's thread: its time is
// decided, and the game only hands it to the rules.
struct PhonePress
{
    int player = 0;
    std::uint64_t round = 0; // the round the phone pressed in
    std::uint64_t seq = 0;   // the phone's number for the press, to tell it what the rules did
    std::int64_t micros = 0; // on the game's clock
    PressTaken taken = PressTaken::AtTouch;
    bool operator==(const PhonePress &) const = default;
};
