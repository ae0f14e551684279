#include "monotonic_clock.h"

#include "game_record.h"

#include <algorithm>

namespace {

// No press waits this long before the game sees it; an event time further
// back than this comes from another clock.
constexpr std::uint32_t kPlausibleDelayMs = 2000;

} // namespace

std::int64_t MonotonicClock::steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t MonotonicClock::reading(std::int64_t steady) const
{
    return steady - m_origin + GameRecord::kFinished + 1;
}

std::int64_t MonotonicClock::now()
{
    return reading(steadyMicros());
}

void MonotonicClock::setEventTime(std::optional<std::uint32_t> platformMs)
{
    m_eventMs = platformMs;
}

std::int64_t MonotonicClock::pressTime()
{
    const std::int64_t receipt = steadyMicros();
    const std::int64_t held = m_eventMs ? heldWithinEventWindow(receipt, *m_eventMs) : receipt;
    // Never before the clock's own first reading (so always a valid stamp),
    // and never before an earlier press: two presses within one millisecond
    // keep their order.
    m_lastPress = std::max({m_origin, m_lastPress, held});
    return reading(m_lastPress);
}

std::int64_t MonotonicClock::heldWithinEventWindow(std::int64_t receiptMicros, std::uint32_t eventMs)
{
    const std::int64_t receiptMs = receiptMicros / 1000;
    // How many milliseconds before the receipt the event was stamped, across the 32-bit wrap.
    const auto ago = static_cast<std::uint32_t>(static_cast<std::uint32_t>(receiptMs) - eventMs);
    if (ago > kPlausibleDelayMs)
        return receiptMicros;
    // Held within the event's millisecond: a receipt after it becomes the
    // millisecond's last microsecond, the moment of the window nearest to it.
    const std::int64_t windowEnd = (receiptMs - ago) * 1000 + 999;
    return std::min(receiptMicros, windowEnd);
}
