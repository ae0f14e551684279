#pragma once

#include <QString>

#include <cstdint>
#include <string>

// What /proc tells of a process and of the machine.

// CPU time and voluntary context switches (wake-ups) of threads.
struct Usage
{
    std::int64_t cpuNs = 0;
    std::int64_t wakeups = 0;
};

// Of every thread of a process (a /proc directory) but one (a thread id, or 0 for none).
Usage usageOf(const QString &process, long exceptThread = 0);
// This process, but for one thread (the benchmark's own driving thread).
Usage processUsage(long exceptThread);
// Of a whole process, all its threads.
Usage processUsage(int pid);

long peakResidentKb(int pid);
std::string cpuModel();
