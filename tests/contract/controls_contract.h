#pragma once

#include <functional>
#include <ostream>
#include <vector>

class ControlsProbe;

// One behaviour that every implementation of the controls must have: after
// these operations, the window shows this and the reads give this.
struct ContractCase
{
    const char *name;
    std::function<void(ControlsProbe &)> check;

    friend void PrintTo(const ContractCase &c, std::ostream *os) { *os << c.name; }
};

// The whole contract, as one table run against each implementation.
std::vector<ContractCase> controlsContract();
