/*
 * Measures the game from a thread beside the GUI's and collects the figures as rows, each with its
 * bar and whether it was met. Key presses are injected through X on a fixed schedule, and the
 * records the application keeps of them are matched to their send times; a bare client repeats the
 * same rounds as a floor. CPU use, wake-ups, paints and start-up are sampled from running
 * processes. run() chooses the measurements and their order, which matters: the picture of a fresh
 * window must be taken before any round, and the game's window must have the focus again after
 * another program has had it.
 */
#include "bench.h"

#include "bench_application.h"
#include "game_state.h"
#include "machine_load.h"
#include "main_window.h"
#include "players.h"
#include "proc_readers.h"
#include "sampling.h"
#include "schedule.h"
#include "start_watch.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program. It hands this process's environment, the X
// display's name included, on to the programs spawned below.
extern char **environ;

using namespace std::chrono_literals;

namespace {

// Long enough for a fresh machine's first run: font caches being built, a window manager just started.
constexpr std::chrono::seconds kFocusTimeLimit{30};

// Runs the function in the GUI thread and returns once it has finished, so callers may capture
// locals by reference and read them on the next line. It must not be called from the GUI thread
// itself: the blocking connection would wait for the very thread that waits.
template<typename Function>
void onGui(Function function)
{
    QMetaObject::invokeMethod(qApp, std::move(function), Qt::BlockingQueuedConnection);
}

} // namespace

// The widgets are found by object name, here and below. The names are thus part of what the bench
// relies on: findChild gives null for a name no child has.
Bench::Bench(BenchApplication &app, MainWindow &window, const GameState &game, const BenchOptions &options)
    : m_app(app)
    , m_window(window)
    , m_game(game)
    , m_quick(options.quick)
    , m_only(options.only)
    , m_roomScreen(options.roomScreen)
    , m_prepare(window.findChild<QPushButton *>(QStringLiteral("Command1")))
{
}

void Bench::prepare(bool runningTime, bool simultaneous)
{
    // Both options are set before the click, so that the round it prepares has them. The click
    // runs its directly connected handlers before it returns, and onGui waits for that, so keys
    // may be injected as soon as this method is done.
    onGui([this, runningTime, simultaneous] {
        m_window.findChild<QCheckBox *>(QStringLiteral("Check4"))->setChecked(runningTime);
        m_window.findChild<QCheckBox *>(QStringLiteral("Check5"))->setChecked(simultaneous);
        m_prepare->setFocus();
        m_prepare->click();
    });
}

// In player order: index 0 is the key of player 1's letter a, index 25 that of player 26's z.
std::vector<xcb_keycode_t> Bench::allLetters() const
{
    std::vector<xcb_keycode_t> keys;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        keys.push_back(m_inject.letterKey(letter));
    return keys;
}

void Bench::add(Row row)
{
    // Printed before the move below, which takes the row's text away. Progress goes to stderr
    // because stdout carries the requests to the driver in ask().
    std::fprintf(stderr, "bench: %s\n", row.figure.c_str());
    m_rows.push_back(std::move(row));
}

void Bench::focusGame()
{
    // On a fresh machine the window manager may come late, or take a while to
    // map the window: the request is made again each second, as a pager makes
    // it, and the window's activation itself is waited for.
    xcb_window_t window = 0;
    onGui([this, &window] { window = static_cast<xcb_window_t>(m_window.winId()); });
    const SteadyTime deadline = std::chrono::steady_clock::now() + kFocusTimeLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        onGui([this] { m_window.activateWindow(); });
        m_inject.activate(window);
        // The wait also paces the loop: without an activation it takes up to a second before the
        // request is made again.
        if (m_app.waitForActivation(1s)) {
            bool focused = false;
            onGui([this, &focused] {
                m_prepare->setFocus();
                // An active window is not enough: the button itself must hold the keyboard focus,
                // or the loop tries again.
                focused = QApplication::focusWidget() == m_prepare;
            });
            if (focused)
                return;
        }
    }
    // Giving up does not stop the bench. It adds one to the losses, and the caller goes on.
    ++m_lost;
    std::fprintf(stderr, "bench: the game window did not take the focus within %lld s\n",
                 static_cast<long long>(kFocusTimeLimit.count()));
}

