#include "main_window.h"
#include "monotonic_clock.h"

#include <QTest>

#include <chrono>

// The game's clock on the steady clock, and the key events' own times on it.
class MonotonicClockTest : public QObject
{
    Q_OBJECT

private slots:
    void monotonicClockReadingsAreStartStamps();
    void pressesAreHeldWithinTheirEventsMillisecond_data();
    void pressesAreHeldWithinTheirEventsMillisecond();
    void keyEventTimesAreUsedWhereTheyShareTheClock_data();
    void keyEventTimesAreUsedWhereTheyShareTheClock();
};

void MonotonicClockTest::monotonicClockReadingsAreStartStamps()
{
    MonotonicClock clock;
    std::int64_t previous = clock.now();
    QVERIFY(previous >= 2);
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t reading = clock.now();
        QVERIFY(reading >= previous);
        previous = reading;
    }

    // A press stamped now lies within now's millisecond, and never after now.
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    clock.setEventTime(static_cast<std::uint32_t>(nowMs));
    const std::int64_t press = clock.pressTime();
    QVERIFY(press >= 2);
    QVERIFY(press <= clock.now());
    // A later press whose event bears an earlier stamp still comes after it.
    clock.setEventTime(static_cast<std::uint32_t>(nowMs - 1));
    QVERIFY(clock.pressTime() >= press);
}

void MonotonicClockTest::pressesAreHeldWithinTheirEventsMillisecond_data()
{
    QTest::addColumn<qint64>("receipt"); // microseconds on the steady clock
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
    QTest::newRow("received and stamped just after the wrap") << (wrap + 1) * 1000 + 400 << quint32(1) << (wrap + 1) * 1000 + 400;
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
    QTest::addColumn<bool>("used");
    QTest::newRow("X11") << "xcb" << true;
    QTest::newRow("Wayland") << "wayland" << true;
    QTest::newRow("Wayland with EGL") << "wayland-egl" << true;
    QTest::newRow("Windows: the system tick") << "windows" << false;
    QTest::newRow("macOS") << "cocoa" << false;
    QTest::newRow("offscreen") << "offscreen" << false;
}

void MonotonicClockTest::keyEventTimesAreUsedWhereTheyShareTheClock()
{
    QFETCH(QString, platform);
    QFETCH(bool, used);
    QCOMPARE(MainWindow::keyTimesShareTheSteadyClock(platform), used);
}

QTEST_GUILESS_MAIN(MonotonicClockTest)
#include "monotonic_clock_test.moc"
