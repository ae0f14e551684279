/*
 * Hands key presses and window activations from the thread that handles them to threads waiting
 * for them. The press listener and notify() change the shared state under m_mutex and signal
 * m_arrived; take() and waitForActivation() sleep on it until their condition holds or time runs
 * out. Paints skip the lock through an atomic counter. Before watch() has run, no event matches
 * and no press is recorded.
 */
#include "bench_application.h"

#include "game_state.h"
#include "main_window.h"
#include "party.h"
#include "watched_clock.h"

void BenchApplication::watch(Party &party, QObject *lines, WatchedClock *clock)
{
    m_window = &party.window();
    m_lines = lines;
    m_clock = clock;
    const GameState &game = party.game();
    party.setPressListener([this, &game](PressSource source, int player, std::optional<PressOutcome> outcome) {
        if (source != PressSource::Keyboard)
            return;
        KeyRecord key;
        key.player = player;
        key.started = outcome == PressOutcome::Started;
        key.stopped = outcome == PressOutcome::Stopped;
        key.stampNs = m_clock->lastSteadyNs;
        key.receiptNs = m_clock->lastReceiptNs;
        key.elapsedSec = game.record().elapsedSec[player];
        const std::lock_guard lock(m_mutex);
        m_records.push_back(key);
        m_arrived.notify_all();
    });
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
    return QApplication::notify(receiver, event);
}

std::vector<KeyRecord> BenchApplication::take(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // A timeout isn't reported: the caller gets fewer than count records, perhaps none, and must
    // check the size. More than count can come too, since the swap takes all that are queued.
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
