/*
 * Prints the benchmark's results as a Markdown table under two lines about the machine. The second
 * load average is read while printing, so the table must be printed once the run is over, with the
 * earlier load passed in.
 */
#include "table.h"

#include "machine_load.h"
#include "proc_readers.h"

#include <cstdio>
#include <thread>

// A lone value serves as its own median, minimum and maximum; its p99 stays 0 and is not printed,
// as the row is marked as no distribution.
Row single(const std::string &figure, double value, const std::string &unit, const std::string &bar, bool met)
{
    return {figure, {value, 0, value, value, 1}, unit, bar, met, false};
}

void printTable(const std::vector<Row> &rows, const std::string &loadBefore, double busyPercent)
{
    std::printf("machine: %u cores, %s\n", std::thread::hardware_concurrency(), cpuModel().c_str());
    std::printf("load average (1, 5, 15 min): %s before the run, %s after; all cores %.1f %% busy during it, "
                "this benchmark and its own load included\n\n",
                loadBefore.c_str(), loadAverage().c_str(), busyPercent);
    std::printf("| %-56s | %9s | %9s | %-19s | %-6s | %-24s | %-4s |\n", "figure", "median", "p99", "min - max", "unit",
                "bar", "met");
    // Each dash run is its column's width plus the two spaces around it, such as 58 for 56.
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(58, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(21, '-').c_str(), std::string(8, '-').c_str(),
                std::string(26, '-').c_str(), std::string(6, '-').c_str());
    for (const Row &row : rows) {
        // Cells start empty, so whatever does not apply to a row prints as blanks.
        char range[64] = "", median[32] = "", p99[32] = "";
        // A row without a unit is a plain count, shown whole and without a range, or a text line
        // when its sample is empty.
        if (!row.unit.empty()) {
            std::snprintf(range, sizeof range, "%.3g - %.3g", row.summary.min, row.summary.max);
            std::snprintf(median, sizeof median, "%.3g", row.summary.median);
        } else if (row.summary.count) {
            std::snprintf(median, sizeof median, "%.0f", row.summary.median);
        }
        if (row.distribution)
            std::snprintf(p99, sizeof p99, "%.3g", row.summary.p99);
        // A figure that starts with two spaces and a bracket is a note to another row, so its
        // median is left out; without a bar there is no verdict.
        std::printf("| %-56s | %9s | %9s | %-19s | %-6s | %-24s | %-4s |\n", row.figure.c_str(),
                    row.figure.rfind("  (", 0) == 0 ? "" : median, p99, range, row.unit.c_str(), row.bar.c_str(),
                    row.bar.empty() ? ""
                    : row.met       ? "yes"
                                    : "NO");
    }
}
