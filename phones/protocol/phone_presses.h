#pragma once

#include "clock_estimator.h"
#include "phone_message.h"
#include "press_taken.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

// What the game measured of one phone, and the time each of its presses is
// taken at: the one place a phone's press is timed.
//
// A press's touch, stamped on the phone's clock, is mapped onto the game's
// through the clock exchanges; a player's press after the one that started
// its clock in the same round is timed from that one by the phone's own
// clock, corrected for its rate, so that the network never enters the
// elapsed time. The page claims that
// touch, and so may lie; what the game measured of the phone bounds the lie:
// - the round trips the game timed itself, from its answer to a clock
//   question to the page's report of it, which the page sends as soon as the
//   answer comes (the page's own claims of its round trips count for nothing
//   here);
// - the times it heard nothing from the phone: over an in-order link, a
//   message held up holds up every message after it, so a press touched
//   during a silence comes after it.
// A press whose touch lies before its arrival by no more than the allowance
// (the link's slowest recent round trip and the estimate's error, at most
// kLinkCapMicros, plus the page's own delay) is taken at its touch; one
// whose touch lies further before it by no more than a silence that ended
// within that allowance of its arrival is taken at its touch too, and shown
// to the host; one that nothing explains is taken at the earliest its
// arrival explains, late.
//
// A press refused while the clock is unknown keeps its first arrival: once
// an exchange vouches for the clock, its resend is judged as the first
// arrival would have been. Presses are answered in their order: while an
// earlier press waits, refused since the last exchange, a later one waits
// too (the page sends its waiting presses again, in order, as soon as its
// next exchange is in).
class PhonePresses
{
public:
    // Round trips the allowance counts: those timed in this span. With fewer
    // than kFewExchanges in it (a phone just back), the quickest ever seen.
    static constexpr std::int64_t kSpanMicros = 10'000'000;
    static constexpr std::size_t kFewExchanges = 3;
    // A round trip slower than this, timed by the game or claimed by the
    // phone, says nothing of the link: the exchange is not counted.
    static constexpr std::int64_t kMaxRoundTripMicros = 10'000'000;
    // However slow a link looks (a page may delay its reports), no more than
    // this of its round trips counts.
    static constexpr std::int64_t kLinkCapMicros = 400'000;
    // What no exchange sees: the page's own delay from the touch to sending
    // its message (event dispatch, a deferred timer, a busy or slow phone).
    static constexpr std::int64_t kPageMarginMicros = 150'000;
    // A press mapped further past its arrival than this is no touch.
    static constexpr std::int64_t kFutureToleranceMicros = 1'000'000;
    // No silence explains more than this.
    static constexpr std::int64_t kMaxSilenceMicros = 10'000'000;
    // Gaps shorter than this between messages are no silence worth keeping.
    static constexpr std::int64_t kShortestSilenceMicros = 20'000;
    // Clocks of other origins kept: two tabs of one phone taking the session
    // in turn each find their estimate again.
    static constexpr std::size_t kClocksKept = 2;
    // Presses refused for want of a clock whose first arrival is kept: more
    // than a page keeps waiting.
    static constexpr std::size_t kRefusedKept = 32;

    PhonePresses();

    // Every message the phone sends, as it comes (its own press's included).
    void heard(std::int64_t now);
    // Takes up the clock of that origin (the page's hello), kept or new.
    void useClock(double origin);

    // The game's answer to a clock question: its clock now, remembered until
    // the page reports the exchange.
    std::int64_t answer(double sentMs, std::int64_t now);
    enum class Report {
        Refused,   // of no answer (or of one reported already), or too slow to say anything
        Counted,   // the estimate holds it
        Restarted, // the phone's clock no longer fit its exchanges: the estimate starts afresh from it
    };
    Report report(const ClockReportMessage &report, std::int64_t now);

    enum class Verdict {
        Taken,
        ClockUnknown,  // no estimate vouches for the press's stamp yet: sent again after an exchange
        FromTheFuture, // mapped past its arrival by more than kFutureToleranceMicros even after an exchange since
    };
    struct Decision
    {
        Verdict verdict = Verdict::Taken;
        std::int64_t micros = 0; // the time it is taken at, when taken
        PressTaken taken = PressTaken::AtTouch;
        bool operator==(const Decision &) const = default;
    };
    Decision decide(const PressMessage &press, std::int64_t now);
    // The press was answered for good (acted on or not): its first arrival is forgotten.
    void settled(std::uint64_t seq);
    // The rules started the player's clock with that press, taken lately.
    void started(std::uint64_t seq);

    // How long before its arrival a press's touch may lie and be taken at its word, now.
    std::int64_t allowanceMicros(std::int64_t now) const;
    bool clockKnown() const { return m_clocks.front().estimator.ready(); }
    // The phone's time whose mapping is gameMicros; only when the clock is known.
    double toPhone(std::int64_t gameMicros) const;

private:
    struct PhoneClock
    {
        double origin = 0;
        std::uint64_t epoch = 0;
        ClockEstimator estimator;
        double lastPhoneMs = 0; // a time the estimate is known at
    };
    struct Trip
    {
        std::int64_t atMicros = 0; // when its report came
        std::int64_t micros = 0;
    };
    struct Silence
    {
        std::int64_t from = 0, to = 0;
    };
    // A press taken: the one that started a clock is what the later ones are timed from.
    struct Anchor
    {
        std::uint64_t seq = 0;
        std::uint64_t round = 0;
        std::uint64_t epoch = 0;
        double phoneMs = 0;
        std::int64_t micros = 0;
    };

    PhoneClock &clock() { return m_clocks.front(); }
    // The earliest time the press's arrival explains, and how.
    std::pair<std::int64_t, std::int64_t> earliest(std::int64_t arrival, std::int64_t now) const;
    std::int64_t firstArrival(std::uint64_t seq, std::int64_t now);
    Decision judge(const PressMessage &press, std::int64_t arrival, std::int64_t now);

    std::deque<PhoneClock> m_clocks; // the one in use first
    std::uint64_t m_nextEpoch = 0;
    std::optional<ClockExchange> m_pending; // the game's last answer, awaiting its report
    std::deque<Trip> m_trips;               // those of the span
    std::int64_t m_quickestMicros = kMaxRoundTripMicros;
    std::int64_t m_lastReportAt = 0; // when the last exchange was counted
    std::optional<std::int64_t> m_lastHeard;
    std::deque<Silence> m_silences;
    std::deque<Anchor> m_taken; // the last few, until the rules say what they did
    std::optional<Anchor> m_anchor;
    struct Refused
    {
        std::uint64_t seq = 0;
        std::int64_t firstArrival = 0;
        std::int64_t lastRefused = 0;
    };
    std::deque<Refused> m_refused;
};
