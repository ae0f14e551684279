// Measures the real game window under X: how true its clocks are, how fast a
// key press lands, what the running-time display and idling cost, and how
// quickly it starts. Real key events come from another thread through XTest.
// Usage: zunpoko_game_bench [--quick] [--only display|start|startup]
// (inside an X session with a window manager)

#include "game_state.h"
#include "key_codes.h"
#include "main_window.h"
#include "monotonic_clock.h"
#include "panel_colours.h"
#include "players.h"
#include "schedule.h"
#include "stats.h"
#include "xtest_injector.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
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
class WatchedClock final : public KeyPressClock
{
public:
    std::int64_t now() override
    {
        const std::int64_t reading = m_inner.now();
        lastSteadyNs = steadyNs();
        return reading;
    }
    // A press's reading may lie before the moment it is taken: its steady
    // time is now's less the difference of the two readings.
    std::int64_t keyPressTime(std::uint64_t eventTimestamp) override
    {
        const std::int64_t reading = m_inner.keyPressTime(eventTimestamp);
        const std::int64_t current = m_inner.now();
        lastSteadyNs = steadyNs() - (current - reading) * 1000;
        return reading;
    }
    std::int64_t lastSteadyNs = 0;

private:
    MonotonicClock m_inner{MonotonicClock::keyEventTimesOf(QGuiApplication::platformName().toStdString())};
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

// The floor of any display of 26 changing lines drawn with widgets: a plain
// window of the game's size that, at every tick of a timer like the running
// display's, repaints the places of the 26 lower lines with their background
// and draws no text: one widget, one paint a tick, nothing laid out or drawn.
class FloorDisplay : public QWidget
{
public:
    FloorDisplay(const MainWindow &game, const QTimer &runningTimer)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(game.size());
        for (int player = 1; player <= kPlayerCount; ++player) {
            const auto *line = game.findChild<const QWidget *>(QStringLiteral("Label2(%1)").arg(player));
            m_lines.push_back(QRect(line->mapTo(&game, QPoint()), line->size()));
        }
        m_timer.setInterval(runningTimer.interval());
        m_timer.setTimerType(runningTimer.timerType());
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (const QRect &line : m_lines)
                update(line);
        });
        // Over the idle game, so that all of it is on the screen, as the game's is.
        move(game.frameGeometry().topLeft());
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    std::atomic<long> paints{0};

protected:
    void paintEvent(QPaintEvent *event) override
    {
        paints.fetch_add(1);
        QPainter painter(this);
        for (const QRect &rect : event->region())
            painter.fillRect(rect, panel_colours::kRunning);
    }

private:
    QTimer m_timer{this};
    std::vector<QRect> m_lines;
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

// Of every thread of a process but one (a thread id, or 0 for none).
Usage usageOf(const QString &process, long exceptThread = 0)
{
    Usage usage;
    const QString tasks = process + QStringLiteral("/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task.toLong() == exceptThread)
            continue;
        std::ifstream schedstat((tasks + task + QStringLiteral("/schedstat")).toStdString());
        std::int64_t onCpu = 0;
        schedstat >> onCpu;
        usage.cpuNs += onCpu;
        std::ifstream status((tasks + task + QStringLiteral("/status")).toStdString());
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                usage.wakeups += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    return usage;
}

// This process, but for the benchmark's own driving thread.
Usage processUsage(long exceptThread)
{
    return usageOf(QStringLiteral("/proc/self"), exceptThread);
}

// Time on a CPU of a whole process, all its threads.
std::int64_t processCpuNs(int pid)
{
    return usageOf(QStringLiteral("/proc/%1").arg(pid)).cpuNs;
}

// Busy and total jiffies of all cores together.
std::pair<std::int64_t, std::int64_t> machineJiffies()
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    stat >> cpu;
    std::int64_t value = 0, total = 0, idle = 0;
    for (int field = 0; field < 8 && stat >> value; ++field) {
        total += value;
        if (field == 3 || field == 4) // idle, iowait
            idle += value;
    }
    return {total - idle, total};
}

