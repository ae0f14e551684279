#include "phone_presses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Verdict = PhonePresses::Verdict;
using Decision = PhonePresses::Decision;

// The phone's clock: milliseconds from its page's load, here 40 s after the
// game's clock began, running `skew` fast.
struct PhoneTime
{
    double skew = 0;
    double ms(std::int64_t gameMicros) const
    {
        return static_cast<double>(gameMicros - 40'000'000) / 1000.0 * (1 + skew);
    }
};

// One way of a link that keeps its messages in order, as TCP over Wi-Fi
// does: each takes its delay, and never overtakes the one before.
class Way
{
public:
    Way(double meanMs, double jitterMs, double lossPercent, std::uint32_t seed)
        : m_mean(meanMs)
        , m_jitter(jitterMs)
        , m_loss(lossPercent / 100)
        , m_random(seed)
    {
    }
    // A stall holds every message sent within it until it ends.
    void stall(std::int64_t from, std::int64_t to) { m_stall = {from, to}; }
    std::int64_t arrival(std::int64_t sent)
    {
        std::uniform_real_distribution<double> unit(0, 1);
        double ms = m_mean + m_jitter * (2 * unit(m_random) - 1);
        // A lost segment is sent again after the shortest retransmission timeout.
        if (unit(m_random) < m_loss)
            ms += 200;
        std::int64_t at = sent + static_cast<std::int64_t>(ms * 1000);
        if (m_stall && sent >= m_stall->first && sent < m_stall->second)
            at = std::max(at, m_stall->second + static_cast<std::int64_t>(m_mean * 1000));
        m_last = std::max(m_last, at);
        return m_last;
    }

private:
    double m_mean, m_jitter, m_loss;
    std::mt19937 m_random;
    std::optional<std::pair<std::int64_t, std::int64_t>> m_stall;
    std::int64_t m_last = 0;
};

struct LinkCase
{
    const char *name;
    double meanMs, jitterMs, lossPercent, skew;
    bool stall; // 2 s, both ways, in the middle of the play
};

// An honest page on the link: it asks the game's clock as the page does (at
// once on its answer it reports, and asks again 150 ms later over its first
// ten exchanges, 250 ms after; a question unanswered for 1.5 s is asked
// anew), and touches now and then, sending each press up to 120 ms after the
// touch (the page in Blink sent a press up to 104 ms after its touch, 120 ms
// with its CPU slowed 4 or 6 times). Every message
// reaches the game in the order the link delivers them.
class HonestLinkTest : public ::testing::TestWithParam<LinkCase>
{
protected:
    struct Touch
    {
        std::int64_t at;
        std::int64_t sent;
        std::uint64_t seq;
    };
    struct Arrival
    {
        std::int64_t at;
        enum { Request, Report, Press } kind;
        double sentMs = 0;
        std::int64_t answered = 0; // the game's answer a report reports
        double receivedMs = 0;
        std::uint64_t seq = 0;
    };
};

