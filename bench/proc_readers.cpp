/*
 * Parses the text files of /proc into CPU time, wake-ups, peak memory and the processor's name.
 * Usage is summed thread by thread from the task directory, so it covers the threads alive at the
 * reading, and a caller gets a rate by subtracting two readings.
 */
#include "proc_readers.h"

#include <QDir>

#include <fstream>

// Of every thread of a process but one (a thread id, or 0 for none).
Usage usageOf(const QString &process, long exceptThread)
{
    Usage usage;
    const QString tasks = process + QStringLiteral("/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task.toLong() == exceptThread)
            continue;
        // The first number in schedstat is the thread's time on a CPU in nanoseconds. A thread
        // that ended after the listing has no file left and adds 0.
        std::ifstream schedstat(QString(tasks + task + QStringLiteral("/schedstat")).toStdString());
        std::int64_t onCpu = 0;
        schedstat >> onCpu;
        usage.cpuNs += onCpu;
        std::ifstream status(QString(tasks + task + QStringLiteral("/status")).toStdString());
        for (std::string line; std::getline(status, line);) {
            // Matching at position 0 keeps out the nonvoluntary_ctxt_switches line, which contains
            // the same words.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                usage.wakeups += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    return usage;
}

Usage processUsage(long exceptThread)
{
    return usageOf(QStringLiteral("/proc/self"), exceptThread);
}

Usage processUsage(int pid)
{
    return usageOf(QStringLiteral("/proc/%1").arg(pid));
}

long peakResidentKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The conversion skips the blanks before the number and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

std::string cpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    }
    return "unknown CPU";
}
