#pragma once

#include <string>

// A stopped clock as its player's panel shows it.
struct StoppedClock
{
    bool hidden = false;    // the panel reads 計測完了 until the results reveal it
    std::string elapsed;    // the upper line, "#0.000"; empty while hidden
    std::string difference; // the lower line: how far the shown elapsed time lies from the target; empty while hidden

    bool operator==(const StoppedClock &) const = default;
};
