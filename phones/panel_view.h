#pragma once

#include <string>

// What a phone shows of its player's panel: the panel's two lines (never a
// running time) and, once the results are out, the player's place (0: none).
struct PanelView
{
    std::string upper;
    std::string lower;
    int place = 0;

    bool operator==(const PanelView &) const = default;
};
