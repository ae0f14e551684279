#pragma once

#include <cstdint>
#include <optional>

// A monotonic clock in microseconds. Every reading is 2 or more, so that a
// reading can serve as a running player's start stamp, and readings never wrap.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual std::int64_t now() = 0;

    // The window tells the clock when the platform says the key event being
    // handled happened, in the platform's own 32-bit milliseconds; none when
    // it cannot tell, or once the event is handled.
    virtual void setEventTime(std::optional<std::uint32_t> platformMs) { (void)platformMs; }

    // The reading that stamps a key press: as near to the moment the key went
    // down as the clock can tell, and never later than now().
    virtual std::int64_t pressTime() { return now(); }
};
