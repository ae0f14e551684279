#include "monotonic_clock.h"

#include "game_record.h"

#include <algorithm>

namespace {

// No press waits this long before the game sees it; an event time further
// back than this comes from another clock.
constexpr std::uint32_t kPlausibleDelayMs = 2000;

} // namespace

MonotonicClock::MonotonicClock(KeyEventTimes keyEventTimes, std::int64_t originMicros)
    : m_keyEventTimes(keyEventTimes)
    , m_origin(originMicros)
{
}

KeyEventTimes MonotonicClock::keyEventTimesOf(std::string_view platformName)
{
    return platformName == "xcb" || platformName.substr(0, 7) == "wayland" ? KeyEventTimes::SteadyClock
                                                                           : KeyEventTimes::OtherClock;
}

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

std::int64_t MonotonicClock::keyPressTime(std::uint64_t eventTimestamp)
{
    std::optional<std::uint32_t> eventMs;
    if (m_keyEventTimes == KeyEventTimes::SteadyClock)
        eventMs = static_cast<std::uint32_t>(eventTimestamp); // the platform's count is 32 bits
    return stampPress(steadyMicros(), eventMs);
}

std::int64_t MonotonicClock::stampPress(std::int64_t receiptMicros, std::optional<std::uint32_t> eventMs)
{
    // Never before the clock's own first reading, so always a valid stamp.
    std::int64_t stamp = std::max(m_origin, eventMs ? heldWithinEventWindow(receiptMicros, *eventMs) : receiptMicros);
    if (m_lastPress && stamp <= *m_lastPress)
        stamp = *m_lastPress + std::max<std::int64_t>(1, receiptMicros - m_lastReceipt);
    m_lastPress = stamp;
    m_lastReceipt = receiptMicros;
    return reading(stamp);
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
