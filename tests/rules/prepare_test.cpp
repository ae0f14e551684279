/*
 * Checks what Prepare does to the round: it reads the target box, clears the last round and opens
 * the keys, or in the simultaneous mode steps through arming and the countdown. The tests bring
 * the game into some state, call Prepare, and compare the screen and the record with what is
 * expected. A target text that is refused must leave the round in progress as it was. In the
 * simultaneous mode the same button has different effects, depending on whether the round is armed
 * and whether the countdown has ticked, so the order of the calls matters.
 */
#include "round_fixture.h"

#include <optional>

namespace {

using ::testing::Each;
using ::testing::Field;

// Before the first Prepare the players count as finished, not as not started. The press of B must
// leave that mark and write nothing to the screen.
TEST_F(RoundTest, StartUpShowsIdlePanelsAndIgnoresKeys)
{
    for (int n = 1; n <= kPlayerCount; ++n) {
        EXPECT_EQ(controls.panel(n).upper, "準備");
        EXPECT_EQ(controls.panel(n).lower, "");
    }
    EXPECT_FALSE(controls.screen.resultsButtonVisible);
    EXPECT_EQ(controls.screen.banner, "");

    const auto writesBefore = controls.writes.size();
    press('B');
    EXPECT_EQ(controls.writes.size(), writesBefore);
    EXPECT_EQ(record().startStamp[2], GameRecord::kFinished);
}

// Before Prepare one clock is running, two are finished and the results are on show, so there is
// something of each kind to clear. A and Z are the ends of the player range, where a loop that is
// off by one would leave a panel behind.
TEST_F(RoundTest, PrepareDiscardsTheRoundInProgress)
{
    controls.tick(Option::RunningTime);
    game.prepareRound();
    play('A', 1'500'000);
    press('B');
    play('Z', 2'000'000); // the last panel too
    game.showResults();

    game.prepareRound();

    for (int n = 1; n <= kPlayerCount; ++n) {
        EXPECT_EQ(controls.panel(n), (RecordingControls::Panel{"準備完了", "", PanelColour::Neutral})) << n;
        EXPECT_EQ(record().startStamp[n], GameRecord::kNotStarted);
    }
    // The whole array has to be zero, so differences from the last round cannot enter the next
    // ranking.
    EXPECT_THAT(record().diffMicros, Each(0));
    EXPECT_THAT(record().elapsedSec, Each(0.0f));
    EXPECT_THAT(controls.screen.resultBoxes, Each(Field(&RecordingControls::Box::visible, false)));
    EXPECT_FALSE(controls.screen.resultsButtonVisible);
    EXPECT_EQ(controls.screen.prepareCaption, "準備完了");
    EXPECT_TRUE(record().keysEnabled);
    EXPECT_FALSE(controls.screen.runningTimerEnabled) << "no clock runs, so nothing to refresh";
}

// What Prepare makes of the target box; a refusal says what is wrong.
enum class Refusal { NoWholeNumber, OutOfRange };

// One text for the target box and what Prepare should make of it. The kind of refusal counts only
// where there is no target.
struct TargetCase
{
    const char *name;
    std::string text;
    std::optional<std::int32_t> target; // none: refused
    // Accepted text stays as it was typed, so 007 is not rewritten to 7. Only the empty box is
    // filled in, with 30.
    std::string boxAfter;
    Refusal refusal = Refusal::NoWholeNumber;

