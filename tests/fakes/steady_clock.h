#pragma once

#include "clock.h"

#include <chrono>

// The real steady clock, for tests that run the phones' server on its own
// thread: counted from the clock's creation and offset so that the first
// reading is well past any special stamp.
class SteadyClock final : public Clock
{
public:
    std::int64_t now() override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_origin)
                   .count()
               + 10'000'000;
    }

private:
    std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
};
