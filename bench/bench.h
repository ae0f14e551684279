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
class MainWindow;
class QPushButton;

// The benchmark's figures, in their order, measured from a thread of its own
// while the game's window runs on the GUI thread.
class Bench
{
public:
    Bench(BenchApplication &app, MainWindow &window, const BenchOptions &options);

    void run();
    const std::vector<Row> &rows() const { return m_rows; }
    // Whether a sample was lost, or the window never took the focus.
    bool lostAny() const { return m_lost > 0; }

private:
    // A new round, with the running time shown or not, started together or not.
    void prepare(bool runningTime, bool simultaneous = false);
    std::vector<xcb_keycode_t> allLetters() const;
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
    void add(Row row);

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
