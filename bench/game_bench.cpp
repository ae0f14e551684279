// Measures the real game window under X: how true its clocks are, how fast a
// key press lands, what the running-time display and idling cost, and how
// quickly it starts. Real key events come from another thread through XTest.
// Usage: zunpoko_game_bench [--quick] [--only display|start]
// (inside an X session with a window manager)

#include "game_state.h"
#include "key_codes.h"
#include "main_window.h"
#include "monotonic_clock.h"
#include "players.h"
#include "stats.h"
#include "xtest_injector.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

using namespace std::chrono_literals;

namespace {

std::int64_t steadyNs()
{
    return nanoseconds(std::chrono::steady_clock::now());
}

// The product's clock, noting the steady-clock time of its latest reading.
class WatchedClock final : public Clock
{
public:
    std::int64_t now() override
    {
        const std::int64_t reading = m_inner.now();
        lastSteadyNs = steadyNs();
        return reading;
    }
    void setEventTime(std::optional<std::uint32_t> platformMs) override { m_inner.setEventTime(platformMs); }
    // A press's reading may lie before the moment it is taken: its steady
    // time is now's less the difference of the two readings.
    std::int64_t pressTime() override
    {
        const std::int64_t reading = m_inner.pressTime();
        const std::int64_t current = m_inner.now();
        lastSteadyNs = steadyNs() - (current - reading) * 1000;
        return reading;
    }
    std::int64_t lastSteadyNs = 0;

private:
    MonotonicClock m_inner;
};

struct KeyRecord
{
    int player = 0;
    bool started = false;
    bool stopped = false;
    std::int64_t stampNs = 0;   // steady-clock time of the reading the press took
    float elapsedSec = 0;       // as the game recorded it, at a stop
};

// Watches events after their delivery: key presses on the Prepare button and
// the paints of one running-time line.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    void watch(const MainWindow *window, QObject *prepare, QObject *line, WatchedClock *clock)
    {
        m_window = window;
        m_prepare = prepare;
        m_line = line;
        m_clock = clock;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && receiver == m_line)
            paints.fetch_add(1);
        if (event->type() != QEvent::KeyPress || receiver != m_prepare || !m_window)
            return QApplication::notify(receiver, event);

        const int player = playerForKey(windowsKeyCode(*static_cast<QKeyEvent *>(event)));
        const std::int64_t before = player ? m_window->game().record().startStamp[player] : 0;
        const bool result = QApplication::notify(receiver, event);
        if (player) {
            const GameRecord &record = m_window->game().record();
            KeyRecord key;
            key.player = player;
            key.started = before < GameRecord::kFinished && record.isRunning(player);
            key.stopped = record.isRunning(player) == false && before > GameRecord::kFinished;
            key.stampNs = m_clock->lastSteadyNs;
            key.elapsedSec = record.elapsedSec[player];
            const std::lock_guard lock(m_mutex);
            m_records.push_back(key);
            m_arrived.notify_all();
        }
        return result;
    }

    // Waits for count key records (or a timeout) and takes them.
    std::vector<KeyRecord> take(std::size_t count, std::chrono::milliseconds timeout = 3s)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, timeout, [this, count] { return m_records.size() >= count; });
        std::vector<KeyRecord> taken;
        taken.swap(m_records);
        return taken;
    }

    std::atomic<long> paints{0};

private:
    const MainWindow *m_window = nullptr;
    QObject *m_prepare = nullptr;
    QObject *m_line = nullptr;
    WatchedClock *m_clock = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<KeyRecord> m_records;
};

template<typename Function>
void onGui(Function function)
{
    QMetaObject::invokeMethod(qApp, std::move(function), Qt::BlockingQueuedConnection);
}

// CPU time and voluntary context switches of every thread but one.
struct Usage
{
    std::int64_t cpuNs = 0;
    std::int64_t wakeups = 0;
};

