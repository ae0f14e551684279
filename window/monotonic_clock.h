#pragma once

#include "key_press_clock.h"

#include <chrono>
#include <optional>
#include <string_view>

// Whether a platform stamps its key events on the steady clock's milliseconds,
// as X11's server and Wayland's compositors do. Windows' message times come
// from the coarser system tick, macOS's from another base.
enum class KeyEventTimes { SteadyClock, OtherClock };

// Microseconds from the system's steady clock, counted from the clock's
// creation and offset so that the first reading is already a valid start stamp.
// A 64-bit count of microseconds does not wrap in any uptime. Readings may be
// taken from any thread.
//
// A key press is stamped with the moment it was received, held within the
// millisecond in which the platform says the key went down where the platform
// stamps on the same clock: the press may wait behind a paint or a busy
// machine before the game sees it, but the platform's stamp does not.
class MonotonicClock final : public KeyPressClock
{
public:
    explicit MonotonicClock(KeyEventTimes keyEventTimes = KeyEventTimes::OtherClock,
                            std::int64_t originMicros = steadyMicros());

    // By Qt's name of the platform ("xcb", "wayland", "windows", ...).
    static KeyEventTimes keyEventTimesOf(std::string_view platformName);

    std::int64_t now() override;
    std::int64_t keyPressTime(std::uint64_t eventTimestamp) override;

    // The stamp of a press received at receiptMicros on the steady clock, of an
    // event the platform stamped at eventMs when it shares the clock. Stamps
    // keep the presses' order of arrival and are distinct: a press that would
    // stamp at or before the previous one (a burst held at the end of one
    // event millisecond) follows it by as long as it followed it in arrival.
    std::int64_t stampPress(std::int64_t receiptMicros, std::optional<std::uint32_t> eventMs);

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

    static std::int64_t steadyMicros();

private:
    std::int64_t reading(std::int64_t steadyMicros) const;

    const KeyEventTimes m_keyEventTimes;
    const std::int64_t m_origin;
    std::optional<std::int64_t> m_lastPress;
    std::int64_t m_lastReceipt = 0;
};