// The game's rounds, every clock running and shown.
RoundFigures Bench::gameRounds(int first, int count, bool quick)
{
    RoundFigures figures;
    for (int round = first; round < first + count; ++round) {
        // Each round starts from a fresh Prepare, so a player's first press starts the clock and
        // the second stops it.
        prepare(true);
        const std::vector<schedule::Press> plan = schedule::round(round, quick);
        // Indexed by player number from 1, so entry 0 stays unused. In each pair of times, 0 is
        // the start and 1 the stop.
        std::vector<Interval> intervals(kPlayerCount + 1);
        // The lead keeps the first press of the plan from being late already. Every press is timed
        // from this one moment, so a delay in sending one does not push back those after it.
        const SteadyTime begin = std::chrono::steady_clock::now() + 100ms;
        for (const schedule::Press &press : plan) {
            sleepUntil(begin + press.at);
            // Player 3, for example, gives 'a' + 2, the letter c.
            const SteadyTime sent = m_inject.tap(m_inject.letterKey(static_cast<char>('a' + press.player - 1)));
            intervals[press.player].sentNs[press.start ? 0 : 1] = nanoseconds(sent);
            m_sendSpans.push_back(static_cast<double>(m_inject.lastSendSpan().count()) / 1e6);
        }
        // Asks for as many records as presses were sent, with 2 s as the limit. A record that
        // neither started nor stopped a clock changes no interval.
        for (const KeyRecord &key : m_app.take(plan.size(), 2s)) {
            Interval &interval = intervals[key.player];
            if (key.started) {
                interval.stampNs[0] = key.stampNs;
                interval.receiptNs[0] = key.receiptNs;
            }
            if (key.stopped) {
                interval.stampNs[1] = key.stampNs;
                interval.receiptNs[1] = key.receiptNs;
                interval.measuredSec = key.elapsedSec;
            }
        }
        for (int n = 1; n <= kPlayerCount; ++n)
            addInterval(figures, intervals[n]);
    }
    return figures;
}

// The same rounds in the bare client: its interval is between its receipts.
RoundFigures Bench::bareClientRounds(int first, int count, bool quick)
{
    // Looks for the client in the bench's own folder and gives it the same round numbers and pace,
    // so that both sides get the same plan of presses.
    std::string command = QCoreApplication::applicationDirPath().toStdString() + "/zunpoko_bare_client "
                          + std::to_string(count) + " --first " + std::to_string(first) + (quick ? " --quick" : "");
    RoundFigures figures;
    // Keyed by round and player, because the start and the stop of one interval come on separate
    // lines with other players' lines between them.
    std::map<std::pair<int, int>, Interval> intervals;
    std::size_t lines = 0;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        int round = 0, player = 0;
        // Room for seven characters and the terminator, which is what the %7s below may write.
        char kind[8] = "";
        long long sent = 0, received = 0;
        // Ends at the end of the output or at the first line that does not give all five fields.
        while (std::fscanf(pipe, "%d %d %7s %lld %lld", &round, &player, kind, &sent, &received) == 5) {
            ++lines;
            Interval &interval = intervals[{round, player}];
            const int which = std::strcmp(kind, "start") == 0 ? 0 : 1;
            interval.sentNs[which] = sent;
            // The client prints -1 for a press that never arrived; it is kept as 0 here.
            interval.stampNs[which] = interval.receiptNs[which] = received > 0 ? received : 0;
        }
        pclose(pipe);
    }
    for (auto &[key, interval] : intervals) {
        interval.measuredSec = static_cast<double>(interval.stampNs[1] - interval.stampNs[0]) / 1e9;
        addInterval(figures, interval);
    }
    // The client prints two lines a player in each round, so 3 rounds of 26 players should give
    // 156. If only 104 came, 52 presses are added as lost; if the client could not be run at all,
    // every one is.
    figures.lost += static_cast<int>(std::size_t(count) * 2 * kPlayerCount - lines); // the client gave up
    // The client's window took the keyboard focus for its rounds, and the game's next keys need it
    // back.
    focusGame();
    return figures;
}

