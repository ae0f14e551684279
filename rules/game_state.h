#pragma once

#include "game_record.h"
#include "players.h"
#include "press_outcome.h"

#include <array>
#include <cstdint>
#include <vector>

struct StoppedClock;
class Clock;
class Controls;
class GameEvents;
enum class PanelColour;

// The game rules: turns the window's events into changes of the record and of
// the controls, and tells its observers what happened. Every operation runs
// to completion before the next event.
class GameState
{
public:
    GameState(Controls &controls, Clock &clock);

    // Hears every later event; the observer outlives the game.
    void addObserver(GameEvents &observer);

    void startUp();
    void prepareRound();
    // A player's press, with the clock reading of the moment it happened
    // (from whichever source stamped it; never later than the clock's now()).
    PressOutcome pressPlayer(int player, std::int64_t pressTime);
    // A key press: the key's player pressed (no player's key does nothing).
    void handleKey(int keyCode, std::int64_t pressTime);
    void liveTick();
    void countdownTick();
    void showResults();

    const GameRecord &record() const { return m_record; }
    bool anyClockRunning() const;

private:
    // Player by place: ranked[k] is the player in place k, 0 for none.
    using Ranking = PerPlayer<int>;

    void startClock(int player, std::int64_t pressTime);
    void stopClock(int player, std::int64_t pressTime);
    void startAllClocks();
    // Writes the stopped player's numbers on the panel.
    StoppedClock resultOf(int player) const;
    StoppedClock showResult(int player);
    void colourIfTicked(int player, PanelColour colour);
    // Whether this turned the running time's display on.
    bool showRunningTimeIfOn();

    Ranking rank() const;
    void fillResultBoxes(const Ranking &ranked);
    void revealHiddenResults();
    void announceResults(const Ranking &ranked);

    template<typename Event>
    void tell(const Event &event);

    Controls &m_controls;
    Clock &m_clock;
    GameRecord m_record;
    std::vector<GameEvents *> m_observers;
};
