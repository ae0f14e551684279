#pragma once

#include "fake_clock.h"
#include "game_state.h"
#include "recording_controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

// Names a parameterised row by its name field.
inline constexpr auto rowName = [](const auto &row) { return std::string(row.param.name); };

// A game that has loaded, with its fake controls and clock.
class RoundTest : public ::testing::Test
{
protected:
    void SetUp() override { game.startUp(); }

    // A press handled now, of a key that went down pressLagMicros ago.
    void press(char letter) { game.handleKey(letter, clock.now() - pressLagMicros); }
    // A start press, then a stop press after the given time.
    void play(char letter, std::int64_t micros)
    {
        press(letter);
        clock.micros += micros;
        press(letter);
    }
    void countdownTicks(int count)
    {
        for (int i = 0; i < count; ++i)
            game.countdownTick();
    }
    const GameRecord &record() const { return game.record(); }
    const RecordingControls::Panel &panel(char letter) const { return controls.panel(letter - 'A' + 1); }

    RecordingControls controls;
    FakeClock clock;
    std::int64_t pressLagMicros = 0;
    GameState game{controls, clock};
};
