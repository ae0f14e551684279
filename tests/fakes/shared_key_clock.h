#pragma once

#include "key_press_clock.h"

#include <atomic>
#include <cstdint>

// A fake key clock for tests whose clock is also read on another thread (the
// phones' server): set on the test's thread, read on any. A key press is
// stamped at the reading it is handled at.
class SharedKeyClock final : public KeyPressClock
{
public:
    SharedKeyClock() = default;
    SharedKeyClock &operator=(const SharedKeyClock &other)
    {
        micros.store(other.micros.load());
        return *this;
    }

    std::int64_t now() override { return micros.load(); }
    std::int64_t keyPressTime(std::uint64_t) override { return micros.load(); }

    std::atomic<std::int64_t> micros{1'000'000};
};
