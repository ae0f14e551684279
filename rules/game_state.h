#pragma once

#include "game_record.h"

#include <cstdint>

class Clock;
class Controls;
enum class PanelColour;

// The game rules: turns the window's events into changes of the record and of
// the controls. Every operation runs to completion before the next event.
class GameState
{
public:
    GameState(Controls &controls, Clock &clock);

    void startUp();
    void prepareRound();
    // A key press, with the clock reading of the moment it happened (from
    // whichever source stamped it; never later than the clock's now()).
    void handleKey(int keyCode, std::int64_t pressTime);
    void liveTick();
    void countdownTick();
    void showResults();

    const GameRecord &record() const { return m_record; }
    bool anyClockRunning() const;

private:
    void startClock(int player, std::int64_t pressTime);
    void stopClock(int player, std::int64_t pressTime);
    void startAllClocks();
    void showResult(int player);
    void colourIfTicked(int player, PanelColour colour);

    Controls &m_controls;
    Clock &m_clock;
    GameRecord m_record;
};
