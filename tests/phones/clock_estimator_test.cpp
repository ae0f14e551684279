#include "clock_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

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
};

void PrintTo(const Link &link, std::ostream *os)
{
    *os << link.name;
}

class Simulation
{
public:
    explicit Simulation(const Link &link)
        : m_link(link)
    {
    }

    double phoneMs(double gameMicros) const { return (gameMicros / 1000.0 - m_link.offsetMs) * (1.0 + m_link.drift); }
    double gameMicros(double phoneMs) const { return (phoneMs / (1.0 + m_link.drift) + m_link.offsetMs) * 1000.0; }

    // An exchange begun at a game time; the page's clock reads to 0.1 ms.
    ClockExchange exchange(double gameMicrosAtSend)
    {
        std::uniform_real_distribution<double> jitter(-m_link.jitterMs, m_link.jitterMs);
        std::bernoulli_distribution lost(m_link.lossy);
        const double up = (m_link.upMs + jitter(m_random) + (lost(m_random) ? 200 : 0)) * 1000.0;
        const double down = (m_link.downMs + jitter(m_random) + (lost(m_random) ? 200 : 0)) * 1000.0;
        return {std::round(phoneMs(gameMicrosAtSend) * 10) / 10, std::llround(gameMicrosAtSend + up),
                std::round(phoneMs(gameMicrosAtSend + up + down) * 10) / 10};
    }

private:
    Link m_link;
    std::mt19937 m_random{7};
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

TEST(ClockEstimator, KeepsABoundedHistoryAndForgetsOnReset)
{
    ClockEstimator estimator;
    for (int i = 0; i < 1000; ++i)
        estimator.add({i * 1000.0, i * 1'000'000 + 10'000'500, i * 1000.0 + 1});
    EXPECT_EQ(estimator.toGame(0), 10'000'000);
    estimator.reset();
    EXPECT_FALSE(estimator.ready());
}

} // namespace
