#include "clock_estimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A phone whose clock runs at its own rate from its own origin, reached over
// a link whose two directions each take a base delay plus uniform jitter.
struct Link
{
    const char *name;
    double offsetMs; // the game's clock reads this much when the phone's reads 0
    double drift;    // phone seconds gained per game second
    double upMs, downMs, jitterMs;
    double lossy;                          // the share of exchanges that come back late by a whole retransmission
    double intervalToleranceMicros = 1000; // over 30 s
    // A link that keeps packets in order, the game's answer right behind the
    // acknowledgement of its request: its way down is the later of two draws.
    bool answerBehindAnother = false;
};

void PrintTo(const Link &link, std::ostream *os)
{
    *os << link.name;
}

class Simulation
{
public:
    explicit Simulation(const Link &link, unsigned seed = 7)
        : m_link(link)
        , m_random(seed)
    {
    }

    double phoneMs(double gameMicros) const { return (gameMicros / 1000.0 - m_link.offsetMs) * (1.0 + m_link.drift); }
    // The phone's clock from now on reads as if it had stood still that long
    // (a suspended phone), or, for a negative time, stepped forward.
    void standStill(double ms) { m_link.offsetMs += ms; }
    double gameMicros(double phoneMs) const { return (phoneMs / (1.0 + m_link.drift) + m_link.offsetMs) * 1000.0; }

    // An exchange begun at a game time; the page's clock reads to 0.1 ms.
    // Held up by that much more on the way up: a cut link, the request sent again once it is whole.
    ClockExchange exchange(double gameMicrosAtSend, double heldMs = 0)
    {
        std::uniform_real_distribution<double> jitter(-m_link.jitterMs, m_link.jitterMs);
        std::bernoulli_distribution lost(m_link.lossy);
        const double up = (m_link.upMs + jitter(m_random) + (lost(m_random) ? 200 : 0) + heldMs) * 1000.0;
        double downJitter = jitter(m_random);
        if (m_link.answerBehindAnother)
            downJitter = std::max(downJitter, jitter(m_random));
        const double down = (m_link.downMs + downJitter + (lost(m_random) ? 200 : 0)) * 1000.0;
        return {std::round(phoneMs(gameMicrosAtSend) * 10) / 10, std::llround(gameMicrosAtSend + up),
                std::round(phoneMs(gameMicrosAtSend + up + down) * 10) / 10};
    }

private:
    Link m_link;
    std::mt19937 m_random;
};

class ClockEstimatorTest : public ::testing::TestWithParam<Link>
{
protected:
    // Four exchanges a second for a minute, as the page does.
    void exchangeForAMinute()
    {
        for (int i = 0; i < 240; ++i)
            estimator.add(simulation.exchange(10e6 + i * 250e3));
    }

    Simulation simulation{GetParam()};
    ClockEstimator estimator;
};

// The error of a mapped time never exceeds its bound, and the bound is small
// wherever one exchange of the minute was quick; an interval measured on the
// phone's clock and corrected for its rate is within a millisecond over 30 s.
TEST_P(ClockEstimatorTest, MapsWithinTheBoundAndCorrectsTheRate)
{
    exchangeForAMinute();
    const Link &link = GetParam();
    for (double at : {30e6, 69e6, 70.5e6}) {
        const double phone = simulation.phoneMs(at);
        const double error = static_cast<double>(estimator.toGame(phone)) - at;
        EXPECT_LE(std::abs(error), estimator.boundMicros(phone) + 100) << "at " << at;
        // Asymmetry no exchange can see: the mean one-way difference, halved.
        EXPECT_LE(std::abs(error), std::abs(link.upMs - link.downMs) / 2 * 1000 + link.jitterMs * 1000 + 200);
    }
    const double phoneInterval = (simulation.phoneMs(70e6 + 30e6) - simulation.phoneMs(70e6)) * 1000;
    EXPECT_NEAR(phoneInterval * estimator.rate(), 30e6, link.intervalToleranceMicros);
}

