#include "phone_presses.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

namespace {

class PhonePressesTest : public ::testing::Test
{
protected:
    PhonePress press(double phoneMs, std::int64_t mapped, double rate = 1.0, std::uint64_t epoch = 0) const
    {
        return {2, presses.round(), phoneMs, mapped, rate, epoch};
    }

    FakeClock clock;
    PhonePresses presses{clock};
};

TEST_F(PhonePressesTest, TheStopIsTimedFromTheStartByThePhonesOwnClock)
{
    clock.micros = 100'000'000;
    presses.roundPrepared();
    const PhonePress start = press(1000.0, 50'000'000);
    ASSERT_EQ(presses.timeOf(start), (PhonePressTime{50'000'000, false}));
    presses.started(start, 50'000'000);
    // The live estimate has moved by 40 ms since; the interval keeps the phone's 30.0161 s, at its rate.
    const PhonePress stop = press(31'016.1, 80'056'100, 1.0 + 100e-6);
    EXPECT_EQ(presses.timeOf(stop), (PhonePressTime{50'000'000 + 30'019'102, false}));
}

TEST_F(PhonePressesTest, AStopAgainstTheCommonStartGoesThroughTheEstimate)
{
    clock.micros = 100'000'000;
    presses.roundPrepared();
    EXPECT_EQ(presses.timeOf(press(5000.0, 42'000'000)), (PhonePressTime{42'000'000, false}));
}

TEST_F(PhonePressesTest, AReloadedPageStartsAfresh)
{
    clock.micros = 100'000'000;
    presses.roundPrepared();
    presses.started(press(1000.0, 50'000'000), 50'000'000);
    EXPECT_EQ(presses.timeOf(press(20.0, 70'000'000, 1.0, 1)), (PhonePressTime{70'000'000, false}))
        << "another clock: no anchor";
}

TEST_F(PhonePressesTest, APressOfARoundThatIsOverIsNoPress)
{
    presses.roundPrepared();
    const PhonePress late = press(1000.0, 500'000);
    presses.roundPrepared();
    EXPECT_EQ(presses.timeOf(late), std::nullopt);
    PhonePress early = press(1000.0, 500'000);
    early.round += 1;
    EXPECT_EQ(presses.timeOf(early), std::nullopt);
}

TEST_F(PhonePressesTest, AStopIsNeverLaterThanItsArrival)
{
    clock.micros = 60'000'000;
    presses.roundPrepared();
    presses.started(press(1000.0, 50'000'000), 50'000'000);
    EXPECT_EQ(presses.timeOf(press(20'000.0, 0)), (PhonePressTime{60'000'000, false}));
}

} // namespace