void Bench::timedRounds(const std::string &when, bool loaded)
{
    // Made before either side's rounds, so that the busy figure read below covers both.
    const BusySampler quiet;
    const RoundFigures game = gameRounds(0, rounds(), m_quick);
    const RoundFigures bare = bareClientRounds(0, rounds(), m_quick);
    if (!loaded)
        m_quietBusy = quiet.busyPercent();
    m_lost += game.lost + bare.lost;
    const Summary e = summarise(game.errors), be = summarise(bare.errors);
    const Summary l = summarise(game.latencies), bl = summarise(bare.latencies);
    // Half as much again as the bare client, but at least 1 ms: a floor p99 of 0.4 ms gives 0.6
    // and so a bar of 1, while one of 2 ms gives a bar of 3.
    const double p99Bar = std::max(1.5 * be.p99, 1.0);
    // Under load the fixed allowances are dropped, and the game's p99 is compared with the bare
    // client's alone.
    if (loaded) {
        add({"timing error" + when, e, "ms", "p99 <= bare client's", e.p99 <= be.p99});
    } else {
        char bar[64];
        std::snprintf(bar, sizeof bar, "p99 <= %.2f, p50 <= %.2f", p99Bar, be.median + 0.35);
        add({"timing error" + when, e, "ms", bar, e.p99 <= p99Bar && e.median <= be.median + 0.35});
    }
    // A row with an empty bar and true for its verdict is there for information and cannot fail.
    add({"  bare X client, same presses (floor)" + when, be, "ms", "", true});
    if (!loaded) {
        const Summary c = summarise(game.coarseErrors);
        add({"  same presses, 15.625 ms tick", c, "ms", "", true});
        // A median error of 0 gives a ratio of 0, which misses the bar, rather than a division by
        // zero.
        const double ratio = e.median > 0 ? c.median / e.median : 0;
        add(single("  coarse tick error / ours (medians)", ratio, "x", ">= 10", ratio >= 10));
    }
    add({"key to stamp" + when, l, "ms", "", true});
    add({"  bare X client, key to receipt" + when, bl, "ms", "", true});
    add(single("presses lost" + when + ", game / bare", game.lost + bare.lost, "", "0", game.lost + bare.lost == 0));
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
    // Only the bench's own process is read here, so the X server's usage and the count of updates
    // stay empty. The verdicts rest on the medians of the seconds, so that a single busy second
    // does not decide them.
    const PerSecond per = sampleEachSecond(m_quick ? 2 : 10, [this] { return Reading{processUsage(m_thread), {}, 0}; });
    const Summary c = summarise(per.cpu), w = summarise(per.wakeups);
    add({"idle CPU, " + when, c, "% core", "<= 0.1", c.median <= 0.1, false});
    add({"idle wake-ups, " + when, w, "/s", "<= 2", w.median <= 2, false});
}

void Bench::manyHands()
{
    const int bursts = m_quick ? 50 : 300;
    std::vector<double> registered, spreads;
    const std::vector<xcb_keycode_t> keys = allLetters();
    for (int burst = 0; burst < bursts; ++burst) {
        // A new round for each burst, so that every letter's press can start its clock again.
        prepare(false);
        m_inject.tapAll(keys);
        const std::vector<KeyRecord> records = m_app.take(kPlayerCount, 2s);
        // Opposite extremes, so that the first record that started a clock sets both.
        std::int64_t first = INT64_MAX, last = INT64_MIN;
        int count = 0;
        for (const KeyRecord &key : records) {
            // Only presses that started a clock count, so a key that arrived but did nothing is
            // missing from the registered number.
            if (!key.started)
                continue;
            ++count;
            first = std::min(first, key.stampNs);
            last = std::max(last, key.stampNs);
        }
        registered.push_back(count);
        // With no clock started the extremes above are still in place, and their difference would
        // overflow: the spread is then entered as 0, and the registered count shows the failure.
        spreads.push_back(count ? static_cast<double>(last - first) / 1e6 : 0);
    }
    const Summary r = summarise(registered), s = summarise(spreads);
    // Judged by the minimum: one burst with 25 letters registered fails the row, however many had
    // all 26.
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
        // Up to 140 looks 50 ms apart, so about 7 s for the common start to come and the keys to
        // be enabled. The record is copied in the GUI thread, which keeps the game from changing
        // it halfway through.
        for (int wait = 0; wait < 140 && !record.keysEnabled; ++wait) {
            std::this_thread::sleep_for(50ms);
            onGui([this, &record] { record = m_game.record(); });
        }
        // Players are numbered from 1, so the search leaves out entry 0 and ends just after the
        // last player.
        const auto [low, high]
            = std::minmax_element(record.startStamp.begin() + 1, record.startStamp.begin() + kPlayerCount + 1);
        // The stamps are in microseconds: 500 apart gives 0.5 ms. A start that did not come in
        // time is entered as 1e9, which is sure to miss the bar because the largest spread is
        // judged.
        spreads.push_back(record.keysEnabled ? static_cast<double>(*high - *low) / 1000.0 : 1e9);
    }
    const Summary s = summarise(spreads);
    add({"common start: stamp spread", s, "ms", "<= 1", s.max <= 1, false});
}

