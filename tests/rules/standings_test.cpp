/*
 * Feeds made-up round results to Standings and compares the evening's table with expected rows.
 * The helpers build the input as entries and rounds, and turn the table into short strings that
 * read well when a test fails. The order of calls carries the meaning: results given before
 * roundEnded belong to the round in play, and results given after it open a new one. Practice
 * marks and take-backs are checked against that same border between rounds.
 */
#include "standings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A player by letter, with the difference the panel showed and the place the
// results gave; elapsed times do not enter the points.
RoundEntry entry(char letter, int diffThousandths, int place)
{
    // Adding 1000 keeps the leading zeros of the fraction: 16 becomes 1016, whose last three
    // digits give 0.016. This works for zero and above only, so the differences passed in must not
    // be negative.
    const auto seconds = [](int thousandths) {
        std::string digits = std::to_string(thousandths + 1000);
        return std::to_string(thousandths / 1000) + "." + digits.substr(digits.size() - 3);
    };
    return RoundEntry{letter - 'A' + 1, seconds(30'000 + diffThousandths), seconds(diffThousandths), place};
}

EveningRound round(std::vector<RoundEntry> entries)
{
    return EveningRound{30, false, std::move(entries)};
}

// The standings as "letter place points", best first.
std::vector<std::string> shown(const Standings &standings)
{
    std::vector<std::string> rows;
    for (const StandingsRow &row : standings.table())
        rows.push_back(std::string(1, static_cast<char>('A' + row.player - 1)) + " " + std::to_string(row.place) + " "
                       + std::to_string(row.points));
    return rows;
}

TEST(StandingsTest, PointsByPlace)
{
    // Place 0 is a player without a rank; it and a negative place give nothing. Places 8 and 26
    // check that the single point goes on down to the last possible place.
    const std::vector<std::pair<int, int>> cases{{0, 0}, {1, 10}, {2, 8}, {3, 6},  {4, 5}, {5, 4},
                                                 {6, 3}, {7, 2},  {8, 1}, {26, 1}, {-1, 0}};
    for (const auto &[place, points] : cases)
        EXPECT_EQ(Standings::pointsForPlace(place), points) << "place " << place;
}

struct StandingsCase
{
    const char *name;
    std::vector<std::vector<RoundEntry>> rounds;
    std::vector<std::string> expected;
};

TEST(StandingsTest, RoundsAddUp)
{
    // In the equal-difference case A and B come in with places 1 and 2, but both show 0.500, so
    // both stand first with 10 points. C keeps place 3 and its 6 points, because the shared place
    // still uses up two. In the two-round case A gets 10 + 8 and B gets 8 + 10.
    const std::vector<StandingsCase> cases{
        {"one round", {{entry('B', 16, 1), entry('D', 500, 2), entry('A', 1200, 3)}}, {"B 1 10", "D 2 8", "A 3 6"}},
        {"an unranked player stopped but scores nothing",
         {{entry('B', 16, 1), entry('C', 31'000, 0)}},
         {"B 1 10", "C 2 0"}},
        {"equal shown differences share the better place",
         {{entry('A', 500, 1), entry('B', 500, 2), entry('C', 700, 3)}},
         {"A 1 10", "B 1 10", "C 3 6"}},
        {"two rounds add up, equal totals share a place in letter order",
         {{entry('A', 10, 1), entry('B', 20, 2)}, {entry('B', 10, 1), entry('A', 20, 2)}},
         {"A 1 18", "B 1 18"}},
        {"a player in one round only",
         {{entry('A', 10, 1)}, {entry('Z', 10, 1), entry('A', 20, 2)}},
         {"A 1 18", "Z 2 10"}},
        {"places beyond the seventh give one point",
         {{entry('A', 1, 1), entry('B', 2, 2), entry('C', 3, 3), entry('D', 4, 4), entry('E', 5, 5), entry('F', 6, 6),
           entry('G', 7, 7), entry('H', 8, 8), entry('I', 9, 9)}},
         {"A 1 10", "B 2 8", "C 3 6", "D 4 5", "E 5 4", "F 6 3", "G 7 2", "H 8 1", "I 8 1"}},
    };
    for (const StandingsCase &c : cases) {
        Standings standings;
        for (const auto &entries : c.rounds) {
            standings.roundResults(round(entries));
            // Without this call the next round's results would replace these instead of adding to
            // them.
            standings.roundEnded();
        }
        EXPECT_EQ(shown(standings), c.expected) << c.name;
    }
}

TEST(StandingsTest, ResultsShownAgainReplaceTheRound)
{
    Standings standings;
    standings.roundResults(round({entry('A', 100, 1)}));
    standings.roundResults(round({entry('B', 50, 1), entry('A', 100, 2)}));
    EXPECT_EQ(standings.rounds().size(), 1u);
    EXPECT_EQ(shown(standings), (std::vector<std::string>{"B 1 10", "A 2 8"}));
    standings.roundEnded();
    standings.roundResults(round({entry('A', 100, 1)}));
    EXPECT_EQ(standings.rounds().size(), 2u);
    // A has 8 from the ended round and 10 from the new one; the 10 from the replaced results is
    // gone.
    EXPECT_EQ(shown(standings), (std::vector<std::string>{"A 1 18", "B 2 10"}));
}

TEST(StandingsTest, PracticeCountsNothingAndIsForOneRound)
{
    Standings standings;
    standings.setPractice(true);
    standings.roundResults(round({entry('A', 100, 1)}));
    // A practice round is still kept in the list; it is the table that leaves it out.
    EXPECT_TRUE(standings.rounds().back().practice);
    EXPECT_TRUE(shown(standings).empty());
    standings.roundEnded();
    // Ending the round clears the mark, so B's round below counts without a call to
    // setPractice(false).
    EXPECT_FALSE(standings.practice());
    standings.roundResults(round({entry('B', 100, 1)}));
    EXPECT_EQ(shown(standings), (std::vector<std::string>{"B 1 10"}));
    // Marked after its results, the round in play stops counting; untick it and it counts again.
    standings.setPractice(true);
    EXPECT_TRUE(shown(standings).empty());
    standings.setPractice(false);
    EXPECT_EQ(shown(standings), (std::vector<std::string>{"B 1 10"}));
    // A mark once the round is over is the next round's.
    standings.roundEnded();
    standings.setPractice(true);
    EXPECT_EQ(shown(standings), (std::vector<std::string>{"B 1 10"}));
}

TEST(StandingsTest, TakeBackAndNewEvening)
{
    Standings standings;
    EXPECT_FALSE(standings.takeBackLast());
    standings.roundResults(round({entry('A', 100, 1)}));
    standings.roundEnded();
    standings.roundResults(round({entry('B', 100, 1)}));
    EXPECT_TRUE(standings.takeBackLast());
    EXPECT_EQ(shown(standings), (std::vector<std::string>{"A 1 10"}));
    // Results shown again after a take-back are a round of their own, not a
    // replacement of the round before.
    standings.roundResults(round({entry('C', 100, 1)}));
    // The two are A's round and C's; had C replaced the round before, one would be left.
    EXPECT_EQ(standings.rounds().size(), 2u);
    standings.newEvening();
    EXPECT_TRUE(standings.rounds().empty());
    EXPECT_TRUE(shown(standings).empty());
}

} // namespace
