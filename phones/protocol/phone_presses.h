#pragma once

#include "phone_press.h"
#include "players.h"

#include <array>
#include <cstdint>
#include <optional>

class Clock;

// The time a phone's press hands the rules; late when its claimed time lay
// before the earliest its arrival explains, and so was taken at that.
struct PhonePressTime
{
    std::int64_t micros = 0;
    bool late = false;
    bool operator==(const PhonePressTime &) const = default;
};

// The game thread's side of phone presses: which round is on, and the time a
// press hands the rules. A player's press after the one that started its
// clock in the same round is timed from that one by the phone's own clock,
// corrected for its rate, so the network never enters the elapsed time; any
// other press is timed through the clock estimate it came with. Either time
// lies between the press's earliest time and its arrival.
class PhonePresses
{
public:
    explicit PhonePresses(Clock &clock);

    // A Prepare ends the round: presses made in it are no longer presses.
    void roundPrepared();
    std::uint64_t round() const { return m_round; }

    // The time to hand the rules, or none for a press of a round that is over.
    std::optional<PhonePressTime> timeOf(const PhonePress &press) const;
    // The rules started the press's player's clock at that time.
    void started(const PhonePress &press, std::int64_t time);

private:
    struct Anchor
    {
        std::uint64_t round = 0;
        std::uint64_t clockEpoch = 0;
        double phoneMs = 0;
        std::int64_t gameMicros = 0;
    };

    Clock &m_clock;
    std::uint64_t m_round = 0;
    PerPlayer<std::optional<Anchor>> m_anchors{};
};
