#pragma once

#include "stats.h"

#include <string>
#include <vector>

// One figure of the benchmark's table.
struct Row
{
    std::string figure;
    Summary summary;
    std::string unit;
    std::string bar;
    bool met;
    bool distribution = true; // whether p99 means anything
};

// A figure that is one value, not a distribution.
Row single(const std::string &figure, double value, const std::string &unit, const std::string &bar, bool met);

// The table, after a heading of the machine and its load.
void printTable(const std::vector<Row> &rows, const std::string &loadBefore, double busyPercent);
