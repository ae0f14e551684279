/*
 * Gives each press its game time. Once started() has stored the press that started a player,
 * timeOf() measures that player's later presses from it by the phone's own clock, so a shift of
 * the estimated offset between the two does not enter the interval. A press of another round gets
 * no time.
 */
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

std::optional<std::int64_t> PhonePresses::timeOf(const PhonePress &press) const
{
    if (press.round != m_round || press.player < 1 || press.player > kPlayerCount)
        return std::nullopt;
    const auto &anchor = m_anchors[press.player];
    // Without a start on the same page clock there is nothing to measure from, so the room's own
    // estimate stands.
    if (!anchor || anchor->round != press.round || anchor->clockEpoch != press.clockEpoch)
        return press.gameMicros;
    const double phoneMicros = (press.phoneMs - anchor->phoneMs) * 1000.0;
    // At a rate of 1.0001, a touch 10,000 ms after the start lands 10,001,000 microseconds after
    // it.
    const std::int64_t at = anchor->gameMicros + std::llround(phoneMicros * press.rate);
    // Never later than the press's arrival, which the touch preceded.
    return std::min(at, m_clock.now());
}

void PhonePresses::started(const PhonePress &press, std::int64_t time)
{
    m_anchors[press.player] = Anchor{press.round, press.clockEpoch, press.phoneMs, time};
}
