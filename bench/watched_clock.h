#pragma once

#include "monotonic_clock.h"
#include "xtest_injector.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdint>
#include <thread>

// The product's clock, noting the steady-clock time of its latest reading on
// the thread that made it, the game's: readings on other threads (the phones'
// server) are no press of the game's.
class WatchedClock final : public KeyPressClock
{
public:
    std::int64_t now() override
    {
        const std::int64_t reading = m_inner.now();
        if (std::this_thread::get_id() == m_gameThread)
            lastSteadyNs = lastReceiptNs = nanoseconds(std::chrono::steady_clock::now());
        return reading;
    }
    // A press's reading may lie before the moment it is taken: its steady
    // time is now's less the difference of the two readings.
    std::int64_t keyPressTime(std::uint64_t eventTimestamp) override
    {
        const std::int64_t reading = m_inner.keyPressTime(eventTimestamp);
        const std::int64_t current = m_inner.now();
        lastReceiptNs = nanoseconds(std::chrono::steady_clock::now());
        lastSteadyNs = lastReceiptNs - (current - reading) * 1000;
        return reading;
    }
    std::int64_t lastSteadyNs = 0;
    std::int64_t lastReceiptNs = 0; // when the game's thread took the reading in

private:
    MonotonicClock m_inner{MonotonicClock::keyEventTimesOf(QGuiApplication::platformName().toStdString())};
    const std::thread::id m_gameThread = std::this_thread::get_id();
};