std::string loadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    loadavg >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

long peakResidentKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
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

// What one side (the game or the bare client) did with one player's two
// presses of a timed round.
struct Interval
{
    std::int64_t sentNs[2] = {0, 0};    // start, stop: when the injector sent them
    std::int64_t stampNs[2] = {0, 0};   // when the press was stamped (0: never)
    double measuredSec = 0;             // the interval the side measured
};

struct RoundFigures
{
    std::vector<double> errors;      // ms
    std::vector<double> coarseErrors; // ms, the same stamps on a 15.625 ms tick
    std::vector<double> latencies;   // ms
    int lost = 0;                    // presses missing or never stamped
};

void addInterval(RoundFigures &figures, const Interval &interval)
{
    if (!interval.stampNs[0] || !interval.stampNs[1]) {
        figures.lost += !interval.stampNs[0] + !interval.stampNs[1];
        return;
    }
    const double trueNs = static_cast<double>(interval.sentNs[1] - interval.sentNs[0]);
    figures.errors.push_back(std::abs(interval.measuredSec * 1e9 - trueNs) / 1e6);
    // The classic Windows tick: 64 steps a second, at a phase of its own.
    constexpr double kCoarseStepNs = 15.625e6;
    constexpr double kPhase = 7.3e6;
    auto tick = [](std::int64_t ns) { return std::floor((static_cast<double>(ns) + kPhase) / kCoarseStepNs); };
    const double coarseNs = (tick(interval.stampNs[1]) - tick(interval.stampNs[0])) * kCoarseStepNs;
    figures.coarseErrors.push_back(std::abs(coarseNs - trueNs) / 1e6);
    for (int i = 0; i < 2; ++i)
        figures.latencies.push_back(static_cast<double>(interval.stampNs[i] - interval.sentNs[i]) / 1e6);
}

// The X connection's view of the shipped game starting: when its window first
// shows, on three rows across it, what the bench's own window shows.
class StartWatch
{
public:
    StartWatch()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_clientList = atom("_NET_CLIENT_LIST");
        m_pidAtom = atom("_NET_WM_PID");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~StartWatch() { xcb_disconnect(m_connection); }
    StartWatch(const StartWatch &) = delete;
    StartWatch &operator=(const StartWatch &) = delete;

    xcb_window_t windowOf(int pid)
    {
        for (const xcb_window_t window : property(m_root, m_clientList)) {
            const std::vector<std::uint32_t> owner = property(window, m_pidAtom);
            if (!owner.empty() && static_cast<int>(owner[0]) == pid)
                return window;
        }
        return 0;
    }
    // The pixels of three rows across a window's client area: empty until it is viewable.
    std::vector<std::uint32_t> rows(xcb_window_t window)
    {
        std::vector<std::uint32_t> pixels;
        for (const int y : kRows) {
            using Image = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>;
            const Image image(xcb_get_image_reply(m_connection,
                                                  xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                                                static_cast<std::int16_t>(y), kWidth, 1, ~0u),
                                                  nullptr),
                              &std::free);
            if (!image || image->depth < 24)
                return {};
            const auto *data = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(image.get()));
            pixels.insert(pixels.end(), data, data + kWidth);
        }
        return pixels;
    }