Usage processUsage(long exceptThread)
{
    Usage usage;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        if (task.toLong() == exceptThread)
            continue;
        std::ifstream schedstat("/proc/self/task/" + task.toStdString() + "/schedstat");
        std::int64_t onCpu = 0;
        schedstat >> onCpu;
        usage.cpuNs += onCpu;
        std::ifstream status("/proc/self/task/" + task.toStdString() + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                usage.wakeups += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    return usage;
}

long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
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

struct Row
{
    std::string figure;
    Summary summary;
    std::string unit;
    std::string bar;
    bool met;
    bool distribution = true; // whether p99 means anything
};

// Busy processes on every core, for as long as the object lives.
class CoreLoad
{
public:
    explicit CoreLoad(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            char sh[] = "sh", flag[] = "-c", loop[] = "while :; do :; done";
            char *arguments[] = {sh, flag, loop, nullptr};
            pid_t pid = 0;
            if (posix_spawnp(&pid, "sh", nullptr, nullptr, arguments, environ) == 0)
                m_children.push_back(pid);
        }
        std::this_thread::sleep_for(200ms);
    }
    ~CoreLoad()
    {
        for (const pid_t pid : m_children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    CoreLoad(const CoreLoad &) = delete;
    CoreLoad &operator=(const CoreLoad &) = delete;

private:
    std::vector<pid_t> m_children;
};

class Bench
{
public:
    Bench(BenchApplication &app, MainWindow &window, bool quick, QString only)
        : m_app(app)
        , m_window(window)
        , m_quick(quick)
        , m_only(std::move(only))
        , m_prepare(window.findChild<QPushButton *>(QStringLiteral("Command1")))
    {
    }

    void run();
    const std::vector<Row> &rows() const { return m_rows; }

private:
    void prepare(bool runningTime, bool simultaneous = false)
    {
        onGui([this, runningTime, simultaneous] {
            m_window.findChild<QCheckBox *>(QStringLiteral("Check4"))->setChecked(runningTime);
            m_window.findChild<QCheckBox *>(QStringLiteral("Check5"))->setChecked(simultaneous);
            m_prepare->setFocus();
            m_prepare->click();
        });
    }
    std::vector<xcb_keycode_t> allLetters() const
    {
        std::vector<xcb_keycode_t> keys;
        for (char letter = 'a'; letter <= 'z'; ++letter)
            keys.push_back(m_inject.letterKey(letter));
        return keys;
    }
    void focusGame();
    std::vector<double> bareClientLatencies(int presses);
    void idleCost(const std::string &when);
    void keyLatencyIdle();
    void timedRounds(int rounds, bool loaded);
    void manyHands();
    void commonStart();
    void displayCost();
    void startUp();
    void add(Row row)
    {
        std::fprintf(stderr, "bench: %s\n", row.figure.c_str());
        m_rows.push_back(std::move(row));
    }

    BenchApplication &m_app;
    MainWindow &m_window;
    bool m_quick;
    QString m_only; // one group of figures, or all when empty
    QPushButton *m_prepare;
    XTestInjector m_inject;
    long m_thread = static_cast<long>(syscall(SYS_gettid));
    std::vector<Row> m_rows;
    std::vector<double> m_bareLatencies;
    std::vector<double> m_displayedLatencies;
};

void Bench::focusGame()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        bool focused = false;
        onGui([this, &focused] {
            m_window.activateWindow();
            m_prepare->setFocus();
            focused = m_window.isActiveWindow() && QApplication::focusWidget() == m_prepare;
        });
        if (focused)
            return;
        std::this_thread::sleep_for(100ms);
    }
    std::fprintf(stderr, "bench: the game window did not take the focus\n");
}

std::vector<double> Bench::bareClientLatencies(int presses)
{
    const std::string command = QCoreApplication::applicationDirPath().toStdString() + "/zunpoko_bare_client "
                                + std::to_string(presses);
    std::vector<double> latencies;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        double micros = 0;
        while (std::fscanf(pipe, "%lf", &micros) == 1)
            latencies.push_back(micros / 1000.0);
        pclose(pipe);
    }
    focusGame();
    return latencies;
}

void Bench::idleCost(const std::string &when)
{
    const int seconds = m_quick ? 2 : 10;
    std::vector<double> cpu, wakeups;
    Usage last = processUsage(m_thread);
    SteadyTime next = std::chrono::steady_clock::now();
    for (int i = 0; i < seconds; ++i) {
        next += 1s;
        sleepUntil(next);
        const Usage now = processUsage(m_thread);
        cpu.push_back(static_cast<double>(now.cpuNs - last.cpuNs) / 1e7); // % of one core
        wakeups.push_back(static_cast<double>(now.wakeups - last.wakeups));
        last = now;
    }
    const Summary c = summarise(cpu), w = summarise(wakeups);
    add({"idle CPU, " + when, c, "% core", "<= 0.1", c.median <= 0.1, false});
    add({"idle wake-ups, " + when, w, "/s", "<= 2", w.median <= 2, false});
}