namespace {

// What a display cost per second, its process and the X server.
struct DisplayCosts
{
    Summary process, server, total, updates;
    double processWakeups = 0; // per frame
    double serverWakeups = 0;
};

DisplayCosts costsOf(const PerSecond &per, double framesPerSecond)
{
    // Turns wake-ups a second into wake-ups a frame: a median of 120 at 60 frames a second gives
    // 2. With no frames the two figures stay 0, which avoids the division.
    DisplayCosts costs{summarise(per.cpu), summarise(per.serverCpu), summarise(per.total), summarise(per.updates)};
    if (framesPerSecond > 0) {
        costs.processWakeups = summarise(per.wakeups).median / framesPerSecond;
        costs.serverWakeups = summarise(per.serverWakeups).median / framesPerSecond;
    }
    return costs;
}

// A client of the display's, run beside the idle game at its interval, alike
// measured; with failed set when it did not start or did not end well.
DisplayCosts clientCosts(const char *name, int interval, int seconds, int server, bool &failed)
{
    const std::string program = QCoreApplication::applicationDirPath().toStdString() + "/" + name;
    // The client is asked to run 2 s longer than it is sampled: one second passes before sampling
    // begins, and the other keeps it from ending during the last sample. Sampling for 10 s thus
    // asks for 12.
    const std::string intervalText = std::to_string(interval), secondsText = std::to_string(seconds + 2);
    const char *arguments[]
        = {program.c_str(), "--interval", intervalText.c_str(), "--seconds", secondsText.c_str(), nullptr};
    pid_t client = 0;
    DisplayCosts costs;
    // Its count of frames is not the table's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The cast only meets posix_spawn's signature, which takes the arguments as non-const pointers
    // but does not change them. It returns an error number rather than setting errno, so 0 is
    // success.
    const int spawned = posix_spawn(&client, program.c_str(), &quiet, nullptr, const_cast<char **>(arguments), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        // Only ever set here and below, not cleared, so one flag can be passed through several
        // calls and tell of a failure in any of them.
        failed = true;
        std::fprintf(stderr, "bench: %s did not start\n", name);
        return costs;
    }
    std::this_thread::sleep_for(1s); // shown, and its first frames, which put every character, made
    // From milliseconds a frame to frames a second: an interval of 16 gives 62.5.
    const double framesPerSecond = 1000.0 / interval;
    const PerSecond per = sampleEachSecond(seconds, [client, server] {
        return Reading{processUsage(client), server ? processUsage(server) : Usage{}, 0};
    });
    int status = 0;
    // The client ends by itself when its time is up. Waiting reaps it, and also keeps it from
    // running on beside the next measurement.
    waitpid(client, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed = true;
        std::fprintf(stderr, "bench: %s failed\n", name);
    }
    costs = costsOf(per, framesPerSecond);
    // The client's updates are not counted but taken from its interval, the same rate for each
    // second sampled.
    costs.updates = summarise(std::vector<double>(std::size_t(seconds), framesPerSecond));
    return costs;
}

} // namespace

