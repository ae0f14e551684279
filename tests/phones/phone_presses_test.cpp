/*
 * Checks how a PhonePresses turns a phone's press into a time on the game's clock. A press of the
 * current round takes the mapped time it carries or, once started() has recorded a start on the
 * same phone clock, that start plus the phone's own interval since. The result is then held
 * between the press's earliest time and the game's present. The fake clock moves only when a test
 * sets it, and roundPrepared() comes before the presses, because press() stamps them with the
 * round current at that moment.
 */
#include "phone_presses.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

namespace {

class PhonePressesTest : public ::testing::Test
{
protected:
    // With the defaults the phone's clock runs at the game's rate, in epoch 0, and the earliest
    // time of 0 lies too far back to matter.
    PhonePress press(double phoneMs, std::int64_t mapped, double rate = 1.0, std::uint64_t epoch = 0,
                     std::int64_t earliest = 0) const
    {
        return {2, presses.round(), phoneMs, mapped, rate, epoch, 0, 1, earliest};
    }

    // Declared before presses, since members are built in order and presses is given this clock.
    FakeClock clock;
    PhonePresses presses{clock};
};

PhonePressTime onTime(std::int64_t micros)
{
    return {micros, false};
}

TEST_F(PhonePressesTest, TheStopIsTimedFromTheStartByThePhonesOwnClock)
{
    clock.micros = 100'000'000;
    presses.roundPrepared();
    const PhonePress start = press(1000.0, 50'000'000);
    ASSERT_EQ(presses.timeOf(start), onTime(50'000'000));
    presses.started(start, 50'000'000);
    // The live estimate has moved by 40 ms since; the interval keeps the phone's 30.0161 s, at its rate.
    const PhonePress stop = press(31'016.1, 80'056'100, 1.0 + 100e-6);
    // The phone's interval is 31'016.1 - 1000 = 30'016.1 ms; times 1.0001 that is 30'019.1016 ms,
    // rounded to 30'019'102 micros. The mapped time would have given 30'056'100.
    EXPECT_EQ(presses.timeOf(stop), onTime(50'000'000 + 30'019'102));
}

TEST_F(PhonePressesTest, AStopAgainstTheCommonStartGoesThroughTheEstimate)
{
    clock.micros = 100'000'000;
    presses.roundPrepared();
    EXPECT_EQ(presses.timeOf(press(5000.0, 42'000'000)), onTime(42'000'000));
}

TEST_F(PhonePressesTest, AReloadedPageStartsAfresh)
{
    clock.micros = 100'000'000;
    presses.roundPrepared();
    presses.started(press(1000.0, 50'000'000), 50'000'000);
    // Timed from the start, 20 ms against 1000 ms would put this stop 0.98 s before it.
    EXPECT_EQ(presses.timeOf(press(20.0, 70'000'000, 1.0, 1)), onTime(70'000'000)) << "another clock: no anchor";
}

TEST_F(PhonePressesTest, APressOfARoundThatIsOverIsNoPress)
{
    presses.roundPrepared();
    const PhonePress late = press(1000.0, 500'000);
    presses.roundPrepared();
    EXPECT_EQ(presses.timeOf(late), std::nullopt);
    PhonePress early = press(1000.0, 500'000);
    // A round not yet prepared is refused like one that is over.
    early.round += 1;
    EXPECT_EQ(presses.timeOf(early), std::nullopt);
}

TEST_F(PhonePressesTest, AStopIsNeverLaterThanItsArrival)
{
    clock.micros = 60'000'000;
    presses.roundPrepared();
    presses.started(press(1000.0, 50'000'000), 50'000'000);
    // The phone's interval of 19 s puts the stop at 69 s, past the present 60 s, so it is cut to
    // 60 s and not called late.
    EXPECT_EQ(presses.timeOf(press(20'000.0, 0)), onTime(60'000'000));
}

// Whichever way a press is timed, a time before its earliest is taken there, late.
struct EarliestCase
{
    const char *name;
    bool anchored;     // a stop timed from its start
    std::int64_t time; // what the press's own time comes to
    std::int64_t earliest;
    PhonePressTime taken;
};

class EarliestTest : public PhonePressesTest, public ::testing::WithParamInterface<EarliestCase>
{
};

TEST_P(EarliestTest, BoundsThePressesTime)
{
    const EarliestCase &row = GetParam();
    clock.micros = 90'000'000;
    presses.roundPrepared();
    // AnchoredBeforeIt, for one, wants 80 s: 30 s after the start, so the phone's clock reads
    // 31'000 ms.
    if (row.anchored) {
        presses.started(press(1000.0, 50'000'000), 50'000'000);
        // The mapping says nothing here: the phone's interval from its start does.
        EXPECT_EQ(presses.timeOf(press(1000.0 + static_cast<double>(row.time - 50'000'000) / 1000.0, 1'000'000, 1.0, 0,
                                       row.earliest)),
                  row.taken);
    } else {
        EXPECT_EQ(presses.timeOf(press(7.0, row.time, 1.0, 0, row.earliest)), row.taken);
    }
}

// A time equal to the earliest is still on time. The last row shows the other limit: 95 s is cut
// to the present 90 s, with no lateness.
const EarliestCase kEarliestCases[] = {
    {"MappedAfterIt", false, 89'990'000, 89'950'000, {89'990'000, false}},
    {"MappedAtIt", false, 89'950'000, 89'950'000, {89'950'000, false}},
    {"MappedBeforeIt", false, 80'000'000, 89'950'000, {89'950'000, true}},
    {"AnchoredAfterIt", true, 89'990'000, 89'950'000, {89'990'000, false}},
    {"AnchoredBeforeIt", true, 80'000'000, 89'950'000, {89'950'000, true}},
    {"AnchoredInTheFuture", true, 95'000'000, 89'950'000, {90'000'000, false}},
};

INSTANTIATE_TEST_SUITE_P(Times, EarliestTest, ::testing::ValuesIn(kEarliestCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
