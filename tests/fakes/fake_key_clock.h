#pragma once

#include "fake_clock.h"
#include "key_press_clock.h"

#include <vector>

// The fake clock as the window uses it: a key press is stamped pressLagMicros
// before the reading it is handled at, as a clock that knows the key event's
// time would stamp it, and the events' timestamps are kept.
class FakeKeyClock final : public KeyPressClock, public FakeTime
{
public:
    std::int64_t now() override { return read(); }
    std::int64_t keyPressTime(std::uint64_t eventTimestamp) override
    {
        eventTimestamps.push_back(eventTimestamp);
        return read() - pressLagMicros;
    }

    std::int64_t pressLagMicros = 0;
    std::vector<std::uint64_t> eventTimestamps;
};