TEST_P(HonestLinkTest, EveryPressIsTakenAtItsTouch)
{
    const LinkCase &link = GetParam();
    const PhoneTime phone{link.skew};
    Way up(link.meanMs, link.jitterMs, link.lossPercent, 1);
    Way down(link.meanMs, link.jitterMs, link.lossPercent, 2);
    constexpr std::int64_t kBegin = 100'000'000;
    constexpr std::int64_t kEnd = kBegin + 120'000'000;
    if (link.stall) {
        up.stall(kBegin + 60'000'000, kBegin + 62'000'000);
        down.stall(kBegin + 60'000'000, kBegin + 62'000'000);
    }

    // The touches: every 700 to 2300 ms from 10 s on, several in the stall.
    std::mt19937 random(3);
    std::uniform_int_distribution<std::int64_t> gap(700'000, 2'300'000), hold(0, 120'000);
    std::vector<Touch> touches;
    for (std::int64_t at = kBegin + 10'000'000; at < kEnd - 5'000'000; at += gap(random))
        touches.push_back({at, at + hold(random), touches.size() + 1});
    if (link.stall) {
        for (std::int64_t at = kBegin + 60'100'000; at < kBegin + 62'000'000; at += 450'000)
            touches.push_back({at, at + hold(random), touches.size() + 1});
        std::sort(touches.begin(), touches.end(), [](const Touch &a, const Touch &b) { return a.sent < b.sent; });
    }

    // What reaches the game, and when: the page's exchanges follow the game's answers.
    std::vector<Arrival> arrivals;
    std::size_t next = 0;
    auto sendUp = [&](std::int64_t sent, Arrival message) {
        for (; next < touches.size() && touches[next].sent <= sent; ++next) {
            Arrival press{up.arrival(touches[next].sent), Arrival::Press};
            press.sentMs = phone.ms(touches[next].at);
            press.seq = touches[next].seq;
            arrivals.push_back(press);
        }
        message.at = up.arrival(sent);
        arrivals.push_back(message);
        return message.at;
    };
    int exchanges = 0;
    for (std::int64_t asked = kBegin; asked < kEnd;) {
        const std::int64_t heard = sendUp(asked, {0, Arrival::Request, phone.ms(asked)});
        const std::int64_t answerBack = down.arrival(heard);
        if (answerBack - asked > 1'500'000) { // asked anew; the late answer no longer matches
            asked += 1'500'000;
            continue;
        }
        Arrival report{0, Arrival::Report, phone.ms(asked), heard, phone.ms(answerBack)};
        sendUp(answerBack, report);
        asked = answerBack + (++exchanges < 10 ? 150'000 : 250'000);
    }
    sendUp(kEnd + 10'000'000, {0, Arrival::Request, 0});
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival &a, const Arrival &b) { return a.at < b.at; });

    PhonePresses presses;
    int taken = 0, afterSilence = 0, resent = 0;
    double worstMs = 0;
    std::vector<Arrival> refused; // sent again right after the next report, as the page does
    auto decide = [&](const Arrival &message, std::int64_t at) {
        const Decision decision = presses.decide({1, message.seq, 1, message.sentMs}, at);
        if (decision.verdict == Verdict::ClockUnknown) {
            refused.push_back(message);
            return;
        }
        ASSERT_EQ(decision.verdict, Verdict::Taken) << "press " << message.seq;
        EXPECT_NE(decision.taken, PressTaken::Late) << "press " << message.seq;
        const auto touch
            = std::find_if(touches.begin(), touches.end(), [&](const Touch &t) { return t.seq == message.seq; });
        worstMs = std::max(worstMs, std::abs(static_cast<double>(decision.micros - touch->at) / 1000.0));
        ++taken;
        afterSilence += decision.taken == PressTaken::AfterSilence;
    };
    for (const Arrival &message : arrivals) {
        presses.heard(message.at);
        switch (message.kind) {
        case Arrival::Request:
            presses.answer(message.sentMs, message.at);
            break;
        case Arrival::Report:
            if (presses.report({message.sentMs, message.answered, message.receivedMs}, message.at)
                != PhonePresses::Report::Refused) {
                std::vector<Arrival> again;
                std::swap(again, refused);
                for (const Arrival &press : again) {
                    ++resent;
                    decide(press, message.at);
                }
            }
            break;
        case Arrival::Press:
            decide(message, message.at);
            break;
        }
    }
    EXPECT_EQ(taken, static_cast<int>(touches.size()));
    // At its touch: within what the estimate itself may be wrong by on such a link.
    EXPECT_LE(worstMs, std::max(2.0, link.jitterMs / 2)) << "never moved";
    if (!link.stall && link.lossPercent == 0) {
        EXPECT_EQ(afterSilence, 0) << "no mark on a link that held nothing up";
    }
    std::printf("%s: %d presses, %d after a silence, %d sent again, the worst %.2f ms from its touch\n", link.name,
                taken, afterSilence, resent, worstMs);
}

