#pragma once

#include <cstdint>

// A phone's press as the room hands it to the game's thread: a plain value
// that carries its own time.
struct PhonePress
{
    int player = 0;
    std::uint64_t round = 0;      // the round the phone pressed in
    double phoneMs = 0;           // the touch on the phone's clock
    std::int64_t gameMicros = 0;  // the touch mapped onto the game's clock, never after its arrival
    double rate = 1;              // game microseconds per phone microsecond
    std::uint64_t clockEpoch = 0; // changes when the phone's clock is another one (a reload)
    double boundMicros = 0;       // what the clock exchanges say of the mapping's error
    std::uint64_t seq = 0;        // the phone's number for the press, to tell it what the rules did
    // The earliest game time the press's arrival explains: its arrival less
    // what its link can take. No press is timed before it.
    std::int64_t earliestMicros = 0;
};
