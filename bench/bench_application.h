#pragma once

#include <QApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class MainWindow;
class Party;
class WatchedClock;

// What the game did with one key press.
struct KeyRecord
{
    int player = 0;
    bool started = false;
    bool stopped = false;
    std::int64_t stampNs = 0;   // steady-clock time of the reading the press took
    std::int64_t receiptNs = 0; // when the game's thread took it
    float elapsedSec = 0;       // as the game recorded it, at a stop
};

// Watches what the game did with each of the keyboard's presses (as the
// press sink tells it), the paints of the running-time lines, and the
// window's activation. Other threads wait for them.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    void watch(Party &party, QObject *lines, WatchedClock *clock);
    bool notify(QObject *receiver, QEvent *event) override;

    // Waits for count key records (or a timeout) and takes them.
    std::vector<KeyRecord> take(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Waits until the game's window is active, at most for the timeout.
    bool waitForActivation(std::chrono::milliseconds timeout);

    std::atomic<long> paints{0};

private:
    const MainWindow *m_window = nullptr;
    QObject *m_lines = nullptr;
    WatchedClock *m_clock = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<KeyRecord> m_records;
    bool m_active = false;
};
