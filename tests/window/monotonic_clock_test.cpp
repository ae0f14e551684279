// The game's clock: its readings, and how it stamps key presses from the
// platform's event times.

#include "controls.h"
#include "game_state.h"
#include "monotonic_clock.h"
#include "players.h"
#include "recording_controls.h"

#include <QTest>

#include <algorithm>
#include <set>

Q_DECLARE_METATYPE(KeyEventTimes)

class MonotonicClockTest : public QObject
{
    Q_OBJECT

private slots:
    void readingsAreStartStamps();
    void pressesAreHeldWithinTheirEventsMillisecond_data();
    void pressesAreHeldWithinTheirEventsMillisecond();
    void keyEventTimesAreUsedWhereTheyShareTheClock_data();
    void keyEventTimesAreUsedWhereTheyShareTheClock();
    void pressesKeepTheirOrderOfArrival();
    void burstsOfPressesKeepDistinctTimes();
};

void MonotonicClockTest::readingsAreStartStamps()
{
    MonotonicClock clock(KeyEventTimes::SteadyClock);
    std::int64_t previous = clock.now();
    QVERIFY(previous >= 2);
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t reading = clock.now();
        QVERIFY(reading >= previous);
        previous = reading;
    }

    // A press stamped now lies within now's millisecond, and never after now.
    const auto nowMs = static_cast<std::uint64_t>(MonotonicClock::steadyMicros() / 1000);
    const std::int64_t press = clock.keyPressTime(nowMs);
    QVERIFY(press >= 2);
    QVERIFY(press <= clock.now());
    // A later press whose event bears an earlier stamp still comes after it.
    QVERIFY(clock.keyPressTime(nowMs - 1) > press);
}

void MonotonicClockTest::pressesAreHeldWithinTheirEventsMillisecond_data()
{
    QTest::addColumn<qint64>("receipt");  // microseconds on the steady clock
    QTest::addColumn<quint32>("eventMs"); // the platform's stamp of the key event
    QTest::addColumn<qint64>("stamp");
    const qint64 ms = 5'000'000; // 5,000 s after the system started
    QTest::newRow("received within the event's millisecond") << ms * 1000 + 700 << quint32(ms) << ms * 1000 + 700;
    QTest::newRow("received as the millisecond begins") << ms * 1000 << quint32(ms) << ms * 1000;
    QTest::newRow("received just after the millisecond") << ms * 1000 + 1'100 << quint32(ms) << ms * 1000 + 999;
    QTest::newRow("received 3 ms late") << ms * 1000 + 3'200 << quint32(ms) << ms * 1000 + 999;
    QTest::newRow("received 1.9 s late") << (ms + 1'900) * 1000 << quint32(ms) << ms * 1000 + 999;
    QTest::newRow("event after the receipt: another clock") << ms * 1000 + 300 << quint32(ms + 1) << ms * 1000 + 300;
    QTest::newRow("event hours before: another clock") << ms * 1000 + 300 << quint32(ms - 3'600'000) << ms * 1000 + 300;
    // The platform's 32-bit milliseconds wrap after 49.7 days; the steady clock does not.
    const qint64 wrap = qint64(1) << 32;
    QTest::newRow("received just after the wrap, stamped before it")
        << (wrap + 2) * 1000 + 100 << quint32(0xFFFFFFFF) << (wrap - 1) * 1000 + 999;
    QTest::newRow("received and stamped just after the wrap")
        << (wrap + 1) * 1000 + 400 << quint32(1) << (wrap + 1) * 1000 + 400;
    QTest::newRow("second wrap") << (2 * wrap + 10) * 1000 + 999 << quint32(10) << (2 * wrap + 10) * 1000 + 999;
}

void MonotonicClockTest::pressesAreHeldWithinTheirEventsMillisecond()
{
    QFETCH(qint64, receipt);
    QFETCH(quint32, eventMs);
    QFETCH(qint64, stamp);
    QCOMPARE(MonotonicClock::heldWithinEventWindow(receipt, eventMs), stamp);
}

void MonotonicClockTest::keyEventTimesAreUsedWhereTheyShareTheClock_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<KeyEventTimes>("times");
    QTest::newRow("X11") << "xcb" << KeyEventTimes::SteadyClock;
    QTest::newRow("Wayland") << "wayland" << KeyEventTimes::SteadyClock;
    QTest::newRow("Wayland with EGL") << "wayland-egl" << KeyEventTimes::SteadyClock;
    QTest::newRow("Windows: the system tick") << "windows" << KeyEventTimes::OtherClock;
    QTest::newRow("macOS") << "cocoa" << KeyEventTimes::OtherClock;
    QTest::newRow("offscreen") << "offscreen" << KeyEventTimes::OtherClock;
}

