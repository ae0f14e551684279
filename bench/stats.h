/*
 * Sorts its own copy of a sample and picks the summary's figures from it by rank, leaving the
 * caller's order alone.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// Order statistics of a sample; a sample of none gives zeros.
struct Summary
{
    double median = 0;
    double p99 = 0;
    double min = 0;
    double max = 0;
    std::size_t count = 0;
};

inline Summary summarise(std::vector<double> values)
{
    Summary s;
    s.count = values.size();
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    // Nearest rank, without interpolation: of 10 values the median is index 5, the upper middle
    // one, and p99 is index 9, the maximum.
    auto at = [&values](double fraction) {
        const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
        return values[std::min(index, values.size() - 1)];
    };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.min = values.front();
    s.max = values.back();
    return s;
}
