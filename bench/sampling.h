#pragma once

#include "proc_readers.h"

#include <functional>
#include <vector>

// What is read at each second: a process's usage, the X server's, and a count of updates.
struct Reading
{
    Usage process;
    Usage server;
    long updates = 0;
};

// Per second, what changed between readings: CPU in % of a core, the rest in counts.
struct PerSecond
{
    std::vector<double> cpu, wakeups, serverCpu, serverWakeups, total, updates;
};

// Reads once, then at every whole second after it, for a number of seconds.
PerSecond sampleEachSecond(int seconds, const std::function<Reading()> &read);
