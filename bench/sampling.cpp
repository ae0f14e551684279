/*
 * Takes a reading on each second's deadline and stores its difference from the one before, so the
 * caller's function must return running totals. It blocks the calling thread throughout.
 */
#include "sampling.h"

#include "xtest_injector.h"

#include <chrono>

PerSecond sampleEachSecond(int seconds, const std::function<Reading()> &read)
{
    PerSecond per;
    Reading last = read();
    SteadyTime next = std::chrono::steady_clock::now();
    for (int i = 0; i < seconds; ++i) {
        // Deadlines advance from the first one, so the time a reading takes does not add up into
        // drift.
        next += std::chrono::seconds(1);
        sleepUntil(next);
        const Reading now = read();
        // One percent of a second is 1e7 ns: 250,000,000 ns of CPU time gives 25.
        per.cpu.push_back(static_cast<double>(now.process.cpuNs - last.process.cpuNs) / 1e7);
        per.wakeups.push_back(static_cast<double>(now.process.wakeups - last.process.wakeups));
        per.serverCpu.push_back(static_cast<double>(now.server.cpuNs - last.server.cpuNs) / 1e7);
        per.serverWakeups.push_back(static_cast<double>(now.server.wakeups - last.server.wakeups));
        per.total.push_back(per.cpu.back() + per.serverCpu.back());
        per.updates.push_back(static_cast<double>(now.updates - last.updates));
        last = now;
    }
    return per;
}
