#include "bench_application.h"

#include "game_state.h"
#include "key_codes.h"
#include "main_window.h"
#include "watched_clock.h"

#include <QKeyEvent>

void BenchApplication::watch(const MainWindow *window, QObject *prepare, QObject *lines, WatchedClock *clock)
{
    m_window = window;
    m_prepare = prepare;
    m_lines = lines;
    m_clock = clock;
}

bool BenchApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::Paint && receiver == m_lines)
        paints.fetch_add(1);
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        && receiver == m_window) {
        const std::lock_guard lock(m_mutex);
        m_active = event->type() == QEvent::WindowActivate;
        m_arrived.notify_all();
    }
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
        key.receiptNs = m_clock->lastReceiptNs;
        key.elapsedSec = record.elapsedSec[player];
        const std::lock_guard lock(m_mutex);
        m_records.push_back(key);
        m_arrived.notify_all();
    }
    return result;
}

std::vector<KeyRecord> BenchApplication::take(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, timeout, [this, count] { return m_records.size() >= count; });
    std::vector<KeyRecord> taken;
    taken.swap(m_records);
    return taken;
}

bool BenchApplication::waitForActivation(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [this] { return m_active; });
}
