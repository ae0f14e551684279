/*
 * Checks what a key press does to one player's clock: the first press after Prepare starts it, the
 * second stops it and shows the elapsed time and its distance from the target. The tests move a
 * fake clock by hand, send presses into the game, then read back the panels, the screen state and
 * the round record, whose arrays are indexed by player number with A as 1. Times are in
 * microseconds, and a press carries the moment its key went down. A round must be prepared, or its
 * countdown run to the end, before a press can act.
 */
#include "round_fixture.h"

namespace {

// Tests built on this class begin with the keys already open. An option they tick therefore
// changes after Prepare, so these tests also show that the option is taken up without preparing
// again.
class KeysTest : public RoundTest
{
protected:
    void SetUp() override
    {
        RoundTest::SetUp();
        game.prepareRound();
    }
};

TEST_F(KeysTest, FirstPressStartsTheClock)
{
    clock.micros = 5'000'000;
    press('B');
    // B is player 2, and the start is kept as the raw clock value, not as zero, so the later stop
    // can be measured by subtraction.
    EXPECT_EQ(record().startStamp[2], 5'000'000);
    EXPECT_EQ(panel('B'), (RecordingControls::Panel{"計算中", "", PanelColour::Running}));
    EXPECT_FALSE(controls.screen.runningTimerEnabled) << "only with the running-time option";
    EXPECT_FALSE(controls.screen.resultsButtonVisible);
    EXPECT_EQ(panel('A').upper, "準備完了") << "a key acts on its own player only";
}

TEST_F(KeysTest, SecondPressStopsTheClockAndShowsTheResult)
{
    // The banner is filled in by hand so that the empty banner expected at the end proves the stop
    // cleared it.
    controls.screen.banner = "実行中";
    play('B', 30'016'000);
    EXPECT_EQ(panel('B'), (RecordingControls::Panel{"30.016", "0.016", PanelColour::Finished}));
    // A finished player is marked in the same slot that held the start stamp, so the stamp is gone
    // after a stop and the elapsed time has to be read from its own field.
    EXPECT_EQ(record().startStamp[2], GameRecord::kFinished);
    EXPECT_FLOAT_EQ(record().elapsedSec[2], 30.016f);
    // The record keeps the unrounded difference in microseconds, 30'016'000 - 30'000'000 = 16'000,
    // apart from the text on the panel. Ranking depends on this value.
    EXPECT_EQ(record().diffMicros[2], 16'000);
    EXPECT_TRUE(controls.screen.resultsButtonVisible);
    EXPECT_EQ(controls.screen.banner, "");
}

// One stop and the two texts it must give. The target is in whole seconds and the stop in
// microseconds, as the game receives them.
struct StopCase
{
    const char *name;
    std::int32_t target;
    std::int64_t micros;
    const char *elapsed;
    const char *difference;

    // GoogleTest finds this friend by argument lookup and prints the row in words when it fails,
    // instead of dumping the bytes of the struct.
    friend void PrintTo(const StopCase &c, std::ostream *os)
    {
        *os << c.name << ": target " << c.target << ", " << c.micros << " us -> " << c.elapsed << " / " << c.difference;
    }
};

class StopTest : public RoundTest, public ::testing::WithParamInterface<StopCase>
{
};

// The target box is read at Prepare, so its text has to be set before that call. The test is built
// on RoundTest, not KeysTest, so that no earlier round is prepared with the default target.
TEST_P(StopTest, StopShowsElapsedAndDifference)
{
    const StopCase &c = GetParam();
    controls.screen.targetText = std::to_string(c.target);
    game.prepareRound();
    play('K', c.micros);
    EXPECT_EQ(panel('K').upper, c.elapsed);
    EXPECT_EQ(panel('K').lower, c.difference);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    ::testing::Values(StopCase{"JustOver", 30, 30'016'000, "30.016", "0.016"},
                      StopCase{"QuarterSecond", 30, 250'000, "0.250", "29.750"},
                      StopCase{"OnTarget", 30, 30'000'000, "30.000", "0.000"},
                      StopCase{"FarOver", 10, 25'000'000, "25.000", "15.000"},
                      StopCase{"ZeroTarget", 0, 1'500'000, "1.500", "1.500"},
                      StopCase{"NegativeTarget", -5, 1'000'000, "1.000", "6.000"},
                      StopCase{"SubMillisecondKept", 30, 1'234'567, "1.235", "28.765"},
                      StopCase{"HalfThousandthRoundsUp", 30, 62'500, "0.063", "29.937"},
                      StopCase{"Hours", 1, 10'800'250'000, "10800.250", "10799.250"},
                      // Where rounding the elapsed time and the difference apart
                      // would show numbers that do not add up to the target.
                      StopCase{"ElapsedRoundsUpToAHalf", 30, 29'499'500, "29.500", "0.500"},
                      StopCase{"ElapsedRoundsUpToTheTarget", 30, 29'999'500, "30.000", "0.000"},
                      StopCase{"ElapsedRoundsDownToTheTarget", 30, 30'000'400, "30.000", "0.000"},
                      StopCase{"OverTheTargetRoundsUp", 30, 30'250'600, "30.251", "0.251"},
                      StopCase{"ShortOfAZeroTarget", 0, 999'600, "1.000", "1.000"},
                      // Long stops and targets at the ends of the box's range.
                      StopCase{"BurstAtThreeMinutes", 180, 179'999'999, "180.000", "0.000"},
                      StopCase{"JustShortOfThreeMinutes", 180, 179'998'501, "179.999", "0.001"},
                      StopCase{"ThirtySecondsInAHundredMillion", 100'000'000, 29'500'000, "29.500", "99999970.500"},
                      StopCase{"AHundredMillionSeconds", 100'000'000, 100'000'000'500'000, "100000000.000", "0.000"},
                      StopCase{"LargestTarget", 2'147'483'647, 29'500'000, "29.500", "2147483617.500"},
                      StopCase{"SmallestTarget", -2'147'483'647 - 1, 29'500'000, "29.500", "2147483677.500"},
                      StopCase{"DaysPastTheSmallestTarget", -2'147'483'647 - 1, 864'000'123'456, "864000.125",
                               "2148347648.125"}),
    rowName);

// The lag cancels out between two key presses, but not after a common start, which has no lag of
// its own. Both kinds of start are therefore measured here.
TEST_F(KeysTest, PressesAreStampedWhenTheKeyWentDown)
{
    // Each press is handled 3 ms after its key went down; the running display
    // and the common start read the clock as they go.
    pressLagMicros = 3'000;
    // The key went down at 10'000'000 - 3'000 = 9'997'000. The second press went down at
    // 40'013'000, so the elapsed time is 30'016'000 whatever the lag.
    clock.micros = 10'000'000;
    press('B');
    EXPECT_EQ(record().startStamp[2], 9'997'000);
    clock.micros = 40'016'000;
    press('B');
    EXPECT_EQ(panel('B').upper, "30.016");

    controls.tick(Option::SimultaneousStart);
    // With the simultaneous option ticked, the first Prepare arms the round and the second starts
    // the countdown.
    game.prepareRound();
    game.prepareRound();
    // The fifth tick is sent separately so that the clock can be set just before it, as that tick
    // starts all the clocks.
    countdownTicks(4);
    clock.micros = 50'000'000;
    game.countdownTick();
    EXPECT_EQ(record().startStamp[1], 50'000'000);
    clock.micros = 51'000'000;
    press('A');
    // A went down at 50'997'000, which is 997'000 us after the common start at 50'000'000. Using
    // the time of handling would show 1.000.
    EXPECT_EQ(panel('A').upper, "0.997");
}

// Presses that happened before the keys opened for them, handled only
// afterwards: queued behind a stalled program, or sent late from an earlier
// round. None of them acts; the player's next press counts as usual.
struct EarlyPressCase
{
    const char *name;
    bool commonStart;
    std::int64_t pressedBeforeOpeningMicros; // how long before the keys opened the key went down
};

class EarlyPressTest : public RoundTest, public ::testing::WithParamInterface<EarlyPressCase>
{
};

// The press is judged by when the key went down, not by when it is handled. Handling comes 450 ms
// after the opening, so code that looked at the current time would accept it.
TEST_P(EarlyPressTest, APressFromBeforeTheKeysOpenedDoesNotAct)
{
    const EarlyPressCase &row = GetParam();
    clock.micros = 50'000'000;
    if (row.commonStart) {
        controls.tick(Option::SimultaneousStart);
        game.prepareRound();
        game.prepareRound();
        countdownTicks(5);
    } else {
        game.prepareRound();
    }
    // Nothing moves the clock while the round is set up, so the keys open at the value set above.
    // The 30.000 expected at the end depends on this.
    const std::int64_t opened = 50'000'000;
    clock.micros = opened + 450'000; // handled while the program catches up
    game.handleKey('A', opened - row.pressedBeforeOpeningMicros);
    game.handleKey('B', opened - row.pressedBeforeOpeningMicros);

    // After a common start the clocks already run, so an early press could wrongly stop one; after
    // an ordinary Prepare it could wrongly start one. The untouched panel text differs
    // accordingly.
    const char *untouched = row.commonStart ? "計算中" : "準備完了";
    EXPECT_EQ(panel('A').upper, untouched);
    EXPECT_EQ(panel('B').upper, untouched);
    EXPECT_FALSE(controls.screen.resultsButtonVisible);

    // The same press 30 s after the opening stops the commonly started clock but starts the other
    // one, which shows that the early press was not counted as either.
    clock.micros = opened + 30'000'000;
    press('A');
    EXPECT_EQ(panel('A').upper, row.commonStart ? "30.000" : "計算中");
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlyPressTest,
                         ::testing::Values(EarlyPressCase{"JustBeforeTheCommonStart", true, 1},
                                           EarlyPressCase{"DuringTheLastSecondOfTheCountdown", true, 301'000},
                                           EarlyPressCase{"JustBeforePrepare", false, 1},
                                           EarlyPressCase{"FromTheRoundBefore", false, 12'000'000}),
                         rowName);

// The bound is the start stamp itself: one microsecond earlier is ignored and leaves the clock
// running, while an equal stamp is a valid stop with 0.000 elapsed. This keeps elapsed times from
// going negative.
TEST_F(KeysTest, AStopStampedBeforeItsStartIsNoPress)
{
    clock.micros = 10'000'000;
    press('C');
    game.handleKey('C', 9'999'999);
    EXPECT_EQ(panel('C').upper, "計算中");
    EXPECT_TRUE(record().isRunning(3));
    game.handleKey('C', 10'000'000); // at the very moment it started: a stop of no time
    EXPECT_EQ(panel('C').upper, "0.000");
}

// With results hidden the stop has to wipe the running time from the lower line, because the last
// value, here 3.000, would give the result away. The banner stays, unlike after a stop that shows
// its result.
TEST_F(KeysTest, HiddenResultsShowOnlyThatTheClockStopped)
{
    controls.tick(Option::HideResults);
    controls.tick(Option::RunningTime);
    controls.screen.banner = "実行中";
    press('C');
    clock.advanceMs(3000);
    game.liveTick();
    ASSERT_EQ(panel('C').lower, "3.000");
    press('C');
    EXPECT_EQ(panel('C'), (RecordingControls::Panel{"計測完了", "", PanelColour::Finished}));
    EXPECT_EQ(controls.screen.banner, "実行中");
    EXPECT_TRUE(controls.screen.resultsButtonVisible);
    // Hiding affects the panel only; the record still gets 30 - 3 = 27 seconds, which Results
    // needs for the ranking.
    EXPECT_EQ(record().diffMicros[3], 27'000'000);
}

TEST_F(KeysTest, PressOfAFinishedPlayerIsIgnored)
{
    play('Z', 1'000'000);
    const auto panelBefore = panel('Z');
    // Counting the writes also catches a press that rewrites the same text, which comparing panels
    // would miss.
    const auto writesBefore = controls.writes.size();
    // Time moves on so that a press wrongly taken as another stop would change the one-second
    // result.
    clock.micros += 7'000'000;
    press('Z');
    press('Z');
    EXPECT_EQ(controls.writes.size(), writesBefore);
    EXPECT_EQ(panel('Z'), panelBefore);
    EXPECT_FLOAT_EQ(record().elapsedSec[26], 1.0f);
}

// The option is unticked after Prepare, so this also shows that a press looks at its present
// state. Both changes of colour, at the start and at the stop, must be left out.
TEST_F(KeysTest, WithoutTheColourOptionPanelsKeepTheirColour)
{
    controls.tick(Option::ColourPanels, false);
    press('D');
    EXPECT_EQ(panel('D').colour, PanelColour::Neutral);
    clock.advanceMs(100);
    press('D');
    EXPECT_EQ(panel('D').colour, PanelColour::Neutral);
}

// Built on KeysTest so that the keys are open: a press that does nothing is then refused for its
// code, not because no round is ready.
class OtherKeyTest : public KeysTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(OtherKeyTest, KeysOutsideTheLettersDoNothing)
{
    const auto writesBefore = controls.writes.size();
    game.handleKey(GetParam(), clock.now());
    EXPECT_EQ(controls.writes.size(), writesBefore);
    for (int n = 1; n <= kPlayerCount; ++n)
        EXPECT_EQ(record().startStamp[n], GameRecord::kNotStarted);
}

// Windows key codes: none, '@' and '[' beside the letters, Enter, Space, '0',
// '9', numpad 1 (97, the code of a lower-case 'a'), F1, the largest code.
INSTANTIATE_TEST_SUITE_P(Codes, OtherKeyTest, ::testing::Values(0, 64, 91, 13, 32, 48, 57, 97, 112, 65535));

TEST_F(KeysTest, EveryLetterIsItsOwnPlayer)
{
    for (int code = 'A'; code <= 'Z'; ++code)
        game.handleKey(code, clock.now());
    for (int n = 1; n <= kPlayerCount; ++n)
        EXPECT_EQ(controls.panel(n).upper, "計算中") << n;
}

// B starts at 10.0 s, D at 10.5 s, and C plays for 0.8 s, which brings the clock to 11.3 s. After
// 1.234 s more it stands at 12.534 s, so B shows 2.534 and D shows 2.034. C keeps 30 - 0.8 =
// 29.200.
TEST_F(KeysTest, RunningTimeCountsUpOnTheLowerLine)
{
    controls.tick(Option::RunningTime);
    clock.micros = 10'000'000;
    press('B');
    EXPECT_TRUE(controls.screen.runningTimerEnabled);
    clock.advanceMs(500);
    press('D');
    play('C', 800'000);
    clock.advanceMs(1234);

    controls.tick(Option::RunningTime, false); // does not stop the counting
    game.liveTick();

    EXPECT_EQ(panel('B'), (RecordingControls::Panel{"計算中", "2.534", PanelColour::Running}));
    EXPECT_EQ(panel('D').lower, "2.034");
    EXPECT_EQ(panel('C').lower, "29.200") << "a finished player keeps the difference";
    EXPECT_EQ(panel('A').lower, "") << "an idle player is skipped";
    // The refresh also stores the time so far in the record, though the clock is still running.
    EXPECT_FLOAT_EQ(record().elapsedSec[2], 2.534f);
}

// The running display wakes only while some clock runs, whichever it is.
class RunningClockTest : public KeysTest, public ::testing::WithParamInterface<char>
{
};

// The letters tried are the first, a middle and the last one, so a search that leaves out either
// end of the players fails.
TEST_P(RunningClockTest, AnyRunningClockCounts)
{
    EXPECT_FALSE(game.anyClockRunning());
    press(GetParam());
    EXPECT_TRUE(game.anyClockRunning());
    press(GetParam());
    EXPECT_FALSE(game.anyClockRunning());
}

INSTANTIATE_TEST_SUITE_P(Letters, RunningClockTest, ::testing::Values('A', 'M', 'Z'),
                         [](const auto &row) { return std::string(1, row.param); });

// Both clocks start at the same stamp, so their times can differ only if each one is worked out
// from a new reading. The count of 2 also shows that idle players cost no reading.
TEST_F(KeysTest, RunningTimeReadsTheClockAfreshForEachPlayer)
{
    press('A');
    press('B');
    // Set after the presses, so that the two start stamps stay equal.
    clock.stepPerReading = 1000;
    const int readingsBefore = clock.readings;
    game.liveTick();
    EXPECT_EQ(clock.readings - readingsBefore, 2);
    EXPECT_NE(panel('A').lower, panel('B').lower);
}

// What a player hears when they stop: their letter and what their panel shows.
struct StopSaidCase
{
    const char *name;
    bool hidden;
    const char *said;
};

class StopAnnouncementTest : public KeysTest, public ::testing::WithParamInterface<StopSaidCase>
{
};

// The whole list is compared after the stop, so a second announcement would fail as well as a
// wrong one. With results hidden the spoken text must not contain the time either.
TEST_P(StopAnnouncementTest, AStopIsSaidAndAStartIsNot)
{
    controls.tick(Option::HideResults, GetParam().hidden);
    press('B');
    EXPECT_TRUE(controls.announcements.empty()) << "a start says nothing";
    clock.advanceMs(28'976);
    press('B');
    EXPECT_EQ(controls.announcements, std::vector<std::string>{GetParam().said});
    press('B');
    EXPECT_EQ(controls.announcements.size(), 1u) << "a finished player's press says nothing";
}

INSTANTIATE_TEST_SUITE_P(Stops, StopAnnouncementTest,
                         ::testing::Values(StopSaidCase{"Shown", false, "B 28.976"},
                                           StopSaidCase{"Hidden", true, "B 計測完了"}),
                         rowName);

// Two things decide the refresh timer: whether running time has been switched on, which unticking
// the option does not undo, and whether some clock runs at the moment. Stops and Prepare can
// therefore turn the timer off, and the next start turns it on again.
TEST_F(KeysTest, RunningTimeStaysOnForLaterRoundsButItsTimerRunsOnlyWithARunningClock)
{
    controls.tick(Option::RunningTime);
    press('A');
    press('B');
    controls.tick(Option::RunningTime, false);
    press('A');
    EXPECT_TRUE(controls.screen.runningTimerEnabled) << "B still runs";
    press('B');
    EXPECT_FALSE(controls.screen.runningTimerEnabled) << "nothing to refresh";

    press('C');
    game.prepareRound();
    EXPECT_FALSE(controls.screen.runningTimerEnabled) << "Prepare stops every clock";
    press('D');
    EXPECT_TRUE(controls.screen.runningTimerEnabled) << "on for later rounds, whatever the option says by then";
    clock.advanceMs(1500);
    game.liveTick();
    EXPECT_EQ(panel('D').lower, "1.500");
}

// The clock passes through the points where 32-bit millisecond counts turn
// negative or wrap; a round may also last for hours.
class ClockBoundaryTest : public KeysTest, public ::testing::WithParamInterface<std::int64_t>
{
};

TEST_P(ClockBoundaryTest, ElapsedTimeIsRightAcrossTheBoundary)
{
    // The parameter is in milliseconds. The clock starts 100 ms short of the boundary and is 100
    // ms past it after the first advance of 200 ms, so the start stamp and the readings lie on
    // opposite sides.
    clock.micros = GetParam() * 1000 - 100'000;
    press('Q');
    EXPECT_TRUE(record().isRunning(17));
    clock.advanceMs(200);
    game.liveTick();
    EXPECT_EQ(panel('Q').upper, "計算中");
    EXPECT_EQ(panel('Q').lower, "0.200");
    clock.advanceMs(30'000);
    press('Q');
    EXPECT_EQ(panel('Q').upper, "30.200");
    // The lower line now holds the distance from the target, 30.200 - 30 = 0.200. It only happens
    // to equal the running time shown earlier.
    EXPECT_EQ(panel('Q').lower, "0.200");
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ClockBoundaryTest,
                         ::testing::Values(std::int64_t{1} << 31, std::int64_t{1} << 32, std::int64_t{1} << 40));

} // namespace
