#pragma once

#include "clock.h"

#include <vector>

// A clock the test sets by hand; optionally each reading moves it on, to show
// which operations take a fresh reading per player.
class FakeClock final : public Clock
{
public:
    std::int64_t now() override
    {
        const std::int64_t reading = micros;
        micros += stepPerReading;
        ++readings;
        return reading;
    }
    // A press is stamped pressLagMicros before the reading it is handled at,
    // as a clock that knows the key event's time would stamp it.
    std::int64_t pressTime() override { return now() - pressLagMicros; }
    void setEventTime(std::optional<std::uint32_t> platformMs) override { eventTimes.push_back(platformMs); }
    void advanceMs(std::int64_t ms) { micros += ms * 1000; }

    std::int64_t micros = 1'000'000;
    std::int64_t stepPerReading = 0;
    std::int64_t pressLagMicros = 0;
    int readings = 0;
    std::vector<std::optional<std::uint32_t>> eventTimes;
};
