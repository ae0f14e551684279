#pragma once

#include <cstdint>

// A letter a phone holds, as the join window lists it.
struct PhoneSeat
{
    int player = 0;
    bool connected = false;
    std::int64_t lastHeardMicros = 0; // the game's clock when the phone's last message came
    bool operator==(const PhoneSeat &) const = default;
};
