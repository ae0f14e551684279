#include "phone_presses.h"

#include "clock.h"

#include <algorithm>
#include <cmath>

PhonePresses::PhonePresses(Clock &clock)
    : m_clock(clock)
{
}

void PhonePresses::roundPrepared()
{
    ++m_round;
    m_anchors.fill(std::nullopt);
}

std::optional<PhonePressTime> PhonePresses::timeOf(const PhonePress &press) const
{
    if (press.round != m_round || press.player < 1 || press.player > kPlayerCount)
        return std::nullopt;
    const auto &anchor = m_anchors[press.player];
    std::int64_t at = press.gameMicros;
    if (anchor && anchor->round == press.round && anchor->clockEpoch == press.clockEpoch) {
        const double phoneMicros = (press.phoneMs - anchor->phoneMs) * 1000.0;
        at = anchor->gameMicros + std::llround(phoneMicros * press.rate);
    }
    // Never later than the press's arrival, which the touch preceded, and
    // never earlier than that arrival explains, whatever the phone claims.
    at = std::min(at, m_clock.now());
    if (at < press.earliestMicros)
        return PhonePressTime{press.earliestMicros, true};
    return PhonePressTime{at, false};
}

void PhonePresses::started(const PhonePress &press, std::int64_t time)
{
    m_anchors[press.player] = Anchor{press.round, press.clockEpoch, press.phoneMs, time};
}
