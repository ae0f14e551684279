/*
 * Checks what Results makes of the stops in a round: who is ranked, in what order, what the four
 * boxes and the announcement say, and which hidden panels are revealed. Stops are played in,
 * Results is called, and the boxes and panels are read back. Ranking uses the measured differences
 * in microseconds, not the rounded ones on the panels, and takes only differences above zero and
 * below the target. Results can be called again in the same round, and play may go on in between.
 */
#include "round_fixture.h"

#include <cmath>

namespace {

struct Stop
{
    char letter;
    // Fractions are allowed, so a row can name single microseconds, as in 500.001.
    double ms;
};

struct RankingCase
{
    const char *name;
    std::int32_t target;
    std::vector<Stop> stops;
    // The last box has a space after each letter, the final one included, whereas the announcement
    // has none at its end. The expected texts differ for that reason.
    std::array<const char *, 4> boxes; // first, second, third, fourth onward
    const char *said;                  // what a screen reader is asked to say

    friend void PrintTo(const RankingCase &c, std::ostream *os)
    {
        *os << c.name << ": target " << c.target << ",";
        for (const Stop &stop : c.stops)
            *os << ' ' << stop.letter << '@' << stop.ms << "ms";
        *os << " -> \"" << c.boxes[0] << "\" \"" << c.boxes[1] << "\" \"" << c.boxes[2] << "\" \"" << c.boxes[3] << '"';
    }
};

class RankingTest : public RoundTest, public ::testing::WithParamInterface<RankingCase>
{
};

// Players take their turns one after another, and each is ranked by its own elapsed time, not by
// when it stopped.
TEST_P(RankingTest, ResultsRankBySmallestDifference)
{
    const RankingCase &c = GetParam();
    controls.screen.targetText = std::to_string(c.target);
    game.prepareRound();
    // Rounding is needed because a product such as 500.001 * 1000 may come out just below the
    // whole number, and cutting it off would lose the microsecond that the row is about.
    for (const Stop &stop : c.stops)
        play(stop.letter, std::llround(stop.ms * 1000));
    press('Y'); // still running: never ranked

    game.showResults();
    // The boxes must hold the same text after a second call; a ranking that added to the old one
    // would list the letters twice.
    game.showResults(); // each run starts afresh

    const std::array boxes = {ResultBox::First, ResultBox::Second, ResultBox::Third, ResultBox::Rest};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(controls.box(boxes[i]).text, c.boxes[i]) << "box " << i;
        EXPECT_TRUE(controls.box(boxes[i]).visible);
    }
    // Stops the test here if there are fewer than two announcements, as the index below, size() -
    // 2, would wrap round.
    ASSERT_GE(controls.announcements.size(), 2u);
    EXPECT_EQ(controls.announcements.back(), c.said);
    EXPECT_EQ(controls.announcements[controls.announcements.size() - 2], c.said) << "said at every Results";
}

