#pragma once

#include <cstdint>

// A monotonic clock in microseconds. Every reading is 2 or more, so that a
// reading can serve as a running player's start stamp, and readings never wrap.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual std::int64_t now() = 0;
};
