#pragma once

#include <cstdint>
#include <vector>

// What one side (the game or the bare client) did with one player's two
// presses of a timed round.
struct Interval
{
    std::int64_t sentNs[2] = {0, 0};    // start, stop: when the injector sent them
    std::int64_t stampNs[2] = {0, 0};   // when the press was stamped (0: never)
    std::int64_t receiptNs[2] = {0, 0}; // when the side took the press in
    double measuredSec = 0;             // the interval the side measured
};

struct RoundFigures
{
    std::vector<double> errors;       // ms
    std::vector<double> coarseErrors; // ms, the same stamps on a 15.625 ms tick
    std::vector<double> latencies;    // ms
    std::vector<double> receipts;     // ms, from the send to the side's receipt
    int lost = 0;                     // presses missing or never stamped
};

// Adds one player's interval to a side's figures, or counts its lost presses.
void addInterval(RoundFigures &figures, const Interval &interval);
// Adds more rounds' figures to a side's.
void addRounds(RoundFigures &figures, const RoundFigures &more);