// With a target of 10, a stop at 20 s differs by exactly 10 and is left out, while one at 0.3 s
// differs by 9.7 and is ranked. A target of zero or less therefore ranks nobody. In the row with
// equal shown differences, A at 29499.5 ms is 500'500 us away and B at 30500 ms is 500'000 us
// away, so B comes first though both panels show 0.500. Equal measured differences go by letter,
// even where the letters stopped in the opposite order.
INSTANTIATE_TEST_SUITE_P(
    Rankings, RankingTest,
    ::testing::Values(
        RankingCase{
            "Closest", 30, {{'B', 30016}, {'D', 29500}, {'A', 31200}}, {"B", "D", "A", ""}, "1位 B、2位 D、3位 A"},
        RankingCase{"FourthOnwardAsAList",
                    30,
                    {{'A', 36000}, {'K', 35000}, {'D', 34000}, {'C', 33000}, {'B', 32000}, {'E', 31000}},
                    {"E", "B", "C", "D K A "},
                    "1位 E、2位 B、3位 C、4位以下 D K A"},
        RankingCase{"OnlyDifferencesBelowTheTargetQualify",
                    10,
                    {{'X', 25000}, {'W', 20000}, {'V', 300}},
                    {"V", "", "", ""},
                    "1位 V"},
        RankingCase{"StoppingAtOnceDiffersByTheWholeTarget", 10, {{'M', 0}}, {"", "", "", ""}, "順位なし"},
        RankingCase{"EqualDifferencesRankOneAfterAnotherLowestLetterFirst",
                    30,
                    {{'B', 29500}, {'A', 30500}, {'C', 30700}},
                    {"A", "B", "C", ""},
                    "1位 A、2位 B、3位 C"},
        RankingCase{"EqualDifferencesAmongTheRest",
                    30,
                    {{'Z', 30100}, {'E', 30200}, {'D', 29800}, {'C', 30300}, {'B', 29700}, {'A', 30300}},
                    {"Z", "D", "E", "A B C "},
                    "1位 Z、2位 D、3位 E、4位以下 A B C"},
        // A microsecond apart at a difference of almost three minutes, where
        // single-precision seconds cannot tell them apart.
        RankingCase{"AMicrosecondApartFarFromTheTarget",
                    180,
                    {{'C', 500.001}, {'A', 500.002}, {'B', 500.003}},
                    {"B", "A", "C", ""},
                    "1位 B、2位 A、3位 C"},
        RankingCase{"AMicrosecondShortOfTheTargetsWholeDifference",
                    180,
                    {{'A', 0.001}, {'B', 360000}},
                    {"A", "", "", ""},
                    "1位 A"},
        RankingCase{"ExactlyOnTargetIsNoResult", 30, {{'A', 30000}, {'B', 31000}}, {"B", "", "", ""}, "1位 B"},
        // Both show 0.500; the measured differences, 0.5005 and 0.5, decide.
        RankingCase{"EqualShownDifferencesRankByTheMeasuredOnes",
                    30,
                    {{'A', 29499.5}, {'B', 30500}, {'C', 30700}},
                    {"B", "A", "C", ""},
                    "1位 B、2位 A、3位 C"},
        RankingCase{"ZeroTargetRanksNobody", 0, {{'A', 1000}}, {"", "", "", ""}, "順位なし"},
        RankingCase{"NegativeTargetRanksNobody", -3, {{'A', 1000}}, {"", "", "", ""}, "順位なし"},
        RankingCase{"NobodyStopped", 30, {}, {"", "", "", ""}, "順位なし"}),
    rowName);