void Bench::keyLatencyIdle()
{
    std::vector<double> latencies;
    const int rounds = m_quick ? 1 : 8;
    for (int round = 0; round < rounds; ++round) {
        prepare(false);
        std::vector<std::int64_t> sent(kPlayerCount + 1);
        SteadyTime next = std::chrono::steady_clock::now() + 50ms;
        for (int n = 1; n <= kPlayerCount; ++n) {
            sleepUntil(next);
            sent[n] = nanoseconds(m_inject.tap(m_inject.letterKey(static_cast<char>('a' + n - 1))));
            next += 20ms + std::chrono::microseconds((n * 7919) % 5000);
        }
        for (const KeyRecord &key : m_app.take(kPlayerCount)) {
            if (key.started)
                latencies.push_back(static_cast<double>(key.stampNs - sent[key.player]) / 1e6);
        }
    }
    const Summary s = summarise(latencies);
    add({"key to stamp, idle", s, "ms", "p50 <= 0.5", s.median <= 0.5});
}

// Rounds with every clock running and shown: each player starts, then stops
// after an interval from 250 ms to 30 s (scaled down in a quick run).
void Bench::timedRounds(int rounds, bool loaded)
{
    static constexpr double kIntervals[] = {0.25, 0.5, 1, 2, 3, 5, 10, 20, 30};
    // The classic Windows tick: 64 steps a second, at a phase of its own.
    constexpr double kCoarseStepNs = 15.625e6;
    constexpr double phase = 7.3e6;
    const double scale = m_quick ? 0.05 : 1.0;
    std::vector<double> errors, coarseErrors, latencies;

    for (int round = 0; round < rounds; ++round) {
        prepare(true);
        struct Press
        {
            SteadyTime at;
            int player;
            bool start;
        };
        std::vector<Press> plan;
        const SteadyTime begin = std::chrono::steady_clock::now() + 100ms;
        for (int n = 1; n <= kPlayerCount; ++n) {
            const SteadyTime start = begin + std::chrono::milliseconds(12 * (n - 1));
            // An odd fraction of a coarse tick on top, as a hand would press: the listed
            // intervals are whole multiples of 15.625 ms and would flatter the coarse tick.
            const double fraction = std::fmod((round * kPlayerCount + n) * 7.31e-3, kCoarseStepNs / 1e9);
            const double interval = std::max(0.03, kIntervals[(round * kPlayerCount + n) % 9] * scale) + fraction;
            plan.push_back({start, n, true});
            plan.push_back({start + std::chrono::microseconds(static_cast<std::int64_t>(interval * 1e6)), n, false});
        }
        std::sort(plan.begin(), plan.end(), [](const Press &a, const Press &b) { return a.at < b.at; });
        for (std::size_t i = 1; i < plan.size(); ++i)
            plan[i].at = std::max(plan[i].at, plan[i - 1].at + 2ms);

        std::vector<std::array<std::int64_t, 2>> sent(kPlayerCount + 1);
        for (const Press &press : plan) {
            sleepUntil(press.at);
            sent[press.player][press.start ? 0 : 1] =
                nanoseconds(m_inject.tap(m_inject.letterKey(static_cast<char>('a' + press.player - 1))));
        }
        std::vector<std::array<std::int64_t, 2>> stamps(kPlayerCount + 1);
        std::vector<float> elapsed(kPlayerCount + 1);
        for (const KeyRecord &key : m_app.take(2 * kPlayerCount)) {
            if (key.started)
                stamps[key.player][0] = key.stampNs;
            if (key.stopped) {
                stamps[key.player][1] = key.stampNs;
                elapsed[key.player] = key.elapsedSec;
            }
        }
        for (int n = 1; n <= kPlayerCount; ++n) {
            if (!stamps[n][0] || !stamps[n][1])
                continue;
            const double trueNs = static_cast<double>(sent[n][1] - sent[n][0]);
            errors.push_back(std::abs(static_cast<double>(elapsed[n]) * 1e9 - trueNs) / 1e6);
            auto tick = [&](std::int64_t ns) { return std::floor((static_cast<double>(ns) + phase) / kCoarseStepNs); };
            const double coarseNs = (tick(stamps[n][1]) - tick(stamps[n][0])) * kCoarseStepNs;
            coarseErrors.push_back(std::abs(coarseNs - trueNs) / 1e6);
            latencies.push_back(static_cast<double>(stamps[n][0] - sent[n][0]) / 1e6);
            latencies.push_back(static_cast<double>(stamps[n][1] - sent[n][1]) / 1e6);
        }
    }

    const Summary e = summarise(errors);
    if (loaded) {
        add({"timing error, every core loaded", e, "ms", "p99 <= 2", e.p99 <= 2});
        return;
    }
    const Summary c = summarise(coarseErrors);
    add({"timing error", e, "ms", "p50 <= 0.2, p99 <= 1", e.median <= 0.2 && e.p99 <= 1});
    add({"same presses, 15.625 ms tick", c, "ms", "", true});
    const double ratio = e.median > 0 ? c.median / e.median : 0;
    add({"coarse tick error / ours (medians)", {ratio, 0, ratio, ratio, 1}, "x", ">= 10", ratio >= 10, false});
    m_displayedLatencies = latencies;
    const Summary l = summarise(latencies);
    add({"key to stamp, 26 clocks shown", l, "ms", "p99 <= 2", l.p99 <= 2});
}

