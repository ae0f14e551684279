#pragma once

#include "controls.h"
#include "players.h"

#include <cstdint>
#include <string>

// What one panel of the room's screen shows, as the window's panel does.
struct ScreenPanel
{
    enum class Shows {
        Idle,     // before the first round
        Ready,    // prepared
        Running,  // the clock runs since startedAt
        Measured, // stopped while results are hidden
        Result,   // stopped, with its numbers
    };

    Shows shows = Shows::Idle;
    PanelColour colour = PanelColour::Neutral;
    std::int64_t startedAt = 0;
    std::string elapsed;    // as the window writes it, with Result
    std::string difference; // likewise
    int place = 0;          // once the results are out; 0 for none
    bool pressed = false;   // the player pressed this evening
};

// The state of the phones' joining, as phone play knows it.
struct PhoneJoining
{
    bool open = false;        // phones may join now
    std::string address;      // the address to join by (the QR code's)
    std::string shortAddress; // the same, shorter, to type
    PerPlayer<bool> held{};   // the letters phones hold
};

enum class Banner { None, Countdown, Started };

// Everything the room's screen shows of the round, derived from the game's
// events alone.
struct ScreenState
{
    PerPlayer<ScreenPanel> panels{};
    Banner banner = Banner::None;
    int secondsLeft = 0;           // with Banner::Countdown
    bool runningTimeShown = false; // running clocks count up
    bool resultsOut = false;       // the places are set
    int resultsShown = 0;          // how many times the results came out, so a view restarts its reveal
    PhoneJoining joining;
    bool everyone = false; // the host shows all 26 panels

    // Players who pressed this evening or hold a letter from a phone, or
    // everyone when the host says so.
    bool inPlay(int player) const { return everyone || panels[player].pressed || joining.held[player]; }
    int inPlayCount() const
    {
        int count = 0;
        for (int n = 1; n <= kPlayerCount; ++n)
            count += inPlay(n) ? 1 : 0;
        return count;
    }
};