// Z stops at 30.1 s and each earlier letter 0.1 s later, up to A at 32.6 s. The ranking is thus
// the reverse of the alphabet, and a sort that kept the order of the players would fail.
TEST_F(RoundTest, AllTwentySixRankInOrder)
{
    game.prepareRound();
    for (char letter = 'Z'; letter >= 'A'; --letter)
        play(letter, (30'000 + ('Z' - letter + 1) * 100) * 1000); // Z closest, A furthest
    game.showResults();
    EXPECT_EQ(controls.box(ResultBox::First).text, "Z");
    EXPECT_EQ(controls.box(ResultBox::Third).text, "X");
    EXPECT_EQ(controls.box(ResultBox::Rest).text, "W V U T S R Q P O N M L K J I H G F E D C B A ");
}

// A burst of 26 stops a microsecond apart, in no order of letters, far from
// the target: every player is ranked, the closest first.
TEST_F(RoundTest, ABurstOfStopsRanksEveryPlayer)
{
    controls.screen.targetText = "180";
    game.prepareRound();
    // Indexed by player number, so slot 0 is unused.
    std::array<std::int64_t, kPlayerCount + 1> elapsed{};
    for (int n = 1; n <= kPlayerCount; ++n) {
        elapsed[n] = 500'000 + (n * 7) % kPlayerCount; // 7 and 26 share no factor: each offset once
        // All the clocks start at the same stamp, as nothing moves the clock inside this loop.
        game.pressPlayer(n, clock.now());
    }
    const std::int64_t start = clock.now();
    // The clock goes past the latest stop, at 500'025 us, so the stamps given below lie in the
    // past, as with presses that are handled late.
    clock.micros += 1'000'000;
    for (int n = 1; n <= kPlayerCount; ++n)
        EXPECT_EQ(game.pressPlayer(n, start + elapsed[n]), PressOutcome::Stopped);
    game.showResults();

    std::string expected;
    // These stops fall far short of 180 s, so the longest elapsed time is the closest. Counting
    // the offset down from 25 gives the expected order: player 11 has 77 % 26 = 25 and comes
    // first, then player 22 with 24 and player 7 with 23, so the text begins KVG.
    for (std::int64_t offset = kPlayerCount - 1; offset >= 0; --offset) {
        for (int n = 1; n <= kPlayerCount; ++n) {
            if (elapsed[n] == 500'000 + offset)
                expected += letterOf(n);
        }
    }
    const std::string rest = controls.box(ResultBox::Rest).text;
    std::string shown = controls.box(ResultBox::First).text + controls.box(ResultBox::Second).text
                        + controls.box(ResultBox::Third).text;
    // The spaces in the last box are dropped so that the four boxes can be compared as one string
    // of 26 letters, in which a missing or repeated player shows up.
    for (const char c : rest) {
        if (c != ' ')
            shown += c;
    }
    EXPECT_EQ(shown, expected);
}

// Results shows the numbers of finished players whose results were hidden. B, with a difference of
// zero, is passed over as in the ranking, and the panels of C, still running, and D, not started,
// stay as they are.
TEST_F(RoundTest, ResultsRevealHiddenResultsExceptAnExactHit)
{
    controls.tick(Option::HideResults);
    game.prepareRound();
    play('A', 29'000'000);
    play('B', 30'000'000);
    play('E', 29'499'500); // the elapsed time rounds up to a half
    press('C');
    controls.screen.banner = "実行中";
    // A copy, so the last two checks can show that revealing changes the panels without changing
    // the measured data.
    const GameRecord before = record();

    game.showResults();

    EXPECT_EQ(panel('E').upper, "29.500");
    EXPECT_EQ(panel('E').lower, "0.500") << "the revealed numbers add up to the target too";

    EXPECT_EQ(panel('A').upper, "29.000");
    EXPECT_EQ(panel('A').lower, "1.000");
    EXPECT_EQ(panel('B').upper, "計測完了");
    EXPECT_EQ(panel('C').upper, "計算中");
    EXPECT_EQ(panel('D').upper, "準備完了");
    EXPECT_EQ(controls.screen.banner, "");
    EXPECT_EQ(record().diffMicros, before.diffMicros);
    EXPECT_EQ(record().startStamp, before.startStamp);
}

// Whether to reveal is decided by the option at the time of Results, not at the time of the stop.
// The ranking does not depend on it, so A is still listed first.
TEST_F(RoundTest, HiddenResultsStayHiddenWhenTheOptionIsUntickedFirst)
{
    controls.tick(Option::HideResults);
    game.prepareRound();
    play('A', 29'000'000);
    controls.tick(Option::HideResults, false);
    game.showResults();
    EXPECT_EQ(panel('A').upper, "計測完了");
    EXPECT_EQ(controls.box(ResultBox::First).text, "A");
}

// Showing the results does not close the keys. D differs by 0.5 s against 1 s for C, so the next
// call has to move C down to second place.
TEST_F(RoundTest, ResultsAgainIncludeLaterStops)
{
    game.prepareRound();
    play('C', 31'000'000);
    game.showResults();
    game.showResults();
    EXPECT_EQ(controls.box(ResultBox::First).text, "C");
    EXPECT_EQ(controls.box(ResultBox::Second).text, "");
    play('D', 30'500'000);
    game.showResults();
    EXPECT_EQ(controls.box(ResultBox::First).text, "D");
    EXPECT_EQ(controls.box(ResultBox::Second).text, "C");
}

} // namespace