void Bench::manyHands()
{
    const int bursts = m_quick ? 50 : 1000;
    std::vector<double> registered, spreads;
    const std::vector<xcb_keycode_t> keys = allLetters();
    for (int burst = 0; burst < bursts; ++burst) {
        prepare(false);
        m_inject.tapAll(keys);
        const std::vector<KeyRecord> records = m_app.take(kPlayerCount, 2s);
        std::int64_t first = INT64_MAX, last = INT64_MIN;
        int count = 0;
        for (const KeyRecord &key : records) {
            if (!key.started)
                continue;
            ++count;
            first = std::min(first, key.stampNs);
            last = std::max(last, key.stampNs);
        }
        registered.push_back(count);
        spreads.push_back(count ? static_cast<double>(last - first) / 1e6 : 0);
    }
    const Summary r = summarise(registered), s = summarise(spreads);
    add({"26 letters in one burst: registered", r, "of 26", "26 always", r.min == kPlayerCount, false});
    add({"26 letters in one burst: stamp spread", s, "ms", "p99 <= 1", s.p99 <= 1});
}

void Bench::commonStart()
{
    const int runs = m_quick ? 1 : 3;
    std::vector<double> spreads;
    for (int run = 0; run < runs; ++run) {
        prepare(false, true);
        prepare(false, true);
        GameRecord record;
        for (int wait = 0; wait < 140 && !record.keysEnabled; ++wait) {
            std::this_thread::sleep_for(50ms);
            onGui([this, &record] { record = m_window.game().record(); });
        }
        const auto [low, high] = std::minmax_element(record.startStamp.begin() + 1,
                                                     record.startStamp.begin() + kPlayerCount + 1);
        spreads.push_back(record.keysEnabled ? static_cast<double>(*high - *low) / 1000.0 : 1e9);
    }
    const Summary s = summarise(spreads);
    add({"common start: stamp spread", s, "ms", "<= 1", s.max <= 1, false});
}

void Bench::displayCost()
{
    const int seconds = m_quick ? 3 : 10;
    auto measure = [this, seconds] {
        prepare(true);
        m_inject.tapAll(allLetters());
        m_app.take(kPlayerCount);
        std::this_thread::sleep_for(200ms);
        std::vector<double> cpu, updates;
        Usage last = processUsage(m_thread);
        long paints = m_app.paints.load();
        SteadyTime next = std::chrono::steady_clock::now();
        for (int i = 0; i < seconds; ++i) {
            next += 1s;
            sleepUntil(next);
            const Usage now = processUsage(m_thread);
            const long painted = m_app.paints.load();
            cpu.push_back(static_cast<double>(now.cpuNs - last.cpuNs) / 1e7);
            updates.push_back(static_cast<double>(painted - paints));
            last = now;
            paints = painted;
        }
        prepare(false);
        return std::pair{summarise(cpu), summarise(updates)};
    };
    const auto [cpu, updates] = measure();
    add({"running display CPU, 26 clocks", cpu, "% core", "<= 2", cpu.median <= 2, false});
    add({"running display updates", updates, "/s", ">= 50", updates.median >= 50, false});

    int interval = 0;
    onGui([this, &interval] {
        auto *timer = m_window.findChild<QTimer *>(QStringLiteral("Timer1"));
        interval = timer->interval();
        timer->setInterval(1);
    });
    const auto [literalCpu, literalUpdates] = measure();
    onGui([this, interval] { m_window.findChild<QTimer *>(QStringLiteral("Timer1"))->setInterval(interval); });
    add({"same, refreshing every 1 ms: CPU", literalCpu, "% core", "", true, false});
    add({"same, refreshing every 1 ms: updates", literalUpdates, "/s", "", true, false});
    const double ratio = cpu.median > 0 ? literalCpu.median / cpu.median : 0;
    add({"1 ms refresh CPU / ours", {ratio, 0, ratio, ratio, 1}, "x", "", true, false});
}

