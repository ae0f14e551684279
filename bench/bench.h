#pragma once

#include "bench_options.h"
#include "intervals.h"
#include "table.h"
#include "xtest_injector.h"

#include <QString>

#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

class BenchApplication;
class GameState;
class MainWindow;
class QPushButton;

// The benchmark's figures, in their order, measured from a thread of its own
// while the game's window runs on the GUI thread.
class Bench
{
public:
    Bench(BenchApplication &app, MainWindow &window, const GameState &game, const BenchOptions &options);

    void run();
    const std::vector<Row> &rows() const { return m_rows; }
    // Whether a sample was lost, or the window never took the focus.
    bool lostAny() const { return m_lost > 0; }

private:
    // A new round, with the running time shown or not, started together or not.
    void prepare(bool runningTime, bool simultaneous = false);
    std::vector<xcb_keycode_t> allLetters() const;
    int rounds() const { return m_quick ? 2 : 16; }
    int keyRoundCount() const { return m_quick ? 4 : 16; } // a condition's, beside phone play
    void focusGame();
    // Timed rounds first to first + count - 1 of the schedule.
    RoundFigures gameRounds(int first, int count, bool quick);
    RoundFigures bareClientRounds(int first, int count, bool quick);
    void timedRounds(const std::string &when, bool loaded);
    // The keyboard's presses beside phone play, each condition set up by a
    // driver at the other end of stdin and stdout.
    void keysBesidePhones();
    struct KeyFigures
    {
        RoundFigures game, bare;
        double busyPercent = 0; // of all cores, meanwhile
        // The game's process, all its threads but the bench's, over its rounds.
        double cpuPercent = 0; // of one core
        double wakeupsPerSecond = 0;
    };
    KeyFigures keyRounds(bool flooded);
    void ask(const std::string &condition);
    void idleCost(const std::string &when);
    void manyHands();
    void commonStart();
    void displayCost();
    void startUp();
    void add(Row row);

    BenchApplication &m_app;
    MainWindow &m_window;
    const GameState &m_game;
    bool m_quick;
    QString m_only;    // one group of figures, or all when empty
    bool m_roomScreen; // the room's screen is open
    QPushButton *m_prepare;
    XTestInjector m_inject;
    long m_thread = static_cast<long>(syscall(SYS_gettid));
    std::vector<Row> m_rows;
    std::vector<double> m_sendSpans; // ms
    std::vector<std::uint32_t> m_freshRows;
    int m_lost = 0;
    double m_quietBusy = 0; // % of all cores busy during the quiet rounds
};
