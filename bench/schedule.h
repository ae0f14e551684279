#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

// The presses of timed rounds, the same for the game and for the bare X
// client, so that both are judged on one schedule. In each round every one
// of 26 players starts, then stops after an interval of a whole number of
// microseconds drawn at random (seeded by the round, so every run repeats
// it): one round in eight from 5 to 30 s, as a round of the game is played,
// the others from 0.25 to 3 s, so that a run gathers enough intervals for a
// p99 in minutes. Nothing in it lines up with a 15.625 ms tick.
namespace schedule {

constexpr int kPlayers = 26;

struct Press
{
    std::chrono::microseconds at; // from the round's beginning
    int player;                   // 1 to 26
    bool start;
};

inline std::vector<Press> round(int index, bool quick)
{
    std::mt19937 random(static_cast<unsigned>(7919 * index + 17));
    const bool slow = index % 8 == 0;
    std::uniform_real_distribution<double> logSeconds(std::log(slow ? 5.0 : 0.25), std::log(slow ? 30.0 : 3.0));
    std::vector<Press> plan;
    for (int player = 1; player <= kPlayers; ++player) {
        const std::chrono::microseconds start(12'000 * (player - 1));
        double seconds = std::exp(logSeconds(random));
        if (quick)
            seconds = std::max(0.03, seconds / 20);
        const std::chrono::microseconds interval(static_cast<long long>(seconds * 1e6));
        plan.push_back({start, player, true});
        plan.push_back({start + interval, player, false});
    }
    std::sort(plan.begin(), plan.end(), [](const Press &a, const Press &b) { return a.at < b.at; });
    // Two presses at least 2 ms apart: a hand cannot do better, and it keeps
    // one press's delivery from being measured in another's.
    for (std::size_t i = 1; i < plan.size(); ++i)
        plan[i].at = std::max(plan[i].at, plan[i - 1].at + std::chrono::milliseconds(2));
    return plan;
}

} // namespace schedule
