#include "phone_presses.h"

#include <algorithm>
#include <cmath>

namespace {

// Silences kept back this far: a press refused for want of a clock is judged
// at its first arrival, once an exchange vouches for the clock.
constexpr std::int64_t kSilencesKeptMicros = 60'000'000;
constexpr std::size_t kSilencesKept = 256;
// Presses taken whose outcome the rules are yet to tell: a phone presses a few times a second at most.
constexpr std::size_t kTakenKept = 16;
// The game's clock reads from an arbitrary start: no press is timed at its very beginning.
constexpr std::int64_t kEarliestMicros = 2;

} // namespace

PhonePresses::PhonePresses()
{
    useClock(0);
}

void PhonePresses::heard(std::int64_t now)
{
    if (m_lastHeard && now - *m_lastHeard >= kShortestSilenceMicros) {
        m_silences.push_back({*m_lastHeard, now});
        if (m_silences.size() > kSilencesKept)
            m_silences.pop_front();
    }
    while (!m_silences.empty() && now - m_silences.front().to > kSilencesKeptMicros)
        m_silences.pop_front();
    m_lastHeard = now;
}

void PhonePresses::useClock(double origin)
{
    m_pending.reset();
    const auto kept
        = std::find_if(m_clocks.begin(), m_clocks.end(), [origin](const PhoneClock &c) { return c.origin == origin; });
    if (kept != m_clocks.end()) {
        PhoneClock found = std::move(*kept);
        m_clocks.erase(kept);
        m_clocks.push_front(std::move(found));
        return;
    }
    m_clocks.push_front(PhoneClock{});
    m_clocks.front().origin = origin;
    m_clocks.front().epoch = m_nextEpoch++;
    if (m_clocks.size() > kClocksKept)
        m_clocks.pop_back();
}

std::int64_t PhonePresses::answer(double sentMs, std::int64_t now)
{
    m_pending = ClockExchange{sentMs, now, 0};
    return now;
}

PhonePresses::Report PhonePresses::report(const ClockReportMessage &report, std::int64_t now)
{
    // Only the answer the game gave last counts, and once.
    const bool matches = m_pending && m_pending->sentMs == report.sentMs && m_pending->gameMicros == report.gameMicros;
    const double claimedMicros = (report.receivedMs - report.sentMs) * 1000.0;
    if (!matches || claimedMicros < 0 || claimedMicros > static_cast<double>(kMaxRoundTripMicros))
        return Report::Refused;
    m_pending.reset();
    const std::int64_t trip = now - report.gameMicros;
    if (trip > kMaxRoundTripMicros)
        return Report::Refused;

    PhoneClock &phone = clock();
    const std::uint64_t estimate = phone.estimator.epoch();
    phone.estimator.add({report.sentMs, report.gameMicros, report.receivedMs});
    const bool restarted = phone.estimator.epoch() != estimate;
    // Presses on either side of a restart share no clock, so none is timed from another.
    if (restarted)
        phone.epoch = m_nextEpoch++;
    phone.lastPhoneMs = report.receivedMs;
    m_trips.push_back({now, trip});
    while (now - m_trips.front().atMicros > kSpanMicros)
        m_trips.pop_front();
    m_quickestMicros = std::min(m_quickestMicros, trip);
    m_lastReportAt = now;
    return restarted ? Report::Restarted : Report::Counted;
}

std::int64_t PhonePresses::allowanceMicros(std::int64_t now) const
{
    std::int64_t slowest = 0, quickest = kMaxRoundTripMicros;
    std::size_t recent = 0;
    for (const Trip &trip : m_trips) {
        if (now - trip.atMicros <= kSpanMicros) {
            slowest = std::max(slowest, trip.micros);
            quickest = std::min(quickest, trip.micros);
            ++recent;
        }
    }
    if (recent < kFewExchanges)
        slowest = quickest = m_quickestMicros;
    // A message takes at most a round trip, and a slow one of those is seen;
    // the estimate may be off by half the quickest.
    return std::min(slowest + quickest / 2, kLinkCapMicros) + kPageMarginMicros;
}

std::pair<std::int64_t, std::int64_t> PhonePresses::earliest(std::int64_t arrival, std::int64_t now) const
{
    const std::int64_t byLink = arrival - allowanceMicros(now);
    // A silence that ended by the press's arrival, or within the allowance
    // before it, held the press up.
    std::int64_t silence = 0;
    for (const Silence &gap : m_silences) {
        if (gap.to <= arrival && gap.to >= byLink)
            silence = std::max(silence, std::min(gap.to - gap.from, kMaxSilenceMicros));
    }
    return {std::max(byLink, kEarliestMicros), std::max(byLink - silence, kEarliestMicros)};
}

