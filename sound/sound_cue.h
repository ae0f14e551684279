#pragma once

#include <array>

// The moments of a round the room hears. A player's press is none of them:
// a sound at each stop would tell the others when someone stopped.
enum class SoundCue {
    Tick,    // each step of the countdown
    Start,   // every clock started at once
    Fanfare, // the results are out
};

inline constexpr std::array kSoundCues{SoundCue::Tick, SoundCue::Start, SoundCue::Fanfare};
