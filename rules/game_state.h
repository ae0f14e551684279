#pragma once

#include "game_record.h"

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
    void handleKey(int keyCode);
    void liveTick();
    void countdownTick();
    void showResults();

    const GameRecord &record() const { return m_record; }
    bool anyClockRunning() const;

private:
    void startClock(int player);
    void stopClock(int player);
    void startAllClocks();
    void showResult(int player);
    void colourIfTicked(int player, PanelColour colour);

    Controls &m_controls;
    Clock &m_clock;
    GameRecord m_record;
};
