#pragma once

#include "game_events.h"
#include "players.h"

#include <array>
#include <functional>

// The letters pressed on the keyboard in the current round (a press that
// started or stopped a clock): they are the keyboard's until the next Prepare
// that goes ahead, and no phone may take them meanwhile.
class KeyboardLetters final : public GameEvents
{
public:
    using Letters = std::array<bool, kPlayerCount + 1>;
    // Told of the letters whenever they change.
    explicit KeyboardLetters(std::function<void(const Letters &)> changed);

    void pressed(int player);
    bool used(int player) const { return m_used[player]; }

    void roundPrepared(RoundStart start) override;
    void countdownStep(int) override { }
    void commonStart(std::int64_t) override { }
    void clockStarted(int, std::int64_t) override { }
    void clockStopped(int, float, float, bool) override { }
    void resultsShown(const std::array<int, 27> &) override { }
    void runningTimeShown() override { }

private:
    std::function<void(const Letters &)> m_changed;
    Letters m_used{};
};
