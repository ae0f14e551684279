#pragma once

#include "clock.h"

#include <chrono>

// Microseconds from the system's steady clock, counted from the clock's
// creation and offset so that the first reading is already a valid start stamp.
// A 64-bit count of microseconds does not wrap in any uptime.
class MonotonicClock final : public Clock
{
public:
    std::int64_t now() override;

private:
    std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
};
