#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// How busy the machine is, and a load to make it busy.

// The load average, "1 5 15" minutes.
std::string loadAverage();

// How busy all cores together were between its start and each reading, in %.
class BusySampler
{
public:
    BusySampler();
    double busyPercent() const;

private:
    std::pair<std::int64_t, std::int64_t> m_start; // busy and total jiffies
};

// Busy processes on every core, for as long as the object lives.
class CoreLoad
{
public:
    explicit CoreLoad(unsigned count);
    ~CoreLoad();
    CoreLoad(const CoreLoad &) = delete;
    CoreLoad &operator=(const CoreLoad &) = delete;

private:
    std::vector<pid_t> m_children;
};
