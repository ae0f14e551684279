#pragma once

#include "players.h"

#include <cstdint>
#include <string>
#include <vector>

// One player's result in a round, as the panels and the results showed it.
struct RoundEntry
{
    int player = 0;
    std::string elapsed;    // the elapsed seconds as the panel showed them ("30.016")
    std::string difference; // the difference as the panel showed it ("0.016")
    int place = 0;          // the place in the round's results, 0 for none
    bool operator==(const RoundEntry &) const = default;
};

// A round whose results were shown, with every player who stopped in it.
struct EveningRound
{
    std::int32_t targetSec = 0;
    bool practice = false; // counts nothing
    std::vector<RoundEntry> entries;
    bool operator==(const EveningRound &) const = default;
};

// A player's line in the evening's standings.
struct StandingsRow
{
    int player = 0;
    int place = 0;  // equal points share a place, and the next place is skipped
    int points = 0; // over every counted round
    int rounds = 0; // counted rounds the player stopped in
    bool operator==(const StandingsRow &) const = default;
};

// The evening's rounds and the points they give. After each round's results
// the ranked players get points by place: 10, 8, 6, 5, 4, 3, 2 for the first
// seven places and 1 for every later one; players whose shown differences
// are equal share the better place's points. A practice round counts nothing.
class Standings
{
public:
    static int pointsForPlace(int place);

    // The results of the round in play: shown again in the same round, they
    // replace what that round gave before.
    void roundResults(EveningRound round);
    // A new round was prepared: the next results are another round's, and
    // a practice mark is for one round only.
    void roundEnded();
    // Marks the round in play (before or after its results) as practice.
    void setPractice(bool practice);
    bool practice() const { return m_practice; }
    // Takes back the last round whose results were shown; false if none.
    bool takeBackLast();
    void newEvening();

    const std::vector<EveningRound> &rounds() const { return m_rounds; }
    // The points each player got in a round, by player number.
    static PerPlayer<int> pointsOf(const EveningRound &round);
    // Every player who stopped in a counted round, best first, equal points
    // in letter order.
    std::vector<StandingsRow> table() const;

    // An evening read back: its rounds, none of them in play.
    void restore(std::vector<EveningRound> rounds);

private:
    std::vector<EveningRound> m_rounds;
    bool m_roundOpen = false; // the last round is the one in play
    bool m_practice = false;  // the round in play is practice
};