void Bench::startUp()
{
    const int runs = m_quick ? 3 : 10;
    std::vector<double> times, memory;
    for (int run = 0; run < runs; ++run) {
        QProcess probe;
        const std::int64_t launched = steadyNs();
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-probe")});
        if (!probe.waitForFinished(10000))
            continue;
        std::istringstream out(probe.readAllStandardOutput().toStdString());
        std::int64_t paintedNs = 0;
        long rssKb = 0;
        if (out >> paintedNs >> rssKb) {
            times.push_back(static_cast<double>(paintedNs - launched) / 1e6);
            memory.push_back(static_cast<double>(rssKb) / 1024.0);
        }
    }
    const Summary t = summarise(times), m = summarise(memory);
    add({"start-up to first frame", t, "ms", "<= 250", t.median <= 250, false});
    add({"peak resident memory", m, "MB", "<= 60", m.median <= 60, false});
}

void Bench::run()
{
    focusGame();
    if (m_only == QStringLiteral("display")) {
        displayCost();
        return;
    }
    if (m_only == QStringLiteral("start")) {
        commonStart();
        return;
    }
    idleCost("before any running display");
    keyLatencyIdle();
    m_bareLatencies = bareClientLatencies(m_quick ? 50 : 400);
    const Summary bare = summarise(m_bareLatencies);
    add({"bare X client, same injection (floor)", bare, "ms", "", true});
    timedRounds(m_quick ? 1 : 8, false);
    const Summary shown = summarise(m_displayedLatencies);
    const double ratio = bare.p99 > 0 ? shown.p99 / bare.p99 : 0;
    add({"key to stamp p99 / bare client's", {ratio, 0, ratio, ratio, 1}, "x", "<= 1.5", ratio <= 1.5, false});
    {
        const CoreLoad load(std::thread::hardware_concurrency());
        timedRounds(m_quick ? 1 : 4, true);
        add({"bare X client, every core loaded", summarise(bareClientLatencies(m_quick ? 50 : 400)), "ms", "", true});
    }
    manyHands();
    commonStart();
    displayCost();
    idleCost("after a running display");
    startUp();
}

void printTable(const std::vector<Row> &rows)
{
    std::printf("machine: %u cores, %s\n\n", std::thread::hardware_concurrency(), cpuModel().c_str());
    std::printf("| %-40s | %9s | %9s | %-19s | %-6s | %-21s | %-4s |\n", "figure", "median", "p99", "min - max", "unit",
                "bar", "met");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(21, '-').c_str(), std::string(8, '-').c_str(),
                std::string(23, '-').c_str(), std::string(6, '-').c_str());
    for (const Row &row : rows) {
        char range[64];
        std::snprintf(range, sizeof range, "%.3g - %.3g", row.summary.min, row.summary.max);
        char p99[32] = "";
        if (row.distribution)
            std::snprintf(p99, sizeof p99, "%.3g", row.summary.p99);
        std::printf("| %-40s | %9.3g | %9s | %-19s | %-6s | %-21s | %-4s |\n", row.figure.c_str(), row.summary.median,
                    p99, range, row.unit.c_str(), row.bar.c_str(), row.bar.empty() ? "" : row.met ? "yes" : "NO");
    }
}

// Started by the start-up measurement: prints when the first frame is painted.
class StartupProbe : public QApplication
{
public:
    using QApplication::QApplication;
    QWidget *window = nullptr;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool result = QApplication::notify(receiver, event);
        if (event->type() == QEvent::Paint && receiver == window && window) {
            std::printf("%lld %ld\n", static_cast<long long>(steadyNs()), peakResidentKb());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return result;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.contains(QStringLiteral("--startup-probe"))) {
        StartupProbe app(argc, argv);
        MonotonicClock clock;
        MainWindow window(clock);
        app.window = &window;
        window.show();
        return app.exec();
    }

    BenchApplication app(argc, argv);
    WatchedClock clock;
    MainWindow window(clock);
    app.watch(&window, window.findChild<QObject *>(QStringLiteral("Command1")),
              window.findChild<QObject *>(QStringLiteral("Label2(1)")), &clock);
    window.show();

    std::vector<Row> rows;
    std::thread driver;
    QTimer::singleShot(300, &app, [&] {
        driver = std::thread([&] {
            try {
                const qsizetype only = arguments.indexOf(QStringLiteral("--only"));
                Bench bench(app, window, arguments.contains(QStringLiteral("--quick")),
                            only >= 0 && only + 1 < arguments.size() ? arguments[only + 1] : QString());
                bench.run();
                rows = bench.rows();
            } catch (const std::exception &error) {
                std::fprintf(stderr, "bench: %s\n", error.what());
            }
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    app.exec();
    driver.join();
    if (rows.empty())
        return 1;
    printTable(rows);
    return 0;
}
