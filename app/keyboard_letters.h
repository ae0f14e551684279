#pragma once

#include "game_events.h"
#include "players.h"

#include <functional>

// The letters pressed on the keyboard in the current round (a press that
// started or stopped a clock): they are the keyboard's until the next Prepare
// that goes ahead, and no phone may take them meanwhile.
class KeyboardLetters final : public GameEvents
{
public:
    using Letters = PerPlayer<bool>;
    // Told of the letters whenever they change.
    explicit KeyboardLetters(std::function<void(const Letters &)> changed);

    void pressed(int player);
    bool used(int player) const { return m_used[player]; }

    void roundPrepared(RoundStart start) override;

private:
    std::function<void(const Letters &)> m_changed;
    Letters m_used{};
};