std::int64_t PhonePresses::firstArrival(std::uint64_t seq, std::int64_t now)
{
    const auto known
        = std::find_if(m_refused.begin(), m_refused.end(), [seq](const Refused &r) { return r.seq == seq; });
    if (known != m_refused.end())
        return known->firstArrival;
    m_refused.push_back({seq, now, 0});
    if (m_refused.size() > kRefusedKept)
        m_refused.pop_front();
    return now;
}

void PhonePresses::settled(std::uint64_t seq)
{
    std::erase_if(m_refused, [seq](const Refused &r) { return r.seq == seq; });
}

void PhonePresses::started(std::uint64_t seq)
{
    const auto taken = std::find_if(m_taken.begin(), m_taken.end(), [seq](const Anchor &a) { return a.seq == seq; });
    if (taken != m_taken.end())
        m_anchor = *taken;
}

PhonePresses::Decision PhonePresses::decide(const PressMessage &press, std::int64_t now)
{
    // Kept until the press is settled, in case the clock is unknown now.
    const std::int64_t arrival = firstArrival(press.seq, now);
    const bool earlierWaits = std::any_of(m_refused.begin(), m_refused.end(), [&](const Refused &r) {
        return r.seq < press.seq && r.lastRefused > m_lastReportAt;
    });
    const Decision decision = earlierWaits ? Decision{Verdict::ClockUnknown} : judge(press, arrival, now);
    if (decision.verdict == Verdict::ClockUnknown) {
        for (Refused &r : m_refused) {
            if (r.seq == press.seq)
                r.lastRefused = now;
        }
    }
    return decision;
}

PhonePresses::Decision PhonePresses::judge(const PressMessage &press, std::int64_t arrival, std::int64_t now)
{
    PhoneClock &phone = clock();
    if (!phone.estimator.ready())
        return {Verdict::ClockUnknown};
    std::int64_t at = phone.estimator.toGame(press.phoneMs);
    // Mapped beyond what its arrival allows: a clock that stepped forward
    // since the last exchange, which the next one restarts the estimate
    // from; still so after an exchange since its arrival, no touch at all.
    if (at > arrival + kFutureToleranceMicros && m_lastReportAt > arrival) {
        settled(press.seq);
        return {Verdict::FromTheFuture};
    }
    if (at > arrival + kFutureToleranceMicros || !phone.estimator.fitsArrival(press.phoneMs, arrival))
        return {Verdict::ClockUnknown};
    const bool anchored = m_anchor && m_anchor->round == press.round && m_anchor->epoch == phone.epoch;
    if (anchored) {
        const double phoneMicros = (press.phoneMs - m_anchor->phoneMs) * 1000.0;
        at = m_anchor->micros + std::llround(phoneMicros * phone.estimator.rate());
    }
    // The touch came before its message: a mapping past its arrival is the estimate's error.
    at = std::max(std::min(at, arrival), kEarliestMicros);
    const auto [byLink, bySilence] = earliest(arrival, now);
    // Mapped earlier than the link explains and not exchanged since: the
    // phone may have slept with its clock standing still, which looks like a
    // silence. Once an exchange has confirmed or restarted the estimate, the
    // resent press maps as the clock now is, and is judged at its first arrival.
    if (at < byLink && !phone.estimator.exchangedSince(press.phoneMs))
        return {Verdict::ClockUnknown};
    PressTaken taken = PressTaken::AtTouch;
    if (at < bySilence) {
        at = bySilence;
        taken = PressTaken::Late;
    } else if (at < byLink) {
        taken = PressTaken::AfterSilence;
    }
    m_taken.push_back({press.seq, press.round, phone.epoch, press.phoneMs, at});
    if (m_taken.size() > kTakenKept)
        m_taken.pop_front();
    settled(press.seq);
    return {Verdict::Taken, at, taken};
}

double PhonePresses::toPhone(std::int64_t gameMicros) const
{
    // The mapping is a line, or nearly, so a few steps along its rate find it to the microsecond.
    const PhoneClock &phone = m_clocks.front();
    double phoneMs = phone.lastPhoneMs;
    for (int step = 0; step < 3; ++step)
        phoneMs += static_cast<double>(gameMicros - phone.estimator.toGame(phoneMs)) / 1000.0 / phone.estimator.rate();
    return phoneMs;
}
