/*
 * Keeps an evening's rounds and works out the points table from them. roundResults adds a round or
 * replaces the open one, and roundEnded closes it. No totals are stored: table adds everything up
 * anew on each call, so replacing, taking back or restoring rounds needs no correction.
 */
#include "standings.h"

#include <algorithm>
#include <array>

// Place 1 gives 10 points and place 7 gives 2; every place from 8 on gives 1, and place 0, which
// means unranked, gives none.
int Standings::pointsForPlace(int place)
{
    static constexpr std::array<int, 8> kPoints{0, 10, 8, 6, 5, 4, 3, 2};
    if (place < 1)
        return 0;
    return place < static_cast<int>(kPoints.size()) ? kPoints[static_cast<std::size_t>(place)] : 1;
}

void Standings::roundResults(EveningRound round)
{
    round.practice = m_practice;
    // Results shown again while the round is open overwrite its entry, so that it counts once.
    if (m_roundOpen && !m_rounds.empty())
        m_rounds.back() = std::move(round);
    else
        m_rounds.push_back(std::move(round));
    m_roundOpen = true;
}

void Standings::roundEnded()
{
    m_roundOpen = false;
    m_practice = false;
}

void Standings::setPractice(bool practice)
{
    m_practice = practice;
    if (m_roundOpen && !m_rounds.empty())
        m_rounds.back().practice = practice;
}

bool Standings::takeBackLast()
{
    if (m_rounds.empty())
        return false;
    m_rounds.pop_back();
    // Closed, so that the next results are appended and do not overwrite the round before the one
    // removed.
    m_roundOpen = false;
    return true;
}

void Standings::newEvening()
{
    m_rounds.clear();
    m_roundOpen = false;
    m_practice = false;
}

void Standings::restore(std::vector<EveningRound> rounds)
{
    m_rounds = std::move(rounds);
    m_roundOpen = false;
    m_practice = false;
}

PerPlayer<int> Standings::pointsOf(const EveningRound &round)
{
    PerPlayer<int> points{};
    if (round.practice)
        return points;
    std::vector<const RoundEntry *> ranked;
    for (const RoundEntry &entry : round.entries)
        if (entry.place > 0 && entry.player >= 1 && entry.player <= kPlayerCount)
            ranked.push_back(&entry);
    std::sort(ranked.begin(), ranked.end(),
              [](const RoundEntry *a, const RoundEntry *b) { return a->place < b->place; });
    // Players the panels show as equally far from the target share the
    // better place, whatever order the results listed them in.
    int sharedPlace = 0;
    const std::string *sharedDifference = nullptr;
    for (const RoundEntry *entry : ranked) {
        // Places 1, 2 and 3 with differences "0.016", "0.016" and "0.020" score 10, 10 and 6: the
        // third keeps its own place and does not move up to 2.
        if (!sharedDifference || entry->difference != *sharedDifference) {
            sharedPlace = entry->place;
            sharedDifference = &entry->difference;
        }
        points[entry->player] = pointsForPlace(sharedPlace);
    }
    return points;
}

std::vector<StandingsRow> Standings::table() const
{
    PerPlayer<int> points{};
    PerPlayer<int> rounds{};
    for (const EveningRound &round : m_rounds) {
        if (round.practice)
            continue;
        const PerPlayer<int> got = pointsOf(round);
        for (const RoundEntry &entry : round.entries) {
            if (entry.player < 1 || entry.player > kPlayerCount)
                continue;
            // Counts a player without a place too, so such a player appears in the table even with
            // 0 points.
            ++rounds[entry.player];
            points[entry.player] += got[entry.player];
        }
    }
    std::vector<StandingsRow> rows;
    for (int n = 1; n <= kPlayerCount; ++n)
        if (rounds[n] > 0)
            rows.push_back(StandingsRow{n, 0, points[n], rounds[n]});
    // The rows were added in letter order, and the stable sort keeps that order among equal
    // points.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StandingsRow &a, const StandingsRow &b) { return a.points > b.points; });
    // Equal points share a place and the next one is skipped: 18, 18 and 10 points give places 1,
    // 1 and 3.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].place = i > 0 && rows[i].points == rows[i - 1].points ? rows[i - 1].place : static_cast<int>(i) + 1;
    return rows;
}
