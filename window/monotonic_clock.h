#pragma once

#include "clock.h"

#include <chrono>

// Microseconds from the system's steady clock, counted from the clock's
// creation and offset so that the first reading is already a valid start stamp.
// A 64-bit count of microseconds does not wrap in any uptime.
//
// A key press is stamped with the moment it was received, held within the
// millisecond in which the platform says the key went down, when the window
// hands over the event's time: the press may wait behind a paint or a busy
// machine before the game sees it, but the platform's stamp does not.
class MonotonicClock final : public Clock
{
public:
    std::int64_t now() override;
    void setEventTime(std::optional<std::uint32_t> platformMs) override;
    std::int64_t pressTime() override;

    // A press received at receiptMicros on the steady clock, of an event the
    // platform stamped at eventMs on the same clock's milliseconds (32 bits,
    // wrapping): the receipt when it lies within the event's millisecond,
    // else the end of that millisecond, the moment nearest to the receipt that
    // the key can have gone down. (Under load a press can wait milliseconds;
    // at rest it is received a fraction of a millisecond after the key went
    // down, often just past the millisecond's end.) An event time that lies
    // after the receipt, or implausibly long before it, is on another clock:
    // then the receipt stands.
    static std::int64_t heldWithinEventWindow(std::int64_t receiptMicros, std::uint32_t eventMs);

private:
    static std::int64_t steadyMicros();
    std::int64_t reading(std::int64_t steadyMicros) const;

    std::int64_t m_origin = steadyMicros();
    std::optional<std::uint32_t> m_eventMs;
    std::int64_t m_lastPress = 0;
};