const Link kLinks[] = {
    {"Clean", 5000, 0, 0.3, 0.3, 0.1, 0},
    {"Drift100ppm", -12345.6, 100e-6, 0.5, 0.5, 0.2, 0},
    {"DriftMinus300ppm", 777, -300e-6, 2, 2, 1, 0},
    {"Jitter20ms", 1e6, 100e-6, 20, 20, 10, 0},
    {"Jitter20msLossy", 1e6, 100e-6, 20, 20, 10, 0.02},
    {"Jitter100ms", 3, 100e-6, 100, 100, 50, 0.02, 2000},
    {"Asymmetric", 0, 50e-6, 30, 5, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Links, ClockEstimatorTest, ::testing::ValuesIn(kLinks),
                         [](const auto &row) { return std::string(row.param.name); });

// Over a link that keeps packets in order the way down is usually slower
// than the way up, which no exchange shows: a phone's touches, mapped after
// one to two minutes of exchanges, are early no more than late.
struct InOrderCase
{
    const char *name;
    double wayMs, jitterMs;
    double biasMs, p99Ms; // the mean signed error's bound, and the absolute errors' 99th percentile's
};

void PrintTo(const InOrderCase &row, std::ostream *os)
{
    *os << row.name;
}

class InOrderLinkTest : public ::testing::TestWithParam<InOrderCase>
{
};

TEST_P(InOrderLinkTest, TouchesAreNotMappedEarly)
{
    const InOrderCase &row = GetParam();
    const Link link{"InOrder", 1e6, 100e-6, row.wayMs, row.wayMs, row.jitterMs, 0, 1000, true};
    std::vector<double> errors;
    std::mt19937 random(11);
    for (unsigned phone = 1; phone <= 40; ++phone) {
        Simulation simulation(link, phone);
        ClockEstimator estimator;
        double at = 10e6;
        const int exchanges = 240 + static_cast<int>(phone % 5) * 60;
        for (int i = 0; i < exchanges; ++i, at += 250e3)
            estimator.add(simulation.exchange(at));
        for (int touch = 0; touch < 5; ++touch) {
            const double instant = at + std::uniform_real_distribution<double>(0, 250e3)(random);
            errors.push_back((static_cast<double>(estimator.toGame(simulation.phoneMs(instant))) - instant) / 1000);
        }
    }
    double mean = 0;
    std::vector<double> absolute;
    for (const double e : errors) {
        mean += e / static_cast<double>(errors.size());
        absolute.push_back(std::abs(e));
    }
    std::sort(absolute.begin(), absolute.end());
    const double p99 = absolute[absolute.size() * 99 / 100];
    EXPECT_LE(std::abs(mean), row.biasMs) << "p99 " << p99 << " ms";
    EXPECT_LE(p99, row.p99Ms) << "mean " << mean << " ms";
}

// Every answer behind another packet, the jitter's draws even over its range:
// the harshest such link, where the usual ways put the touches 1.6 and 8.2 ms early.
INSTANTIATE_TEST_SUITE_P(Links, InOrderLinkTest,
                         ::testing::Values(InOrderCase{"Jitter20ms", 20, 10, 0.5, 1.5},
                                           InOrderCase{"Jitter100ms", 100, 50, 2, 5}),
                         [](const auto &row) { return std::string(row.param.name); });

// Ten minutes of exchanges, a phone pressing now and then, and the link cut
// for 5 s in the middle (the request made then arrives when it is whole):
// nothing a link does is taken for the phone's clock stepping.
TEST_P(ClockEstimatorTest, NoLinkRestartsTheEstimate)
{
    const std::uint64_t epoch = estimator.epoch();
    double at = 10e6;
    for (int i = 0; i < 2400; ++i) {
        const bool cut = i == 1200;
        estimator.add(simulation.exchange(at, cut ? 5000 : 0));
        at += cut ? 5.25e6 : 250e3;
        if (i % 37 == 0)
            estimator.toGame(simulation.phoneMs(at));
        ASSERT_EQ(estimator.epoch(), epoch) << "restarted at exchange " << i;
    }
    const double phone = simulation.phoneMs(at);
    EXPECT_LE(std::abs(static_cast<double>(estimator.toGame(phone)) - at), estimator.boundMicros(phone) + 100);
}

// A phone whose clock stood still while it slept (no exchange meanwhile), or
// stepped: the first exchange after it restarts the estimate, from which the
// phone's touches map within their bound, and the minute after it is as good
// as before.
struct Sleep
{
    const char *name;
    double stillMs;      // the phone's clock's step back (forward when negative)
    double asleepMicros; // the game's time without exchanges
};

void PrintTo(const Sleep &sleep, std::ostream *os)
{
    *os << sleep.name;
}

const Sleep kSleeps[] = {
    {"StoodStill1s", 1000, 1e6},        {"StoodStill5s", 5000, 5e6},          {"StoodStill20s", 20000, 20e6},
    {"SteppedForward3s", -3000, 250e3}, {"SteppedForward400ms", -400, 250e3}, {"SteppedBack2s", 2000, 250e3},
};

class ClockEstimatorSleepTest : public ::testing::TestWithParam<std::tuple<Link, Sleep>>
{
};

TEST_P(ClockEstimatorSleepTest, RestartsAtTheFirstExchangeAfterTheClockStepped)
{
    const auto &[link, sleep] = GetParam();
    Simulation simulation(link);
    ClockEstimator estimator;
    double at = 10e6;
    for (int i = 0; i < 240; ++i, at += 250e3)
        estimator.add(simulation.exchange(at));
    const std::uint64_t epoch = estimator.epoch();

    simulation.standStill(sleep.stillMs);
    at += sleep.asleepMicros;
    // A touch as the phone wakes, its press sent before any exchange.
    const double touch = std::round(simulation.phoneMs(at) * 10) / 10;
    const auto arrival = std::llround(at + link.upMs * 1000);
    // A clock stepped back reads as it did before its last exchanges: only
    // the next exchange tells (a clock that stood still reads on from them).
    EXPECT_EQ(estimator.exchangedSince(touch), sleep.asleepMicros < 1e6 && sleep.stillMs > 0);
    EXPECT_EQ(estimator.fitsArrival(touch, arrival), sleep.stillMs > 0)
        << "a clock stepped forward maps the touch past its own arrival";

    estimator.add(simulation.exchange(at));
    EXPECT_EQ(estimator.epoch(), epoch + 1);
    EXPECT_TRUE(estimator.exchangedSince(touch));
    EXPECT_TRUE(estimator.fitsArrival(touch, arrival));
    at += 250e3;
    const double woken = simulation.phoneMs(at);
    EXPECT_LE(std::abs(static_cast<double>(estimator.toGame(woken)) - at), estimator.boundMicros(woken) + 100);
    EXPECT_DOUBLE_EQ(estimator.rate(), 1.0) << "nothing of the rate before the step is kept";

    for (int i = 0; i < 240; ++i, at += 250e3)
        estimator.add(simulation.exchange(at));
    EXPECT_EQ(estimator.epoch(), epoch + 1);
    const double later = simulation.phoneMs(at);
    const double error = static_cast<double>(estimator.toGame(later)) - at;
    EXPECT_LE(std::abs(error), estimator.boundMicros(later) + 100);
    EXPECT_LE(std::abs(error), link.jitterMs * 1000 + 200);
}

INSTANTIATE_TEST_SUITE_P(Sleeps, ClockEstimatorSleepTest,
                         ::testing::Combine(::testing::Values(kLinks[0], kLinks[4], kLinks[5]),
                                            ::testing::ValuesIn(kSleeps)),
                         [](const auto &row) {
                             return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
                         });

TEST(ClockEstimator, AnExchangeFitsWhereItsAnswerLiesInItsWindow)
{
    ClockEstimator estimator;
    EXPECT_TRUE(estimator.fits({0.0, 123, 1.0})) << "anything fits before the first exchange";
    estimator.add({1000.0, 5'000'500, 1001.0}); // game = phone + 4000 ms, to half a millisecond
    const std::uint64_t epoch = estimator.epoch();
    // Twice the bound (0.7 ms) plus 25 ms either side of the window [6'000, 6'010] ms.
    EXPECT_TRUE(estimator.fits({2000.0, 6'000'000 + 10 * 1000 + 25'000, 2010.0}));
    EXPECT_FALSE(estimator.fits({2000.0, 6'000'000 + 10 * 1000 + 27'000, 2010.0}));
    EXPECT_TRUE(estimator.fits({2000.0, 6'000'000 - 25'000, 2010.0}));
    EXPECT_FALSE(estimator.fits({2000.0, 6'000'000 - 27'000, 2010.0}));
    EXPECT_EQ(estimator.epoch(), epoch) << "asking changes nothing";
}

TEST(ClockEstimator, SymmetricExchangeGivesTheOffsetExactly)
{
    ClockEstimator estimator;
    estimator.add({1000.0, 5'001'500, 1003.0}); // 3 ms round trip, game = phone + 4000 ms
    EXPECT_EQ(estimator.toGame(2000.0), 6'000'000);
    EXPECT_DOUBLE_EQ(estimator.boundMicros(1001.5), 1500 + 100) << "half the round trip, and the clock's resolution";
    EXPECT_DOUBLE_EQ(estimator.rate(), 1.0) << "no rate from one exchange";
}

TEST(ClockEstimator, PrefersTheShortestRoundTripOverTheLatest)
{
    ClockEstimator estimator;
    estimator.add({1000.0, 5'000'500, 1001.0}); // quick: game = phone + 4000 ms
    estimator.add({1100.0, 5'180'000, 1200.0}); // slow and lopsided: says + 4030 ms
    EXPECT_EQ(estimator.toGame(1300.0), 5'300'000);
}

TEST(ClockEstimator, AQuickExchangeHoldsTheMappingInsideItsWindow)
{
    // Twenty seconds of a link whose way up always takes 30 ms and way down
    // 10 ms: the fitted lines put the phone 10 ms off. Then one exchange
    // quick both ways (1 ms) shows where the game's clock really is.
    ClockEstimator estimator;
    constexpr std::int64_t kOffset = 4'000'000; // game = phone + 4000 ms
    for (int i = 0; i < 80; ++i) {
        const double sent = 1000.0 + i * 250.0;
        estimator.add({sent, std::llround(sent * 1000) + kOffset + 30'000, sent + 40});
    }
    estimator.add({21'000.0, 21'001'000 + kOffset, 21'002.0});
    EXPECT_NEAR(static_cast<double>(estimator.toGame(21'500.0)), 21'500'000 + kOffset, 1000 + 100 + 50);
}

TEST(ClockEstimator, AFewNoisyExchangesStretchNoInterval)
{
    // Three exchanges six seconds apart whose offsets differ only by their jitter.
    ClockEstimator estimator;
    estimator.add({0.0, 10'000, 20.0});
    estimator.add({3000.0, 3'005'000, 3020.0});
    estimator.add({6000.0, 6'010'000, 6020.0});
    EXPECT_NEAR(estimator.rate(), 1.0, 200e-6);
}

// Over a few seconds of exchanges the slopes are their jitter: no drift is
// fitted, or an interval measured on the phone's clock would be stretched by it.
TEST(ClockEstimator, FitsNoDriftFromAFewSecondsOfExchanges)
{
    for (double seconds : {1.0, 3.0, 9.0}) {
        Simulation simulation({"Jittery", 777, 0, 1, 1, 0.5, 0});
        ClockEstimator estimator;
        for (double at = 1e6; at < 1e6 + seconds * 1e6; at += 100e3)
            estimator.add(simulation.exchange(at));
        EXPECT_NEAR(estimator.rate(), 1.0, 5e-6) << seconds << " s of exchanges; 30 s stretched by 0.15 ms at most";
    }
}

// The estimate follows the exchanges made after a press: a phone pressing
// every few seconds for a minute and a half, its clock 300 ppm fast, is mapped
// as well at its last press as the exchanges allow, and its rate is known.
TEST(ClockEstimator, RenewsTheFitAsExchangesCome)
{
    Simulation simulation({"Drifting", 4321, 300e-6, 2, 2, 0.5, 0});
    ClockEstimator estimator;
    double at = 1e6;
    for (int press = 0; press < 18; ++press) {
        for (int i = 0; i < 20; ++i, at += 250e3)
            estimator.add(simulation.exchange(at));
        const double phone = simulation.phoneMs(at);
        EXPECT_NEAR(static_cast<double>(estimator.toGame(phone)), at, 2500) << "press " << press;
    }
    EXPECT_NEAR(estimator.rate(), 1 / (1 + 300e-6), 20e-6);
}

TEST(ClockEstimator, KeepsABoundedHistory)
{
    ClockEstimator estimator;
    for (int i = 0; i < 1000; ++i)
        estimator.add({i * 1000.0, i * 1'000'000 + 10'000'500, i * 1000.0 + 1});
    EXPECT_EQ(estimator.toGame(0), 10'000'000);
    EXPECT_EQ(estimator.epoch(), 0U);
}

} // namespace