private:
    static constexpr int kRows[] = {60, 200, 330};
    static constexpr std::uint16_t kWidth = 800;

    xcb_atom_t atom(const char *name)
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }
    std::vector<std::uint32_t> property(xcb_window_t window, xcb_atom_t name)
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_clientList = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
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
    bool lostAny() const { return m_lost > 0; }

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
    int rounds() const { return m_quick ? 2 : 16; }
    void focusGame();
    RoundFigures gameRounds();
    RoundFigures bareClientRounds();
    void timedRounds(const std::string &when, bool loaded);
    void idleCost(const std::string &when);
    void manyHands();
    void commonStart();
    void displayCost();
    void startUp();
    void add(Row row)
    {
        std::fprintf(stderr, "bench: %s\n", row.figure.c_str());
        m_rows.push_back(std::move(row));
    }
    static Row single(const std::string &figure, double value, const std::string &unit, const std::string &bar,
                      bool met)
    {
        return {figure, {value, 0, value, value, 1}, unit, bar, met, false};
    }

    BenchApplication &m_app;
    MainWindow &m_window;
    bool m_quick;
    QString m_only; // one group of figures, or all when empty
    QPushButton *m_prepare;
    XTestInjector m_inject;
    long m_thread = static_cast<long>(syscall(SYS_gettid));
    std::vector<Row> m_rows;
    std::vector<double> m_sendSpans; // ms
    std::vector<std::uint32_t> m_freshRows;
    int m_lost = 0;
    double m_quietBusy = 0; // % of all cores busy during the quiet rounds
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

// The game's rounds, every clock running and shown.
RoundFigures Bench::gameRounds()
{
    RoundFigures figures;
    for (int round = 0; round < rounds(); ++round) {
        prepare(true);
        const std::vector<schedule::Press> plan = schedule::round(round, m_quick);
        std::vector<Interval> intervals(kPlayerCount + 1);
        const SteadyTime begin = std::chrono::steady_clock::now() + 100ms;
        for (const schedule::Press &press : plan) {
            sleepUntil(begin + press.at);
            const SteadyTime sent = m_inject.tap(m_inject.letterKey(static_cast<char>('a' + press.player - 1)));
            intervals[press.player].sentNs[press.start ? 0 : 1] = nanoseconds(sent);
            m_sendSpans.push_back(static_cast<double>(m_inject.lastSendSpan().count()) / 1e6);
        }
        for (const KeyRecord &key : m_app.take(plan.size(), 2s)) {
            Interval &interval = intervals[key.player];
            if (key.started)
                interval.stampNs[0] = key.stampNs;
            if (key.stopped) {
                interval.stampNs[1] = key.stampNs;
                interval.measuredSec = key.elapsedSec;
            }
        }
        for (int n = 1; n <= kPlayerCount; ++n)
            addInterval(figures, intervals[n]);
    }
    return figures;
}

// The same rounds in the bare client: its interval is between its receipts.
RoundFigures Bench::bareClientRounds()
{
    std::string command = QCoreApplication::applicationDirPath().toStdString() + "/zunpoko_bare_client "
                          + std::to_string(rounds()) + (m_quick ? " --quick" : "");
    RoundFigures figures;
    std::map<std::pair<int, int>, Interval> intervals;
    std::size_t lines = 0;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        int round = 0, player = 0;
        char kind[8] = "";
        long long sent = 0, received = 0;
        while (std::fscanf(pipe, "%d %d %7s %lld %lld", &round, &player, kind, &sent, &received) == 5) {
            ++lines;
            Interval &interval = intervals[{round, player}];
            const int which = std::strcmp(kind, "start") == 0 ? 0 : 1;
            interval.sentNs[which] = sent;
            interval.stampNs[which] = received > 0 ? received : 0;
        }
        pclose(pipe);
    }
    for (auto &[key, interval] : intervals) {
        interval.measuredSec = static_cast<double>(interval.stampNs[1] - interval.stampNs[0]) / 1e9;
        addInterval(figures, interval);
    }
    figures.lost += static_cast<int>(std::size_t(rounds()) * 2 * kPlayerCount - lines); // the client gave up
    focusGame();
    return figures;
}

