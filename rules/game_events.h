#pragma once

#include "players.h"
#include "round_results.h"
#include "stopped_clock.h"

#include <cstdint>

enum class PanelColour;

// How a Prepare that went ahead left the round.
enum class RoundStart {
    KeysOpen,     // an ordinary round: the players' keys are open
    Armed,        // the common start is armed; the next Prepare counts down
    CountingDown, // the countdown runs
};

// What happened in the game, for whoever shows it beyond the window's
// controls. Every event comes on the game's thread, after the record and the
// controls have changed. Each does nothing unless an observer wants it.
class GameEvents
{
public:
    virtual ~GameEvents() = default;

    virtual void roundPrepared(RoundStart /*start*/) { }
    // 4, 3, 2, 1 seconds before the common start.
    virtual void countdownStep(int /*secondsLeft*/) { }
    // Every clock started at once.
    virtual void commonStart(std::int64_t /*at*/) { }
    virtual void clockStarted(int /*player*/, std::int64_t /*at*/) { }
    // The player's result as the panel now shows it: at the stop (hidden, or
    // its numbers), and again with its numbers when the results reveal it.
    virtual void clockStopped(int /*player*/, const StoppedClock & /*shown*/) { }
    // The results are out (after the revealed results' clockStopped);
    // places[n] is player n's place, 0 for none.
    virtual void resultsShown(const PerPlayer<int> & /*places*/) { }
    // Right after resultsShown: what the results ranked, for the evening's
    // record (with numbers the panels may still hide: no view shows them).
    virtual void resultsRecorded(const RoundResults & /*results*/) { }
    // The running time's display turned on; it stays on until the program ends.
    virtual void runningTimeShown() { }
    // The running clocks' times were read anew for the running time's display
    // (each refresh of it), so that other views refresh alike.
    virtual void runningTimesRead() { }
    // The panel took the colour: neutral at every Prepare that goes ahead, and
    // the running and finished colours when the colour option is ticked.
    virtual void panelColoured(int /*player*/, PanelColour /*colour*/) { }
};
