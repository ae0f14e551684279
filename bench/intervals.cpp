/*
 * Turns the raw times of one player's start and stop into error, latency and receipt figures in
 * milliseconds, and joins the figures of several rounds. Figures are only appended, so the samples
 * stay whole for later order statistics.
 */
#include "intervals.h"

#include <cmath>

void addInterval(RoundFigures &figures, const Interval &interval)
{
    // One missing stamp discards the whole interval, the good press's latency included; with both
    // missing, lost grows by 2.
    if (!interval.stampNs[0] || !interval.stampNs[1]) {
        figures.lost += !interval.stampNs[0] + !interval.stampNs[1];
        return;
    }
    const double trueNs = static_cast<double>(interval.sentNs[1] - interval.sentNs[0]);
    figures.errors.push_back(std::abs(interval.measuredSec * 1e9 - trueNs) / 1e6);
    // The classic Windows tick: 64 steps a second, at a phase of its own.
    constexpr double kCoarseStepNs = 15.625e6;
    constexpr double kPhase = 7.3e6;
    // Stamps at 5 ms and 10 ms fall in ticks 0 and 1, so the coarse clock reads 15.625 ms for a
    // true 5 ms.
    auto tick = [](std::int64_t ns) { return std::floor((static_cast<double>(ns) + kPhase) / kCoarseStepNs); };
    const double coarseNs = (tick(interval.stampNs[1]) - tick(interval.stampNs[0])) * kCoarseStepNs;
    figures.coarseErrors.push_back(std::abs(coarseNs - trueNs) / 1e6);
    for (int i = 0; i < 2; ++i) {
        figures.latencies.push_back(static_cast<double>(interval.stampNs[i] - interval.sentNs[i]) / 1e6);
        figures.receipts.push_back(static_cast<double>(interval.receiptNs[i] - interval.sentNs[i]) / 1e6);
    }
}

void addRounds(RoundFigures &figures, const RoundFigures &more)
{
    for (auto part :
         {&RoundFigures::errors, &RoundFigures::coarseErrors, &RoundFigures::latencies, &RoundFigures::receipts})
        (figures.*part).insert((figures.*part).end(), (more.*part).begin(), (more.*part).end());
    figures.lost += more.lost;
}