void MonotonicClockTest::keyEventTimesAreUsedWhereTheyShareTheClock()
{
    QFETCH(QString, platform);
    QFETCH(KeyEventTimes, times);
    QCOMPARE(MonotonicClock::keyEventTimesOf(platform.toStdString()), times);

    // An event stamped 50 ms before it is handled: where the platform's
    // stamps share the clock, the press is that much earlier.
    MonotonicClock clock(times, MonotonicClock::steadyMicros() - 10'000'000);
    const std::int64_t before = clock.now();
    const auto eventMs = static_cast<std::uint64_t>(MonotonicClock::steadyMicros() / 1000 - 50);
    const std::int64_t press = clock.keyPressTime(eventMs);
    if (times == KeyEventTimes::SteadyClock)
        QVERIFY2(press < before - 48'000, "stamped when the key went down");
    else
        QVERIFY2(press >= before, "stamped when handled");
}

void MonotonicClockTest::pressesKeepTheirOrderOfArrival()
{
    MonotonicClock clock(KeyEventTimes::SteadyClock, 0);
    const std::int64_t ms = 5'000'000;
    // Held at the end of its event's millisecond, received 2 ms late.
    const std::int64_t first = clock.stampPress(ms * 1000 + 3'000, quint32(ms));
    QCOMPARE(first, ms * 1000 + 999 + 2);
    // Received next but stamped by the platform a millisecond earlier: still after the first.
    QCOMPARE(clock.stampPress(ms * 1000 + 3'040, quint32(ms - 1)), first + 40);
    // Received at the very same microsecond: one microsecond after.
    QCOMPARE(clock.stampPress(ms * 1000 + 3'040, quint32(ms)), first + 41);
    // A press of the next millisecond, received within it, keeps its own time.
    QCOMPARE(clock.stampPress((ms + 2) * 1000 + 500, quint32(ms + 2)), (ms + 2) * 1000 + 500 + 2);
}

// 26 keys that start together and stop together reach the game in one
// millisecond each time, received late on a busy machine: their times stay as
// distinct as their arrivals, and every player is ranked.
void MonotonicClockTest::burstsOfPressesKeepDistinctTimes()
{
    MonotonicClock clock(KeyEventTimes::SteadyClock, 0);
    RecordingControls controls;
    GameState game(controls, clock);
    game.startUp();
    game.prepareRound();

    // The receipts are spaced as the program takes the queued events; a stop,
    // which writes both lines, takes a little longer than a start.
    const std::int64_t startMs = MonotonicClock::steadyMicros() / 1000 + 1000;
    const std::int64_t stopMs = startMs + 29'500;
    std::int64_t startReceipt = (startMs + 4) * 1000;
    std::int64_t stopReceipt = (stopMs + 3) * 1000;
    for (int n = 1; n <= kPlayerCount; ++n) {
        startReceipt += 40;
        game.handleKey(kKeyCodeA + n - 1, clock.stampPress(startReceipt, quint32(startMs)));
    }
    for (int n = 1; n <= kPlayerCount; ++n) {
        stopReceipt += 55;
        game.handleKey(kKeyCodeA + n - 1, clock.stampPress(stopReceipt, quint32(stopMs)));
    }

    std::set<std::int64_t> differences;
    for (int n = 1; n <= kPlayerCount; ++n)
        differences.insert(game.record().diffMicros[n]);
    QCOMPARE(differences.size(), std::size_t(kPlayerCount));
    game.showResults();
    const std::string ranked = controls.resultBoxText(ResultBox::First) + controls.resultBoxText(ResultBox::Second)
                               + controls.resultBoxText(ResultBox::Third) + controls.resultBoxText(ResultBox::Rest);
    QCOMPARE(std::count_if(ranked.begin(), ranked.end(), [](char c) { return c != ' '; }), kPlayerCount);
}

QTEST_GUILESS_MAIN(MonotonicClockTest)
#include "monotonic_clock_test.moc"
