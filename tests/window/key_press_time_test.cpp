// A key press reaches the rules with the time its key went down.

#include "fake_key_clock.h"
#include "game_state.h"
#include "main_window.h"
#include "monotonic_clock.h"
#include "party.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class KeyPressTimeTest : public QObject
{
    Q_OBJECT

private slots:
    void aPressHandledLateKeepsTheTimeOfItsKeyEvent();
    void aPressFromBeforeTheCommonStartDoesNotAct();

private:
    static void pressB(QWidget *prepare, quint64 timestamp)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
        press.setTimestamp(timestamp);
        QApplication::sendEvent(prepare, &press);
    }
};

void KeyPressTimeTest::aPressHandledLateKeepsTheTimeOfItsKeyEvent()
{
    // Started a while ago, as the game's clock has been by the time anyone plays.
    MonotonicClock clock(KeyEventTimes::SteadyClock, MonotonicClock::steadyMicros() - 10'000'000);
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    auto *prepare = child<QPushButton>(window, QStringLiteral("Command1"));
    QVERIFY(prepare);
    prepare->click();
    QTest::qWait(80); // the first key goes down after the keys opened

    // The first press went down 50 ms before the game got to it (behind a
    // paint, say); the second is handled as it happens.
    const std::int64_t firstHandled = MonotonicClock::steadyMicros();
    pressB(prepare, static_cast<quint64>(firstHandled / 1000 - 50));
    const std::int64_t secondDown = MonotonicClock::steadyMicros();
    pressB(prepare, static_cast<quint64>(secondDown / 1000));
    const std::int64_t secondHandled = MonotonicClock::steadyMicros();

    const double elapsedMs = party.game().record().elapsedSec[2] * 1000.0;
    const double handledApartMs = static_cast<double>(secondHandled - firstHandled) / 1000.0;
    QVERIFY2(elapsedMs >= 49.0 && elapsedMs <= 51.0 + handledApartMs, qPrintable(QString::number(elapsedMs)));
}

void KeyPressTimeTest::aPressFromBeforeTheCommonStartDoesNotAct()
{
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    auto *prepare = child<QPushButton>(window, QStringLiteral("Command1"));
    auto *countdown = child<QTimer>(window, QStringLiteral("Timer2"));
    child<QCheckBox>(window, QStringLiteral("Check5"))->setChecked(true);
    prepare->click();
    prepare->click();
    countdown->setInterval(1); // the five seconds in a few milliseconds
    QTRY_COMPARE(child<QLabel>(window, QStringLiteral("Label9"))->text(), QStringLiteral("実行中"));

    // The program was held up across the start: the key went down 0.3 s
    // before the clocks started, and reaches the game only now.
    clock.pressLagMicros = 300'000;
    pressB(prepare, 0);
    QCOMPARE(child<QLabel>(window, QStringLiteral("Label1(2)"))->text(), QStringLiteral("計算中"));
    QVERIFY(party.game().record().isRunning(2));

    clock.pressLagMicros = 0;
    clock.advanceMs(29'000);
    pressB(prepare, 0);
    QCOMPARE(child<QLabel>(window, QStringLiteral("Label1(2)"))->text(), QStringLiteral("29.000"));
}

QTEST_MAIN(KeyPressTimeTest)
#include "key_press_time_test.moc"