const LinkCase kLinks[] = {
    {"Loopback", 0.05, 0.03, 0, 0, false},    {"Wifi20ms", 20, 10, 0, 0, false},
    {"Slow100ms", 100, 50, 0, 0, false},      {"Lossy20ms", 20, 10, 2, 0, false},
    {"Skewed20ms", 20, 10, 0, 100e-6, false}, {"Slow200ms", 200, 100, 0, 0, false},
    {"Steady300ms", 300, 0, 0, 0, false},     {"Stall2sAt20ms", 20, 10, 0, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Links, HonestLinkTest, ::testing::ValuesIn(kLinks),
                         [](const auto &row) { return std::string(row.param.name); });

// A phone on a steady link whose every message takes `upMs` one way and
// `downMs` the other, exchanging four times a second; the page may hold its
// reports back, as a forger's page would to look slower.
class PhonePressesTest : public ::testing::Test
{
protected:
    void exchange(double upMs, double downMs, double heldMs = 0)
    {
        const double sentMs = phone.ms(now);
        advance(upMs);
        presses.heard(now);
        const std::int64_t answered = presses.answer(sentMs, now);
        advance(downMs);
        const double receivedMs = phone.ms(now);
        advance(heldMs + upMs);
        presses.heard(now);
        lastReport = presses.report({sentMs, answered, receivedMs}, now);
    }
    // `count` exchanges, each asked 250 ms after the answer before it came, the
    // last report coming `quietMs` before now.
    void play(double upMs, double downMs, double heldMs = 0, double quietMs = 0, int count = 48)
    {
        for (int n = 0; n < count; ++n) {
            if (n > 0)
                advance(std::max(0.0, 250 - upMs));
            exchange(upMs, downMs, heldMs);
        }
        advance(quietMs);
    }
    // A press arriving now, touched `earlyMs` before.
    Decision press(std::uint64_t seq, double earlyMs, std::uint64_t round = 1)
    {
        presses.heard(now);
        return presses.decide({1, seq, round, phone.ms(now) - earlyMs}, now);
    }
    void advance(double ms) { now += static_cast<std::int64_t>(ms * 1000); }

    PhoneTime phone;
    std::int64_t now = 100'000'000;
    PhonePresses presses;
    PhonePresses::Report lastReport = PhonePresses::Report::Refused;
};

struct AllowanceCase
{
    const char *name;
    double upMs, downMs, heldMs; // the link each way, and how long the page holds its reports back
    double quietMs;              // nothing heard from the phone for this long before the press
    double earlyMs;              // the press's claimed touch before its arrival
    PressTaken taken;
    double takenEarlyMs; // how long before its arrival it is taken at
};

class AllowanceTest : public PhonePressesTest, public ::testing::WithParamInterface<AllowanceCase>
{
};

// The figures are written out: 150 ms of the page's own delay, plus the
// slowest round trip the game timed in the last 10 s and half the quickest,
// at most 400 ms of those; beyond that, the longest silence that ended
// within the allowance before the press's arrival. A page that exchanges
// four times a second leaves 250 ms gaps between its questions and the
// reports before them.
TEST_P(AllowanceTest, BoundsHowEarlyAPressMayLie)
{
    const AllowanceCase &c = GetParam();
    play(c.upMs, c.downMs, c.heldMs, c.quietMs);
    const Decision decision = press(1, c.earlyMs);
    ASSERT_EQ(decision.verdict, Verdict::Taken);
    EXPECT_EQ(decision.taken, c.taken);
    EXPECT_NEAR(static_cast<double>(now - decision.micros) / 1000.0, c.takenEarlyMs, 0.01);
}

const AllowanceCase kAllowanceCases[] = {
    // 20 ms each way: 40 + 20 + 150 = 210 ms. 180 ms after the last report:
    // the 180 ms silence, and the 40 ms before the report, end within it.
    {"QuickLinkAtItsTouch", 20, 20, 0, 180, 210, PressTaken::AtTouch, 210},
    {"QuickLinkAfterASilence", 20, 20, 0, 180, 390, PressTaken::AfterSilence, 390},
    {"QuickLinkLate", 20, 20, 0, 180, 391, PressTaken::Late, 390},
    {"QuickLinkLongAfterItsTouch", 20, 20, 0, 180, 5000, PressTaken::Late, 390},
    // 300 ms each way: 600 + 300 is capped at 400, plus 150.
    {"SteadySlowLink", 300, 300, 0, 0, 550, PressTaken::AtTouch, 550},
    // The page holds each report 300 ms on a 0.3 ms link: its own round
    // trips are the game's, and a slower link gains it no more than 400 ms.
    {"ReportsHeld300ms", 0.3, 0.3, 300, 200, 550, PressTaken::AtTouch, 550},
    {"ReportsHeld300msNoFurther", 0.3, 0.3, 300, 200, 560, PressTaken::AfterSilence, 560},
    // Held 1.5 s, its silences are 1.5 s: a stop 1.52 s early is taken at its
    // word only as one after a silence, which the host sees.
    {"ReportsHeld1500ms", 0.3, 0.3, 1500, 10, 1520, PressTaken::AfterSilence, 1520},
};

INSTANTIATE_TEST_SUITE_P(Links, AllowanceTest, ::testing::ValuesIn(kAllowanceCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PhonePressesTest, TheGameTimesItsOwnRoundTripsAndCountsEachOnce)
{
    play(0.3, 0.3);
    EXPECT_EQ(presses.allowanceMicros(now), 150'000 + 600 + 300);
    // The page claims a 300 ms round trip of its own: nothing changes.
    const double sentMs = phone.ms(now);
    const std::int64_t answered = presses.answer(sentMs, now);
    advance(0.6);
    EXPECT_EQ(presses.report({sentMs, answered, sentMs + 300}, now), PhonePresses::Report::Counted);
    EXPECT_EQ(presses.allowanceMicros(now), 150'000 + 600 + 300);
    // Replayed a second later, it would be a 1 s round trip: it is refused, and counts for nothing.
    advance(1000);
    EXPECT_EQ(presses.report({sentMs, answered, sentMs + 300}, now), PhonePresses::Report::Refused);
    EXPECT_EQ(presses.allowanceMicros(now), 150'000 + 600 + 300);
}

// A slow round trip counts for 10 s after it was timed; a silence explains
// no more than 10 s.
TEST_F(PhonePressesTest, ASlowRoundTripCountsForTenSecondsAndASilenceForTenAtMost)
{
    play(0.3, 0.3, 300);
    play(0.3, 0.3, 0, 0, 30);
    EXPECT_EQ(presses.allowanceMicros(now), 150'000 + 300'600 + 300)
        << "the slow ones of the last 10 s, half the quick";
    play(0.3, 0.3, 0, 0, 18);
    EXPECT_EQ(presses.allowanceMicros(now), 150'000 + 600 + 300);

    // Back after 11 s away, two slow exchanges are too few to say what the link is: the quickest ever counts.
    advance(11'000);
    play(0.3, 0.3, 300, 0, 2);
    EXPECT_EQ(presses.allowanceMicros(now), 150'000 + 600 + 300);

    advance(30'000); // nothing heard for 30 s
    const std::int64_t arrival = now;
    const double stamp = phone.ms(now) - 20'000;
    presses.heard(now);
    EXPECT_EQ(presses.decide({1, 1, 1, stamp}, now).verdict, Verdict::ClockUnknown)
        << "not exchanged since its stamp: perhaps a clock that stood still";
    exchange(0.3, 0.3);
    presses.heard(now);
    const Decision resent = presses.decide({1, 1, 1, stamp}, now);
    EXPECT_EQ(resent.taken, PressTaken::Late);
    EXPECT_EQ(arrival - resent.micros, 150'000 + 600 + 300 + 10'000'000);
}

TEST_F(PhonePressesTest, AnExchangeSlowerThanTenSecondsSaysNothing)
{
    // Timed by the game, or claimed by the page: either is no exchange, and the clock stays unknown.
    for (const auto &[gameMs, claimedMs] : {std::pair{10'001.0, 1.0}, std::pair{1.0, 10'001.0}}) {
        const double sentMs = phone.ms(now);
        const std::int64_t answered = presses.answer(sentMs, now);
        advance(gameMs);
        EXPECT_EQ(presses.report({sentMs, answered, sentMs + claimedMs}, now), PhonePresses::Report::Refused);
        EXPECT_EQ(press(1, 10).verdict, Verdict::ClockUnknown);
    }
    const double sentMs = phone.ms(now);
    const std::int64_t answered = presses.answer(sentMs, now);
    advance(10'000);
    EXPECT_EQ(presses.report({sentMs, answered, sentMs + 10'000}, now), PhonePresses::Report::Counted);
}

// A press mapped past its arrival waits for an exchange (the phone's clock
// may have stepped forward); mapped more than a second past it still after
// one, it is no touch, and refused for good.
TEST_F(PhonePressesTest, APressFromTheFutureIsNoTouch)
{
    play(5, 5);
    const double ahead100s = phone.ms(now) + 100'000, ahead1s = phone.ms(now) + 1'001, ahead900ms = phone.ms(now) + 900;
    for (const auto &[seq, phoneMs] : {std::pair{1, ahead100s}, std::pair{2, ahead1s}, std::pair{3, ahead900ms}})
        EXPECT_EQ(presses.decide({1, std::uint64_t(seq), 1, phoneMs}, now).verdict, Verdict::ClockUnknown) << seq;
    exchange(5, 5);
    EXPECT_EQ(presses.decide({1, 1, 1, ahead100s}, now).verdict, Verdict::FromTheFuture);
    EXPECT_EQ(presses.decide({1, 2, 1, ahead1s}, now).verdict, Verdict::FromTheFuture);
    EXPECT_EQ(presses.decide({1, 3, 1, ahead900ms}, now).verdict, Verdict::ClockUnknown)
        << "within a second: a clock that stepped, which the exchange's estimate does not yet show";
    exchange(5, 5);
    EXPECT_EQ(press(4, 20).verdict, Verdict::Taken);
}

// A press refused while no exchange vouched for the clock keeps its first
// arrival: its resend, once one has, is taken at its touch.
TEST_F(PhonePressesTest, APressRefusedForAnUnknownClockKeepsItsTouch)
{
    const std::int64_t touch = now;
    advance(60);
    const std::int64_t firstArrival = now;
    EXPECT_EQ(presses.decide({1, 1, 1, phone.ms(touch)}, now).verdict, Verdict::ClockUnknown);
    advance(3000);
    exchange(20, 20);
    presses.heard(now);
    const Decision resent = presses.decide({1, 1, 1, phone.ms(touch)}, now);
    EXPECT_EQ(resent, (Decision{Verdict::Taken, touch, PressTaken::AtTouch}));
    EXPECT_GT(now - firstArrival, 3'000'000);

    // Settled, it is forgotten: a press of that number again is judged at its own arrival.
    play(20, 20);
    EXPECT_EQ(presses.decide({1, 1, 1, phone.ms(touch)}, now).taken, PressTaken::Late);
}

// Presses are answered in their order: a later press waits while an earlier
// one waits for the clock, until the next exchange, after which the page
// sends them again in order.
TEST_F(PhonePressesTest, ALaterPressWaitsForAnEarlierOneRefused)
{
    play(20, 20);
    advance(2000); // a stall: nothing heard
    presses.heard(now);
    const double stalled = phone.ms(now - 1'500'000), after = phone.ms(now - 30'000);
    EXPECT_EQ(presses.decide({1, 1, 1, stalled}, now).verdict, Verdict::ClockUnknown);
    EXPECT_EQ(presses.decide({1, 2, 1, after}, now).verdict, Verdict::ClockUnknown) << "behind the first";
    exchange(20, 20);
    presses.heard(now);
    EXPECT_EQ(presses.decide({1, 1, 1, stalled}, now).taken, PressTaken::AfterSilence);
    EXPECT_EQ(presses.decide({1, 2, 1, after}, now).taken, PressTaken::AtTouch);
    // A waiting press the page never sends again holds up no press after the next exchange.
    advance(3000);
    presses.heard(now);
    EXPECT_EQ(presses.decide({1, 3, 1, phone.ms(now - 2'900'000)}, now).verdict, Verdict::ClockUnknown);
    exchange(20, 20);
    presses.heard(now);
    EXPECT_EQ(presses.decide({1, 4, 1, phone.ms(now - 20'000)}, now).verdict, Verdict::Taken);
}

// A player's press after the one that started its clock is timed from that
// one by the phone's own clock, not through the estimate; another round's
// press maps through the estimate again.
TEST_F(PhonePressesTest, TheStopIsTimedFromItsStartByThePhonesClock)
{
    play(20, 20);
    const Decision start = press(1, -5); // stamped 5 ms past its arrival: taken at the arrival
    EXPECT_EQ(start, (Decision{Verdict::Taken, now, PressTaken::AtTouch}));
    presses.started(1);
    play(20, 20);
    const Decision stop = press(3, 30);
    EXPECT_NEAR(static_cast<double>(stop.micros), static_cast<double>(now - 30'000 - 5'000), 2)
        << "the span on the phone's clock from the start";
    EXPECT_NEAR(static_cast<double>(press(4, 30, 2).micros), static_cast<double>(now - 30'000), 2);
}

} // namespace
