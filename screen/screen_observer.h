#pragma once

#include "game_events.h"
#include "screen_state.h"

#include <functional>

// Turns the game's events into what the room's screen shows. Every
// dependency on the events' exact shape is kept here.
class ScreenObserver final : public GameEvents
{
public:
    // What changed: a whole redraw, only a player's panel, only its colour,
    // or only the running times (at each refresh of the window's running time).
    enum class Change { All, Panel, Colour, RunningTimes };
    using Listener = std::function<void(Change, int player)>;

    const ScreenState &state() const { return m_state; }
    void setListener(Listener listener) { m_listener = std::move(listener); }

    // What phone play knows, and whether the host shows everyone.
    void setJoining(const PhoneJoining &joining);
    void setEveryone(bool everyone);

    void roundPrepared(RoundStart start) override;
    void countdownStep(int secondsLeft) override;
    void commonStart(std::int64_t at) override;
    void clockStarted(int player, std::int64_t at) override;
    void clockStopped(int player, const StoppedClock &shown) override;
    void resultsShown(const PerPlayer<int> &places) override;
    void runningTimeShown() override;
    void panelColoured(int player, PanelColour colour) override;
    void runningTimesRead() override;

private:
    void changed(Change change, int player = 0);

    ScreenState m_state;
    Listener m_listener;
};
