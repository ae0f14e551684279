#pragma once

#include <array>
#include <cstdint>

// All game state. Only slots 1 to 26 of the tables hold players.
struct GameRecord
{
    static constexpr int kSlots = 101;

    // A start stamp of 0 or below: not started; 1: finished; 2 or more: the
    // clock reading (microseconds) at which the player's clock started.
    static constexpr std::int64_t kNotStarted = 0;
    static constexpr std::int64_t kFinished = 1;

    std::array<std::int64_t, kSlots> startStamp{};
    // How far a stop lay from the target, in microseconds as the stamps are,
    // so that only equal stamps tie; 0 means no result.
    std::array<std::int64_t, kSlots> diffMicros{};
    std::array<float, kSlots> elapsedSec{}; // the panel shows it rounded to thousandths
    std::int32_t targetSec = 0;
    bool countdownArmed = false; // the next simultaneous Prepare starts the countdown
    int countdownStep = 0;       // 0 to 4
    bool keysEnabled = false;
    // The running time, once switched on by a start with the option ticked,
    // is shown in every later round; its timer runs only while a clock runs.
    bool runningTimeOn = false;
    // The clock reading at which the keys last opened (a Prepare of an
    // ordinary round, or the common start); a press stamped earlier is no press.
    std::int64_t keysOpenedAt = 0;

    bool isRunning(int player) const { return startStamp[player] > kFinished; }
};
