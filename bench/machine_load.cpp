/*
 * Reads the machine's load from /proc and can raise it with endless shell loops. Busy time is the
 * growth of the kernel's counters between a sampler's construction and each reading, so a sampler
 * must be built before the work it covers. The loops belong to the object that spawned them and
 * end with it.
 */
#include "machine_load.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

extern char **environ;

namespace {

// Busy and total jiffies of all cores together.
std::pair<std::int64_t, std::int64_t> machineJiffies()
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    stat >> cpu;
    std::int64_t value = 0, total = 0, idle = 0;
    // Stops after eight fields, since the guest times that follow are already counted in the user
    // ones.
    for (int field = 0; field < 8 && stat >> value; ++field) {
        total += value;
        if (field == 3 || field == 4) // idle, iowait
            idle += value;
    }
    return {total - idle, total};
}

} // namespace

std::string loadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    loadavg >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

BusySampler::BusySampler()
    : m_start(machineJiffies())
{
}

double BusySampler::busyPercent() const
{
    const auto [busy, total] = machineJiffies();
    // If busy grew by 300 jiffies and total by 1200, this gives 25; with no jiffy passed it gives
    // 0 instead of dividing by zero.
    return total > m_start.second
               ? 100.0 * static_cast<double>(busy - m_start.first) / static_cast<double>(total - m_start.second)
               : 0;
}

CoreLoad::CoreLoad(unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        char sh[] = "sh", flag[] = "-c", loop[] = "while :; do :; done";
        char *arguments[] = {sh, flag, loop, nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sh", nullptr, nullptr, arguments, environ) == 0)
            m_children.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

CoreLoad::~CoreLoad()
{
    for (const pid_t pid : m_children) {
        kill(pid, SIGKILL);
        // Reaps the killed shell, which would otherwise stay a zombie.
        waitpid(pid, nullptr, 0);
    }
}
