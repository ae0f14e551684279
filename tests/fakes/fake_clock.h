#pragma once

#include "clock.h"

// Time the test sets by hand; optionally each reading moves it on, to show
// which operations take a fresh reading per player.
struct FakeTime
{
    std::int64_t read()
    {
        const std::int64_t reading = micros;
        micros += stepPerReading;
        ++readings;
        return reading;
    }
    void advanceMs(std::int64_t ms) { micros += ms * 1000; }

    std::int64_t micros = 1'000'000;
    std::int64_t stepPerReading = 0;
    int readings = 0;
};

class FakeClock final : public Clock, public FakeTime
{
public:
    std::int64_t now() override { return read(); }
};
