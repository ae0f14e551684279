#pragma once

#include "game_events.h"

#include <string>
#include <vector>

// A fake observer of the game: it writes down each event as a line of text
// ("clockStarted B 5000000", "clockStopped B 30.016 0.016",
// "clockStopped C hidden", "resultsShown B1 D2"), so that a test reads as
// "after these events the observer heard this".
class RecordingEvents final : public GameEvents
{
public:
    std::vector<std::string> heard;

    // What was heard since the last call.
    std::vector<std::string> take();

    void roundPrepared(RoundStart start) override;
    void countdownStep(int secondsLeft) override;
    void commonStart(std::int64_t at) override;
    void clockStarted(int player, std::int64_t at) override;
    void clockStopped(int player, const StoppedClock &shown) override;
    void resultsShown(const PerPlayer<int> &places) override;
    void runningTimeShown() override;
};