    friend void PrintTo(const TargetCase &c, std::ostream *os)
    {
        *os << c.name << " \"" << c.text << "\" -> ";
        if (c.target)
            *os << *c.target;
        else
            *os << "refused";
    }
};

class TargetTextTest : public RoundTest, public ::testing::WithParamInterface<TargetCase>
{
};

// An accepted text discards the round in progress; a refused one must not touch it. The round
// therefore has a finished player and a running one before the text is tried.
TEST_P(TargetTextTest, PrepareTakesAWholeNumberOrRefusesAndChangesNothing)
{
    const TargetCase &c = GetParam();
    // A round in progress, so that a refusal has something to leave alone.
    game.prepareRound();
    play('A', 2'000'000);
    press('C');
    controls.screen.targetText = c.text;
    // Copied after the new text is in the box, so that a refusal can be checked by comparing the
    // whole screen. These are copies because the game goes on changing the originals.
    const RecordingControls::Screen screenBefore = controls.screen;
    const GameRecord recordBefore = record();
    const auto writesBefore = controls.writes.size();

    game.prepareRound();

    EXPECT_EQ(controls.screen.targetText, c.boxAfter);
    if (c.target) {
        // Accepting must not also give a message, and A's ready panel proves that the old round
        // was really cleared.
        EXPECT_TRUE(controls.refusals.empty());
        EXPECT_EQ(record().targetSec, *c.target);
        EXPECT_EQ(panel('A').upper, "準備完了");
    } else {
        EXPECT_EQ(controls.refusals,
                  std::vector<std::string>{c.refusal == Refusal::OutOfRange
                                               ? "挑戦時間は-2147483648から2147483647までの整数の秒数で入力してください"
                                               : "挑戦時間には整数の秒数を入力してください"});
        // No write at all is allowed, not even one that puts back the same value.
        EXPECT_EQ(controls.writes.size(), writesBefore);
        EXPECT_TRUE(controls.screen == screenBefore);
        EXPECT_EQ(record().startStamp, recordBefore.startStamp);
        EXPECT_EQ(record().diffMicros, recordBefore.diffMicros);
        EXPECT_EQ(record().targetSec, recordBefore.targetSec);
    }
}

// A range message requires the whole text to be a number: 99999999999x is too large by its digits
// but gets the other message because of its last letter. The reader therefore has to go on to the
// end after passing the limit, and 40 digits must not overflow it, since they do not fit in 64
// bits either. The smallest target is written as -2147483647 - 1 because 2147483648 does not fit a
// 32-bit int before the minus is applied.
INSTANTIATE_TEST_SUITE_P(
    Texts, TargetTextTest,
    ::testing::Values(
        TargetCase{"Plain", "45", 45, "45"}, TargetCase{"Nine", "9", 9, "9"}, TargetCase{"Nines", "1999", 1999, "1999"},
        TargetCase{"EmptyBecomesThirty", "", 30, "30"}, TargetCase{"LeadingZerosKeptInTheBox", "007", 7, "007"},
        TargetCase{"Zero", "0", 0, "0"}, TargetCase{"BeyondTheSlider", "500", 500, "500"},
        TargetCase{"Negative", "-5", -5, "-5"}, TargetCase{"Plus", "+12", 12, "+12"},
        TargetCase{"SurroundingSpaces", " 45  ", 45, " 45  "}, TargetCase{"FullWidthDigits", "３０", 30, "３０"},
        TargetCase{"EveryFullWidthDigit", "１２３４５６７８９０", 1234567890, "１２３４５６７８９０"},
        TargetCase{"IdeographicSpaces", "\u3000１８０\u3000", 180, "\u3000１８０\u3000"},
        TargetCase{"FullWidthMinus", "－３", -3, "－３"}, TargetCase{"Largest", "2147483647", 2147483647, "2147483647"},
        TargetCase{"Smallest", "-2147483648", -2147483647 - 1, "-2147483648"},
        TargetCase{"Letters", "abc", std::nullopt, "abc"}, TargetCase{"DecimalPoint", "1.5", std::nullopt, "1.5"},
        TargetCase{"Exponent", "1e3", std::nullopt, "1e3"},
        TargetCase{"JustBeyondTheRange", "2147483648", std::nullopt, "2147483648", Refusal::OutOfRange},
        TargetCase{"JustBelowTheRange", "-2147483649", std::nullopt, "-2147483649", Refusal::OutOfRange},
        TargetCase{"ElevenNines", "99999999999", std::nullopt, "99999999999", Refusal::OutOfRange},
        TargetCase{"FortyDigits", std::string(40, '9'), std::nullopt, std::string(40, '9'), Refusal::OutOfRange},
        TargetCase{"FullWidthBeyondTheRange", "　－２１４７４８３６４９", std::nullopt, "　－２１４７４８３６４９",
                   Refusal::OutOfRange},
        TargetCase{"DigitsBeyondTheRangeThenALetter", "99999999999x", std::nullopt, "99999999999x"},
        TargetCase{"OnlySpaces", "   ", std::nullopt, "   "}, TargetCase{"LoneSign", "-", std::nullopt, "-"},
        TargetCase{"SpaceAfterSign", "- 5", std::nullopt, "- 5"}, TargetCase{"TwoNumbers", "5 5", std::nullopt, "5 5"},
        TargetCase{"SignBetweenDigits", "3-0", std::nullopt, "3-0"},
        TargetCase{"SignAfterDigits", "30+", std::nullopt, "30+"},
        TargetCase{"SignAfterLeadingSpace", " -5", -5, " -5"},
        TargetCase{"Kana", "さんじゅう", std::nullopt, "さんじゅう"},
        TargetCase{"RightToLeftMark", "\u200f30", std::nullopt, "\u200f30"},
        TargetCase{"EncodedSurrogate", "3\xed\xa0\x80", std::nullopt, "3\xed\xa0\x80"},
        TargetCase{"MalformedUtf8", "3\xff", std::nullopt, "3\xff"},
        TargetCase{"NoCharacterHasThisLeadByte", "\xff\xbc\x95", std::nullopt, "\xff\xbc\x95"}),
    rowName);

// The round's states in the simultaneous mode, driven by Prepare, the option
// and countdown ticks.
enum class Step { Tick5, Untick5, Prepare, CountdownTick };

// A sequence of steps from start-up and the state it must end in. The caption tells the armed
// state from the counting one, as the keys are closed in both.
struct ModeCase
{
    const char *name;
    std::vector<Step> steps;
    std::string caption;
    bool keysEnabled;
    bool countingDown;

