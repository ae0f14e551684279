#pragma once

#include <cstdint>
#include <string>

// What a phone shows of its player's panel, as states: the page owns the words.
enum class PanelState {
    Idle,     // no round yet
    Ready,    // the round is prepared; the player's clock has not started
    Running,  // the player's clock runs
    Measured, // stopped, its numbers hidden until the results
    Stopped,  // stopped, its numbers shown
};

struct PhonePanel
{
    PanelState state = PanelState::Idle;
    std::string elapsed; // "#0.000", as the panel shows it (Stopped only)
    std::string diff;    // the panel's lower line (Stopped only)
    int place = 0;       // after the results: 1 and on; 0 none
    bool late = false;   // a press of the player's was taken late
    bool ticking = false;           // the game's screen counts this running time up
    std::int64_t startedMicros = 0; // when the clock started, on the game's clock (Running only)

    bool operator==(const PhonePanel &) const = default;
};

// What the game's banner shows of the round.
enum class PhaseState {
    Idle,      // before the first round
    Open,      // an ordinary round, or a common start's players after 実行中 went
    Armed,     // the common start is armed (スタート)
    Countdown, // secondsLeft before the common start
    Started,   // every clock has just started at once (実行中)
};

struct RoundPhase
{
    PhaseState state = PhaseState::Idle;
    int secondsLeft = 0;

    bool operator==(const RoundPhase &) const = default;
};

// What the rules did with a phone's press, as the phone is told.
enum class PressResult {
    Started,
    Stopped,
    Ignored,
    Late, // acted on, but at the earliest time its arrival explains
};
