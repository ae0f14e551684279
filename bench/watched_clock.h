#pragma once

#include "monotonic_clock.h"
#include "xtest_injector.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdint>

// The product's clock, noting the steady-clock time of its latest reading.
class WatchedClock final : public KeyPressClock
{
public:
    std::int64_t now() override
    {
        const std::int64_t reading = m_inner.now();
        lastSteadyNs = nanoseconds(std::chrono::steady_clock::now());
        return reading;
    }
    // A press's reading may lie before the moment it is taken: its steady
    // time is now's less the difference of the two readings.
    std::int64_t keyPressTime(std::uint64_t eventTimestamp) override
    {
        const std::int64_t reading = m_inner.keyPressTime(eventTimestamp);
        const std::int64_t current = m_inner.now();
        lastSteadyNs = nanoseconds(std::chrono::steady_clock::now()) - (current - reading) * 1000;
        return reading;
    }
    std::int64_t lastSteadyNs = 0;

private:
    MonotonicClock m_inner{MonotonicClock::keyEventTimesOf(QGuiApplication::platformName().toStdString())};
};