void Bench::timedRounds(const std::string &when, bool loaded)
{
    const auto [busyBefore, totalBefore] = machineJiffies();
    const RoundFigures game = gameRounds();
    const RoundFigures bare = bareClientRounds();
    const auto [busyAfter, totalAfter] = machineJiffies();
    if (!loaded && totalAfter > totalBefore)
        m_quietBusy = 100.0 * static_cast<double>(busyAfter - busyBefore) / static_cast<double>(totalAfter - totalBefore);
    m_lost += game.lost + bare.lost;
    const Summary e = summarise(game.errors), be = summarise(bare.errors);
    const Summary l = summarise(game.latencies), bl = summarise(bare.latencies);
    const double p99Bar = std::max(1.5 * be.p99, 1.0);
    if (loaded) {
        add({"timing error" + when, e, "ms", "p99 <= bare client's", e.p99 <= be.p99});
    } else {
        char bar[64];
        std::snprintf(bar, sizeof bar, "p99 <= %.2f, p50 <= %.2f", p99Bar, be.median + 0.35);
        add({"timing error" + when, e, "ms", bar, e.p99 <= p99Bar && e.median <= be.median + 0.35});
    }
    add({"  bare X client, same presses (floor)" + when, be, "ms", "", true});
    if (!loaded) {
        const Summary c = summarise(game.coarseErrors);
        add({"  same presses, 15.625 ms tick", c, "ms", "", true});
        const double ratio = e.median > 0 ? c.median / e.median : 0;
        add(single("  coarse tick error / ours (medians)", ratio, "x", ">= 10", ratio >= 10));
    }
    add({"key to stamp" + when, l, "ms", "", true});
    add({"  bare X client, key to receipt" + when, bl, "ms", "", true});
    add(single("presses lost" + when + ", game / bare", game.lost + bare.lost, "", "0",
               game.lost + bare.lost == 0));
    char counts[64];
    std::snprintf(counts, sizeof counts, "  (game %d, bare client %d, of %d each)", game.lost, bare.lost,
                  rounds() * 2 * kPlayerCount);
    add(single(counts, 0, "", "", true));
    if (!loaded) {
        // How busy the machine was while only this benchmark should have run.
        char busy[96];
        std::snprintf(busy, sizeof busy, "  (all cores %.1f %% busy meanwhile, this run included)", m_quietBusy);
        add(single(busy, 0, "", "", true));
    }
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

void Bench::manyHands()
{
    const int bursts = m_quick ? 50 : 300;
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
    const int server = m_inject.serverProcess();
    struct Costs
    {
        Summary game, server, total, updates;
    };
    // CPU per second, of this process's threads and the X server, while a
    // display runs; updates are its paints (of one line, for the game).
    auto measure = [this, seconds, server](const std::atomic<long> &paints) {
        std::this_thread::sleep_for(200ms);
        std::vector<double> game, xServer, total, updates;
        Usage last = processUsage(m_thread);
        std::int64_t lastServer = server ? processCpuNs(server) : 0;
        long painted = paints.load();
        SteadyTime next = std::chrono::steady_clock::now();
        for (int i = 0; i < seconds; ++i) {
            next += 1s;
            sleepUntil(next);
            const Usage now = processUsage(m_thread);
            const std::int64_t serverNow = server ? processCpuNs(server) : 0;
            const long paintedNow = paints.load();
            game.push_back(static_cast<double>(now.cpuNs - last.cpuNs) / 1e7);
            xServer.push_back(static_cast<double>(serverNow - lastServer) / 1e7);
            total.push_back(game.back() + xServer.back());
            updates.push_back(static_cast<double>(paintedNow - painted));
            last = now;
            lastServer = serverNow;
            painted = paintedNow;
        }
        return Costs{summarise(game), summarise(xServer), summarise(total), summarise(updates)};
    };
    auto runningClocks = [this, &measure] {
        prepare(true);
        m_inject.tapAll(allLetters());
        m_app.take(kPlayerCount);
        const Costs costs = measure(m_app.paints);
        prepare(false);
        return costs;
    };
    auto *timer = m_window.findChild<QTimer *>(QStringLiteral("Timer1"));

    const Costs ours = runningClocks();
    add({"running display CPU, 26 clocks: game", ours.game, "% core", "", true, false});
    add({"  X server", ours.server, "% core", server ? "" : "(not found)", true, false});
    add({"  game and X server", ours.total, "% core", "<= 2", server && ours.total.median <= 2, false});
    add({"running display updates", ours.updates, "/s", ">= 50", ours.updates.median >= 50, false});

    // The same sitting's floor, over the game's window while it idles.
    std::unique_ptr<FloorDisplay> floor;
    onGui([this, timer, &floor] {
        floor = std::make_unique<FloorDisplay>(m_window, *timer);
        floor->show();
    });
    std::this_thread::sleep_for(300ms); // mapped and painted whole
    onGui([&floor] { floor->start(); });
    const Costs bare = measure(floor->paints);
    onGui([&floor] { floor.reset(); });
    add({"floor, one widget repainting the lines' places: process", bare.game, "% core", "",
         true, false});
    add({"  X server", bare.server, "% core", "", true, false});
    add({"  this process and X server", bare.total, "% core", "", true, false});
    add({"  its updates", bare.updates, "/s", "", true, false});
    const double overFloor = bare.total.median > 0 ? ours.total.median / bare.total.median : 0;
    add(single("  game's display and X server / floor's (medians)", overFloor, "x", "", true));

    int interval = 0;
    onGui([timer, &interval] {
        interval = timer->interval();
        timer->setInterval(1);
    });
    const Costs literal = runningClocks();
    onGui([timer, interval] { timer->setInterval(interval); });
    add({"same, a 1 ms timer: game and X server", literal.total, "% core", "", true, false});
    add({"  updates it really makes", literal.updates, "/s", "", true, false});
    const double ratio = ours.total.median > 0 ? literal.total.median / ours.total.median : 0;
    add(single("  its CPU / ours", ratio, "x", "", true));
}

// The shipped program from its launch until its window's content is on the
// screen, and the peak resident memory of its whole process by then.
void Bench::startUp()
{
    const int runs = m_quick ? 3 : 10;
    StartWatch watch;
    const std::vector<std::uint32_t> &reference = m_freshRows;
    std::vector<double> times, memory;
    for (int run = 0; run < runs && !reference.empty(); ++run) {
        char program[] = ZUNPOKO_EXECUTABLE;
        char *arguments[] = {program, nullptr};
        pid_t pid = 0;
        const std::int64_t launched = steadyNs();
        if (posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0)
            break;
        const SteadyTime deadline = std::chrono::steady_clock::now() + 10s;
        std::int64_t shownNs = 0;
        for (xcb_window_t window = 0; !shownNs && std::chrono::steady_clock::now() < deadline;) {
            if (!window)
                window = watch.windowOf(pid);
            if (window) {
                const std::vector<std::uint32_t> pixels = watch.rows(window);
                std::size_t same = 0;
                for (std::size_t i = 0; i < pixels.size() && pixels.size() == reference.size(); ++i)
                    same += (pixels[i] & 0xFFFFFF) == (reference[i] & 0xFFFFFF);
                // Most of it: the Prepare button's caption may differ with the focus.
                if (same >= reference.size() * 95 / 100)
                    shownNs = steadyNs();
            }
            if (!shownNs)
                std::this_thread::sleep_for(1ms);
        }
        const long peakKb = peakResidentKb(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (!shownNs) {
            ++m_lost;
            std::fprintf(stderr, "bench: the shipped game's window never showed its content\n");
            continue;
        }
        times.push_back(static_cast<double>(shownNs - launched) / 1e6);
        memory.push_back(static_cast<double>(peakKb) / 1024.0);
    }
    focusGame();
    const Summary t = summarise(times), m = summarise(memory);
    add({"start-up of zunpoko until its content shows", t, "ms", "<= 250", !times.empty() && t.median <= 250, false});
    add({"  peak resident memory, whole process", m, "MB", "<= 60", !memory.empty() && m.median <= 60, false});
}

void Bench::run()
{
    focusGame();
    // What a freshly started game shows, from this one before any round.
    xcb_window_t ours = 0;
    onGui([this, &ours] { ours = static_cast<xcb_window_t>(m_window.winId()); });
    m_freshRows = StartWatch().rows(ours);
    if (m_only == QStringLiteral("display")) {
        displayCost();
        return;
    }
    if (m_only == QStringLiteral("start")) {
        commonStart();
        return;
    }
    if (m_only == QStringLiteral("startup")) {
        startUp();
        return;
    }
    idleCost("before any running display");
    timedRounds("", false);
    {
        const CoreLoad load(std::thread::hardware_concurrency());
        timedRounds(", every core loaded", true);
    }
    const Summary spans = summarise(m_sendSpans);
    add({"injector: its send time to the write's return", spans, "ms", "", true});
    manyHands();
    commonStart();
    displayCost();
    idleCost("after a running display");
    startUp();
}

void printTable(const std::vector<Row> &rows, const std::string &loadBefore, double busyPercent)
{
    std::printf("machine: %u cores, %s\n", std::thread::hardware_concurrency(), cpuModel().c_str());
    std::printf("load average (1, 5, 15 min): %s before the run, %s after; all cores %.1f %% busy during it, "
                "this benchmark and its own load included\n\n",
                loadBefore.c_str(), loadAverage().c_str(), busyPercent);
    std::printf("| %-56s | %9s | %9s | %-19s | %-6s | %-24s | %-4s |\n", "figure", "median", "p99", "min - max",
                "unit", "bar", "met");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(58, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(21, '-').c_str(), std::string(8, '-').c_str(),
                std::string(26, '-').c_str(), std::string(6, '-').c_str());
    for (const Row &row : rows) {
        char range[64] = "", median[32] = "", p99[32] = "";
        if (!row.unit.empty()) {
            std::snprintf(range, sizeof range, "%.3g - %.3g", row.summary.min, row.summary.max);
            std::snprintf(median, sizeof median, "%.3g", row.summary.median);
        } else if (row.summary.count) {
            std::snprintf(median, sizeof median, "%.0f", row.summary.median);
        }
        if (row.distribution)
            std::snprintf(p99, sizeof p99, "%.3g", row.summary.p99);
        std::printf("| %-56s | %9s | %9s | %-19s | %-6s | %-24s | %-4s |\n", row.figure.c_str(),
                    row.figure.rfind("  (", 0) == 0 ? "" : median, p99, range, row.unit.c_str(), row.bar.c_str(),
                    row.bar.empty() ? "" : row.met ? "yes" : "NO");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    const std::string loadBefore = loadAverage();
    const auto [busyBefore, totalBefore] = machineJiffies();

    BenchApplication app(argc, argv);
    WatchedClock clock;
    MainWindow window(clock);
    app.watch(&window, window.findChild<QObject *>(QStringLiteral("Command1")),
              window.findChild<QObject *>(QStringLiteral("Label2(1)")), &clock);
    window.show();

    std::vector<Row> rows;
    bool lost = false;
    std::thread driver;
    QTimer::singleShot(300, &app, [&] {
        driver = std::thread([&] {
            try {
                const qsizetype only = arguments.indexOf(QStringLiteral("--only"));
                Bench bench(app, window, arguments.contains(QStringLiteral("--quick")),
                            only >= 0 && only + 1 < arguments.size() ? arguments[only + 1] : QString());
                bench.run();
                rows = bench.rows();
                lost = bench.lostAny();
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
    const auto [busyAfter, totalAfter] = machineJiffies();
    const double busy = totalAfter > totalBefore
                            ? 100.0 * static_cast<double>(busyAfter - busyBefore) / static_cast<double>(totalAfter - totalBefore)
                            : 0;
    printTable(rows, loadBefore, busy);
    if (lost) {
        std::printf("\nSAMPLES WERE LOST: the figures above are incomplete, and this run fails.\n");
        return 3;
    }
    return 0;
}