void Bench::displayCost()
{
    const int seconds = m_quick ? 3 : 10;
    // 0 when the server's process was not found. Its usage is then left empty in the samples, and
    // its row says so.
    const int server = m_inject.serverProcess();
    auto *timer = m_window.findChild<QTimer *>(QStringLiteral("Timer1"));
    // Updates are the paints of the lower lines.
    auto runningClocks = [this, seconds, server] {
        // Prepares with the running time shown, starts all the clocks, then takes their records so
        // that none is left for a later measurement. The short sleep leaves the burst of presses
        // out of the first sample.
        prepare(true);
        m_inject.tapAll(allLetters());
        m_app.take(kPlayerCount);
        std::this_thread::sleep_for(200ms);
        const PerSecond per = sampleEachSecond(seconds, [this, server] {
            return Reading{processUsage(m_thread), server ? processUsage(server) : Usage{}, m_app.paints.load()};
        });
        // The next Prepare ends the running display, so that the game idles while the clients
        // below are measured.
        prepare(false);
        // The game's rate is the median of the paints really counted, unlike the clients', which
        // comes from their interval.
        return costsOf(per, summarise(per.updates).median);
    };

    const DisplayCosts ours = runningClocks();
    add({"running display CPU, 26 clocks: game", ours.process, "% core", "", true, false});
    add({"  X server", ours.server, "% core", server ? "" : "(not found)", true, false});
    add({"  game and X server", ours.total, "% core", "", true, false});
    add({"running display updates", ours.updates, "/s", ">= 50", ours.updates.median >= 50, false});
    // Two conditions of the display's cost are judged apart from the CPU: how often the game wakes
    // for an update, and how often it makes the server wake. The second cannot be met without the
    // server's process.
    add(single("  game's wake-ups per update", ours.processWakeups, "/update", "<= 2", ours.processWakeups <= 2));
    add(single("  X server's wake-ups per update", ours.serverWakeups, "/update", "<= 1",
               server && ours.serverWakeups <= 1));

    // In the same sitting, while the game idles: the floor, the simplest X
    // client showing 26 clocks, and the cheapest Qt Widgets design of them.
    int interval = 0;
    // Read from the game's own timer, so that the clients draw at the same pace, and kept so that
    // it can be put back after the 1 ms run.
    onGui([timer, &interval] { interval = timer->interval(); });
    bool failed = false;
    const DisplayCosts bare = clientCosts("zunpoko_xcb_floor", interval, seconds, server, failed);
    add({"floor, raw xcb putting the changed characters: client", bare.process, "% core", "", true, false});
    add({"  X server", bare.server, "% core", "", true, false});
    add({"  client and X server", bare.total, "% core", "", true, false});
    add({"  its updates", bare.updates, "/s", "", true, false});
    add(single("  client's wake-ups per update", bare.processWakeups, "/update", "", true));
    add(single("  X server's wake-ups per update", bare.serverWakeups, "/update", "", true));
    // A floor that gave no figures makes the ratio 0, and the verdict below asks for more than 0,
    // so a client that failed cannot pass as a good result.
    const double overFloor = bare.total.median > 0 ? ours.total.median / bare.total.median : 0;
    add(single("game's display and X server / floor's (medians)", overFloor, "x", "<= 1.5",
               overFloor > 0 && overFloor <= 1.5));
    const DisplayCosts labels = clientCosts("zunpoko_qt_labels", interval, seconds, server, failed);
    m_lost += failed ? 1 : 0;
    add({"cheapest Qt Widgets design, 26 QLabels set each frame: client", labels.process, "% core", "", true, false});
    add({"  X server", labels.server, "% core", "", true, false});
    add({"  client and X server", labels.total, "% core", "", true, false});
    add(single("  client's wake-ups per update", labels.processWakeups, "/update", "", true));
    add(single("  X server's wake-ups per update", labels.serverWakeups, "/update", "", true));
    const double overLabels = labels.total.median > 0 ? ours.total.median / labels.total.median : 0;
    add(single("game's display and X server / Qt labels' (medians)", overLabels, "x", "", overLabels > 0));
    if (m_roomScreen) {
        // The room's screen's own cheapest design, full screen, beside the
        // game with its window and its room's screen.
        const DisplayCosts room = clientCosts("zunpoko_qt_room_labels", interval, seconds, server, failed);
        m_lost += failed ? 1 : 0;
        add({"cheapest Qt Widgets room's screen, its 26 time labels set each frame: client", room.process, "% core", "",
             true, false});
        add({"  X server", room.server, "% core", "", true, false});
        add({"  client and X server", room.total, "% core", "", true, false});
        add(single("  client's wake-ups per update", room.processWakeups, "/update", "", true));
        add(single("  X server's wake-ups per update", room.serverWakeups, "/update", "", true));
        const double overRoom = room.total.median > 0 ? ours.total.median / room.total.median : 0;
        add(single("game with its room's screen and X server / Qt room's screen's (medians)", overRoom, "x", "<= 1",
                   overRoom > 0 && overRoom <= 1));
    }

    // The same clocks once more, with only the timer changed, to show what asking for an update
    // every millisecond costs and how many really come. The old interval goes back straight
    // afterwards, since later measurements use the same window.
    onGui([timer] { timer->setInterval(1); });
    const DisplayCosts literal = runningClocks();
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
    // The pixels run() took of this game before any round. If there are none, no launch is tried,
    // and the empty lists at the end make both rows miss their bars.
    const std::vector<std::uint32_t> &reference = m_freshRows;
    std::vector<double> times, memory;
    for (int run = 0; run < runs && !reference.empty(); ++run) {
        // An array rather than a pointer to the literal, because the argument list wants
        // characters that may be written.
        char program[] = ZUNPOKO_EXECUTABLE;
        char *arguments[] = {program, nullptr};
        pid_t pid = 0;
        // Taken before the spawn, so that making the process counts as part of the start-up.
        const std::int64_t launched = nanoseconds(std::chrono::steady_clock::now());
        if (posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0)
            break;
        const SteadyTime deadline = std::chrono::steady_clock::now() + 10s;
        std::int64_t shownNs = 0;
        // Looks for the process's window until there is one, then compares its pixels about every
        // millisecond, until they match or 10 s have passed.
        for (xcb_window_t window = 0; !shownNs && std::chrono::steady_clock::now() < deadline;) {
            if (!window)
                window = watch.windowOf(pid);
            if (window) {
                const std::vector<std::uint32_t> pixels = watch.rows(window);
                std::size_t same = 0;
                // The mask leaves out the top byte and compares the 24 bits below it. A window
                // whose size differs from the reference gives no equal pixels at all, since the
                // sizes are tested with the index.
                for (std::size_t i = 0; i < pixels.size() && pixels.size() == reference.size(); ++i)
                    same += (pixels[i] & 0xFFFFFF) == (reference[i] & 0xFFFFFF);
                // Most of it: the Prepare button's caption may differ with the focus.
                if (same >= reference.size() * 95 / 100)
                    shownNs = nanoseconds(std::chrono::steady_clock::now());
            }
            if (!shownNs)
                std::this_thread::sleep_for(1ms);
        }
        // Must be read while the process still lives: its figures in /proc go with it. After that
        // it is ended and reaped, so that launches do not overlap.
        const long peakKb = peakResidentKb(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // A launch that ran out of time counts as a loss and adds nothing to the times or the
        // memory, so it does not distort the medians.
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

namespace {

// A bounded flood lasts 10 s from just before its go; rounds are fitted into this much of it.
constexpr std::chrono::milliseconds kFloodWindow{8500};
// What another condition's key to stamp may take beyond no phone's and still be no worse:
// a margin for noise, less than one run's p99 moves between two sittings of one condition.
constexpr double kNoWorse = 1.2;

// A timed round of the short schedule, with its lead and the wait for its last press.
std::chrono::milliseconds roundLength(int index)
{
    // The plan's last entry is its latest press. If that comes at 1200 ms, the round is counted as
    // 1600.
    return std::chrono::duration_cast<std::chrono::milliseconds>(schedule::round(index, true).back().at) + 400ms;
}

} // namespace

void Bench::ask(const std::string &condition)
{
    // One line on stdout names the condition wanted, and the bench then blocks until the driver
    // answers "go" on stdin. The flush is needed because stdout into a pipe is buffered: the
    // driver would wait for the request while the bench waits for the answer. A closed stdin or
    // any other answer ends the measurement with an exception.
    std::printf("need %s\n", condition.c_str());
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line) || line != "go")
        throw std::runtime_error("the driver did not set up " + condition);
}

// The short schedule's rounds, on the game and on the bare client; with
// floods, each side's rounds in as many bounded floods as they take.
Bench::KeyFigures Bench::keyRounds(bool flooded)
{
    const int total = keyRoundCount();
    const BusySampler busy;
    KeyFigures figures;
    std::int64_t cpuNs = 0, wakeups = 0, wallNs = 0;
    // The game's rounds come first, then the bare client's, each over the same round numbers from
    // 0.
    for (const bool bare : {false, true}) {
        for (int first = 0; first < total;) {
            int count = total - first;
            if (flooded) {
                // Asked for anew before each batch, since one flood does not last for all the
                // rounds.
                ask("flood");
                // The bare client first shows its window and takes the focus.
                std::chrono::milliseconds left = kFloodWindow - (bare ? 1000ms : 0ms);
                // Takes rounds while they fit the time left. With rounds of 2000 ms, the game's
                // 8500 ms hold four, and the bare client's 7500 ms three.
                for (count = 0; first + count < total && roundLength(first + count) <= left; ++count)
                    left -= roundLength(first + count);
                // At least one round, even if it is longer than the window: with none, the loop
                // over the rounds would not get any further.
                count = std::max(count, 1);
            }
            if (bare) {
                addRounds(figures.bare, bareClientRounds(first, count, true));
            } else {
                // Usage is read just around the game's rounds and added up over the batches, so
                // that neither the waits for the driver nor the bare client's rounds weigh on it.
                const Usage before = processUsage(m_thread);
                const SteadyTime began = std::chrono::steady_clock::now();
                addRounds(figures.game, gameRounds(first, count, true));
                const Usage after = processUsage(m_thread);
                cpuNs += after.cpuNs - before.cpuNs;
                wakeups += after.wakeups - before.wakeups;
                wallNs += nanoseconds(std::chrono::steady_clock::now()) - nanoseconds(began);
            }
            first += count;
        }
    }
    figures.busyPercent = busy.busyPercent();
    if (wallNs > 0) {
        // CPU time as a share of one core over the rounds' wall time: 0.5 s of it in 10 s gives 5
        // %.
        figures.cpuPercent = 100.0 * static_cast<double>(cpuNs) / static_cast<double>(wallNs);
        figures.wakeupsPerSecond = 1e9 * static_cast<double>(wakeups) / static_cast<double>(wallNs);
    }
    return figures;
}

void Bench::keysBesidePhones()
{
    struct Condition
    {
        std::string name;
        std::string setUp; // what the driver does first, if anything
        // Set-ups last until the next one: the fourth condition names none because the phones
        // connected for the third are still there.
        bool flooded;
    };
    // No phone both first and last, so that the machine's changing load
    // weighs on the figures it is judged against as on the others.
    const Condition conditions[] = {
        {"no phone, joining open", "", false},
        {"during floods, no phone", "", true},
        {"26 phones connected", "phones", false},
        {"during floods, 26 phones connected", "", true},
        {"no phone again, joining open", "phones gone", false},
    };
    // The join window, opened as the bench began, takes the focus once the
    // window manager shows it: the game's window takes it back after that.
    const SteadyTime shown = std::chrono::steady_clock::now() + kFocusTimeLimit;
    // Waits until another window of this program is active. If none becomes so within the time
    // limit, the bench goes on all the same.
    for (bool other = false; !other && std::chrono::steady_clock::now() < shown;) {
        std::this_thread::sleep_for(50ms);
        onGui([this, &other] { other = QApplication::activeWindow() && QApplication::activeWindow() != &m_window; });
    }
    focusGame();
    std::vector<KeyFigures> figures;
    for (const Condition &condition : conditions) {
        if (!condition.setUp.empty()) {
            ask(condition.setUp);
            // The driver's set-up may take a while and move the focus, so the game takes it again
            // before its keys are sent.
            focusGame();
        }
        figures.push_back(keyRounds(condition.flooded));
    }
    // Tells the driver that the last rounds are over; the figures below need nothing more from it.
    ask("end");

    // A copy, so that the first condition's own figures stay as they were for the row that shows
    // them alone. The last condition's rounds are pooled into it, while the percentages and rates,
    // being ratios already, are averaged.
    KeyFigures none = figures.front();
    const KeyFigures &again = figures.back();
    addRounds(none.game, again.game);
    addRounds(none.bare, again.bare);
    none.busyPercent = (none.busyPercent + again.busyPercent) / 2;
    none.cpuPercent = (none.cpuPercent + again.cpuPercent) / 2;
    none.wakeupsPerSecond = (none.wakeupsPerSecond + again.wakeupsPerSecond) / 2;
    const Summary base = summarise(none.game.latencies);
    int lost = 0;
    auto report = [this, &base, &lost](const std::string &name, const KeyFigures &f, bool judged) {
        const Summary l = summarise(f.game.latencies), r = summarise(f.game.receipts);
        const Summary bl = summarise(f.bare.latencies);
        char bar[64] = "";
        bool met = true;
        if (judged) {
            // A base p99 of 2 ms, for example, gives a bar of 2.4. Both the p99 and the median
            // must keep within their bars.
            std::snprintf(bar, sizeof bar, "p99 <= %.3g, p50 <= %.3g", kNoWorse * base.p99, kNoWorse * base.median);
            met = l.p99 <= kNoWorse * base.p99 && l.median <= kNoWorse * base.median;
        }
        add({"key to stamp, " + name, l, "ms", bar, met});
        if (judged)
            add(single("  its p99 / no phone's", base.p99 > 0 ? l.p99 / base.p99 : 0, "x", "", true));
        add({"  key to the game thread's receipt", r, "ms", "", true});
        add({"  bare X client, key to receipt", bl, "ms", "", true});
        add(single("  game's p99 / bare client's", bl.p99 > 0 ? l.p99 / bl.p99 : 0, "x", "", true));
        add(single("  the game's CPU over its rounds, all threads", f.cpuPercent, "% core", "", true));
        add(single("  its wake-ups", f.wakeupsPerSecond, "/s", "", true));
        char busy[96];
        std::snprintf(busy, sizeof busy, "  (all cores %.1f %% busy meanwhile, this run included)", f.busyPercent);
        add(single(busy, 0, "", "", true));
        // Added once for each report. The first and last conditions share one report, and the rows
        // that show them apart add nothing, so no loss is counted twice.
        lost += f.game.lost + f.bare.lost;
    };
    report("no phone, joining open, first and last", none, false);
    add({"  first, before the phones came", summarise(figures.front().game.latencies), "ms", "", true});
    add({"  last, after the phones left", summarise(again.game.latencies), "ms", "", true});
    // From the second condition to the last but one: the two outer ones are the base the others
    // are judged against.
    for (std::size_t i = 1; i + 1 < figures.size(); ++i)
        report(conditions[i].name, figures[i], true);
    m_lost += lost;
    add(single("presses lost, game / bare", lost, "", "0", lost == 0));
    char counts[64];
    std::snprintf(counts, sizeof counts, "  (of %d a condition on each side, twice with no phone)",
                  keyRoundCount() * 2 * kPlayerCount);
    add(single(counts, 0, "", "", true));
}

void Bench::run()
{
    focusGame();
    // What a freshly started game shows, from this one before any round.
    xcb_window_t ours = 0;
    onGui([this, &ours] { ours = static_cast<xcb_window_t>(m_window.winId()); });
    m_freshRows = StartWatch().rows(ours);
    // Each name runs its own measurement and returns. Any other value, the empty one included,
    // falls through to the full run at the end, which leaves out the measurement beside phones
    // because that needs a driver answering on stdin.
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
    if (m_only == QStringLiteral("phones")) {
        keysBesidePhones();
        return;
    }
    if (m_only == QStringLiteral("keys")) {
        idleCost("before any round");
        timedRounds("", false);
        // Lives until the return, so the cores stay loaded through the whole of the second set of
        // rounds.
        const CoreLoad load(std::thread::hardware_concurrency());
        timedRounds(", every core loaded", true);
        return;
    }
    idleCost("before any running display");
    timedRounds("", false);
    {
        // The block ends the load's life before the measurements that follow, which are to run on
        // a quiet machine.
        const CoreLoad load(std::thread::hardware_concurrency());
        timedRounds(", every core loaded", true);
    }
    // Gathered by every game round so far, with and without load, so it can only be summed up
    // after both.
    const Summary spans = summarise(m_sendSpans);
    add({"injector: its send time to the write's return", spans, "ms", "", true});
    manyHands();
    commonStart();
    displayCost();
    // The same figures as at the beginning, so that any work the running display left going would
    // show as a difference.
    idleCost("after a running display");
    startUp();
}
