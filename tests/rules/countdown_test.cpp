/*
 * Drives the simultaneous start from a fresh countdown to the running clocks. SetUp calls Prepare
 * twice, once to arm the round and once to start the countdown, so each test begins before the
 * first tick. The tests then call countdownTick() themselves and no real time passes: four ticks
 * change the banner, and the fifth opens the keys and starts the clocks. What happened is read
 * from the controls, the record and a clock the tests can set.
 */
#include "round_fixture.h"

namespace {

class CountdownTest : public RoundTest
{
protected:
    void SetUp() override
    {
        RoundTest::SetUp();
        // Ticked before the first Prepare, which reads the option to choose between arming the
        // round and opening the keys at once.
        controls.tick(Option::SimultaneousStart);
        game.prepareRound();
        game.prepareRound();
    }
};

TEST_F(CountdownTest, BannerCountsDownOneStepATick)
{
    const std::vector<std::string> banners = {"４秒前", "３秒前", "２秒前", "１秒前"};
    for (const std::string &banner : banners) {
        game.countdownTick();
        EXPECT_EQ(controls.screen.banner, banner);
        EXPECT_FALSE(record().keysEnabled);
        EXPECT_TRUE(controls.screen.countdownTimerEnabled);
    }
}

TEST_F(CountdownTest, ScreenReadersHearEachStepAndTheStartAlone)
{
    // The list is compared whole, so the two Prepare calls in SetUp must have announced nothing.
    countdownTicks(5);
    EXPECT_EQ(controls.announcements, (std::vector<std::string>{"４秒前", "３秒前", "２秒前", "１秒前", "実行中"}));
}

TEST_F(CountdownTest, FifthTickStartsEveryClockTogether)
{
    controls.tick(Option::SimultaneousStart, false); // unticking does not stop the countdown
    countdownTicks(4);
    // Set after four ticks, so that only readings made by the fifth tick can give these stamps.
    clock.micros = 50'000'000;
    clock.stepPerReading = 3;
    game.countdownTick();

    EXPECT_EQ(controls.screen.banner, "実行中");
    EXPECT_TRUE(record().keysEnabled);
    EXPECT_FALSE(controls.screen.countdownTimerEnabled);
    EXPECT_EQ(record().countdownStep, 0);
    // Each reading moves the clock on by 3 us, so player 1 gets 50,000,000 and player 26 gets
    // 50,000,075. One reading shared by all players would fail from player 2 on.
    for (int n = 1; n <= kPlayerCount; ++n) {
        EXPECT_EQ(controls.panel(n).upper, "計算中");
        // A fresh reading for each player, in letter order.
        EXPECT_EQ(record().startStamp[n], 50'000'000 + 3 * (n - 1));
    }
}

TEST_F(CountdownTest, OnePressStopsAClockFromTheCommonStart)
{
    countdownTicks(4);
    clock.micros = 50'000'000;
    game.countdownTick();
    clock.advanceMs(29'750);
    // The fifth tick already started H's clock, so H's first press is a stop: 29.750 s against a
    // target of 30 s leaves 0.250.
    press('H');
    EXPECT_EQ(panel('H').upper, "29.750");
    EXPECT_EQ(panel('H').lower, "0.250");
    EXPECT_EQ(controls.screen.banner, "");
    EXPECT_EQ(panel('G').upper, "計算中");
}

struct FifthTickOptions
{
    const char *name;
    bool colour;
    bool runningTime;

    friend void PrintTo(const FifthTickOptions &c, std::ostream *os) { *os << c.name; }
};

class FifthTickTest : public CountdownTest, public ::testing::WithParamInterface<FifthTickOptions>
{
};

TEST_P(FifthTickTest, ColourAndRunningTimeAreReadAtTheFifthTick)
{
    const FifthTickOptions &c = GetParam();
    // Both options hold the opposite value through four ticks, so a game that read them any
    // earlier would fail in every row.
    controls.tick(Option::ColourPanels, !c.colour);
    controls.tick(Option::RunningTime, !c.runningTime);
    countdownTicks(4);
    controls.tick(Option::ColourPanels, c.colour);
    controls.tick(Option::RunningTime, c.runningTime);
    game.countdownTick();
    for (int n = 1; n <= kPlayerCount; ++n)
        EXPECT_EQ(controls.panel(n).colour, c.colour ? PanelColour::Running : PanelColour::Neutral) << n;
    EXPECT_EQ(controls.screen.runningTimerEnabled, c.runningTime);
}

INSTANTIATE_TEST_SUITE_P(Options, FifthTickTest,
                         ::testing::Values(FifthTickOptions{"Neither", false, false},
                                           FifthTickOptions{"ColourOnly", true, false},
                                           FifthTickOptions{"RunningTimeOnly", false, true},
                                           FifthTickOptions{"Both", true, true}),
                         rowName);

TEST_F(CountdownTest, RunningTimeShowsOnEveryPanelAfterTheStart)
{
    controls.tick(Option::RunningTime);
    countdownTicks(5);
    clock.advanceMs(1500);
    game.liveTick();
    for (int n = 1; n <= kPlayerCount; ++n)
        EXPECT_EQ(controls.panel(n).lower, "1.500") << n;
}

TEST_F(CountdownTest, PrepareDuringTheCountdownStopsIt)
{
    countdownTicks(2);
    game.prepareRound();
    EXPECT_FALSE(controls.screen.countdownTimerEnabled);
    EXPECT_EQ(controls.screen.banner, "");
    EXPECT_EQ(controls.screen.prepareCaption, "スタート");
    // The Prepare above only went back to the armed state, so one more is needed to count down. A
    // step kept from before would show "２秒前" at the next tick.
    game.prepareRound();
    game.countdownTick();
    EXPECT_EQ(controls.screen.banner, "４秒前") << "a new countdown starts from its beginning";
}

} // namespace