    friend void PrintTo(const ModeCase &c, std::ostream *os)
    {
        *os << c.name << " -> \"" << c.caption << "\", keys " << (c.keysEnabled ? "on" : "off")
            << (c.countingDown ? ", counting down" : "");
    }
};

class ModeTest : public RoundTest, public ::testing::WithParamInterface<ModeCase>
{
};

// Only the state after the last step is checked. Rows that differ by one step therefore show what
// that step does.
TEST_P(ModeTest, PrepareMovesThroughTheStates)
{
    const ModeCase &c = GetParam();
    for (const Step step : c.steps) {
        switch (step) {
        case Step::Tick5:
            controls.tick(Option::SimultaneousStart, true);
            break;
        case Step::Untick5:
            controls.tick(Option::SimultaneousStart, false);
            break;
        case Step::Prepare:
            game.prepareRound();
            break;
        case Step::CountdownTick:
            game.countdownTick();
            break;
        }
    }
    EXPECT_EQ(controls.screen.prepareCaption, c.caption);
    EXPECT_EQ(record().keysEnabled, c.keysEnabled);
    EXPECT_EQ(controls.screen.countdownTimerEnabled, c.countingDown);
    EXPECT_EQ(controls.screen.banner, "") << "Prepare always clears the banner";
}

using enum Step;
// Once the countdown has ticked, Prepare goes back to armed; before the first tick it starts the
// countdown again. Without the option it ends the countdown and opens the keys. Being armed is
// remembered through ordinary rounds, so in the last row the first Prepare after ticking the
// option again starts the countdown at once.
INSTANTIATE_TEST_SUITE_P(
    States, ModeTest,
    ::testing::Values(
        ModeCase{"OrdinaryIsReady", {Prepare}, "準備完了", true, false},
        ModeCase{"FirstSimultaneousPrepareArms", {Tick5, Prepare}, "スタート", false, false},
        ModeCase{"ArmingClosesTheKeysOfAnOrdinaryRound", {Prepare, Tick5, Prepare}, "スタート", false, false},
        ModeCase{"SecondStartsTheCountdown", {Tick5, Prepare, Prepare}, "初めからボタン", false, true},
        ModeCase{
            "PrepareAfterATickReArms", {Tick5, Prepare, Prepare, CountdownTick, Prepare}, "スタート", false, false},
        ModeCase{
            "PrepareWithinTheFirstSecondRestarts", {Tick5, Prepare, Prepare, Prepare}, "初めからボタン", false, true},
        ModeCase{"UntickedPrepareStopsTheCountdown",
                 {Tick5, Prepare, Prepare, CountdownTick, Untick5, Prepare},
                 "準備完了",
                 true,
                 false},
        ModeCase{"ArmedSurvivesOrdinaryRounds",
                 {Tick5, Prepare, Untick5, Prepare, Prepare, Tick5, Prepare},
                 "初めからボタン",
                 false,
                 true}),
    rowName);

// The keys are tried in both closed states: when the round is armed, and after four of the five
// ticks that lead to the common start. A press let through would have left a start stamp for B.
TEST_F(RoundTest, KeysAreIgnoredUntilTheCountdownStartsTheClocks)
{
    controls.tick(Option::SimultaneousStart);
    game.prepareRound();
    press('B');
    game.prepareRound();
    countdownTicks(4);
    press('B');
    EXPECT_EQ(panel('B').upper, "準備完了");
    EXPECT_EQ(record().startStamp[2], GameRecord::kNotStarted);
}

} // namespace
