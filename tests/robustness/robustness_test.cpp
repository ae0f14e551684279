/*
 * Drives the real main window with synthetic key events, random resizing and focus changes, and
 * unusable target texts, then compares the game's record and the shown texts with copies taken
 * beforehand. The fixture's party is started and ended around each test by init and cleanup. Key
 * events go straight to the prepare button, and the tests move the fixture's m_clock by hand to
 * space the presses. The countdown part measures real milliseconds with a QElapsedTimer instead,
 * so it needs about five seconds to run.
 */
#include "fake_key_clock.h"
#include "game_state.h"
#include "main_window.h"
#include "party.h"
#include "party_fixture.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Resident memory of this process in kB, from the VmRSS line that Linux keeps in /proc; 0 when the
// file cannot be read or has no such line.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Past the six characters of the label, std::stol skips the blanks and stops at the unit,
        // so "VmRSS:   5120 kB" gives 5120.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

} // namespace

// The real window under what a host and 26 players can throw at it.
class RobustnessTest : public QObject, public PartyFixture<>
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keyFloodChangesNoRecordedResult();
    void windowAbuseLeavesSizeResultsAndCountdownAlone();
    void badTargetTextsLeaveTheGameAlone_data();
    void badTargetTextsLeaveTheGameAlone();

private:
    // The leading :: is needed: inside the class this member hides the free function of the same
    // name.
    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return ::child<T>(*m_window, name);
    }
    QPushButton *prepare() const { return child<QPushButton>(QStringLiteral("Command1")); }
    void key(int qtKey, const QString &text, bool autoRepeat = false)
    {
        // sendEvent handles the event before it returns and takes no ownership, so the event can
        // live on the stack and its effects can be checked at once.
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(prepare(), &press);
    }
    // The index counts from 0 while panels and record count from 1: letter(0) is the key A and
    // belongs to player 1.
    void letter(int index, bool autoRepeat = false) { key(Qt::Key_A + index, QString(QChar('a' + index)), autoRepeat); }
    // Every text the window shows, in one string.
    QString everythingShown() const
    {
        // Boxes and buttons also carry + or - for their visibility, so one that appears or
        // vanishes changes the string even when its text stays the same.
        QString shown;
        for (const QLabel *label : m_window->findChildren<QLabel *>()) {
            if (label->objectName() != u"TargetNote") // the refusal's own note
                shown += label->objectName() + u'=' + label->text() + u';';
        }
        for (const QLineEdit *box : m_window->findChildren<QLineEdit *>())
            shown += box->objectName() + u'=' + box->text()
                     + (box->isVisible() ? QStringLiteral("+;") : QStringLiteral("-;"));
        for (const QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
            shown += button->objectName() + u'=' + button->text()
                     + (button->isVisible() ? QStringLiteral("+;") : QStringLiteral("-;"));
        return shown;
    }
};

void RobustnessTest::init()
{
    startParty();
}

void RobustnessTest::cleanup()
{
    endParty();
}

void RobustnessTest::keyFloodChangesNoRecordedResult()
{
    prepare()->click();
    // Half the players finish, half keep running.
    for (int i = 0; i < 26; ++i)
        letter(i);
    // Even indices are the odd player numbers 1, 3, ... 25. The advances add up, so the stops
    // differ: A stops after 137 ms, C after 137 + 139 = 276 ms.
    for (int i = 0; i < 26; i += 2) {
        m_clock.advanceMs(137 + i);
        letter(i);
    }
    // A copy, because the flood goes on working on the live record.
    const GameRecord before = m_party->game().record();
    QStringList finishedPanels;
    for (int n = 1; n <= 26; n += 2)
        finishedPanels << child<QLabel>(QStringLiteral("Label1(%1)").arg(n))->text()
                              + child<QLabel>(QStringLiteral("Label2(%1)").arg(n))->text();

    // Letters interleaved with automatic repeats, digits, function and arrow keys;
    // a Results click between bursts.
    const int otherKeys[] = {Qt::Key_0,      Qt::Key_9,     Qt::Key_F1,        Qt::Key_F12,    Qt::Key_Left,
                             Qt::Key_Escape, Qt::Key_Shift, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home};
    auto *results = child<QPushButton>(QStringLiteral("Command2"));
    long memoryAfterFirstBurst = 0;
    constexpr int kEvents = 100'000;
    for (int event = 0; event < kEvents; ++event) {
        // Of four events, two are letters that are marked as repeats when the event number divides
        // by 3, one is another key and one is always a repeated letter. Event 1 is a plain H (7 %
        // 26), event 2 the first of the other keys, event 3 a repeated H (33 % 26 = 7).
        switch (event % 4) {
        case 0:
        case 1:
            letter(event * 7 % 26, event % 3 == 0);
            break;
        case 2:
            key(otherKeys[event / 4 % std::size(otherKeys)], QString());
            break;
        case 3:
            letter(event * 11 % 26, true);
            break;
        }
        m_clock.micros += 10;
        if (event % 10'000 == 9'999) {
            results->click();
            prepare()->setFocus();
            QCoreApplication::processEvents();
            // Measured after the first burst, so what the window allocates once on first use does
            // not count as growth; 0 means not measured yet.
            if (!memoryAfterFirstBurst)
                memoryAfterFirstBurst = residentKb();
        }
    }

    const GameRecord &after = m_party->game().record();
    for (int n = 1; n <= 26; n += 2) {
        QCOMPARE(after.startStamp[n], GameRecord::kFinished);
        QCOMPARE(after.elapsedSec[n], before.elapsedSec[n]);
        QCOMPARE(after.diffMicros[n], before.diffMicros[n]);
        // The list holds the odd players only, so player 1 is at 0, player 3 at 1 and player 25 at
        // 12.
        QCOMPARE(child<QLabel>(QStringLiteral("Label1(%1)").arg(n))->text()
                     + child<QLabel>(QStringLiteral("Label2(%1)").arg(n))->text(),
                 finishedPanels[n / 2]);
    }
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer holds freed memory back, so resident memory says nothing here");
#else
    QVERIFY2(residentKb() - memoryAfterFirstBurst < 2048,
             qPrintable(QStringLiteral("memory grew by %1 kB").arg(residentKb() - memoryAfterFirstBurst)));
#endif
}

void RobustnessTest::windowAbuseLeavesSizeResultsAndCountdownAlone()
{
    const QSize size = m_window->size();
    auto *banner = child<QLabel>(QStringLiteral("Label9"));
    // A fixed seed repeats the same sequence of abuse on each run.
    QRandomGenerator random(20261222);
    QList<QWidget *> focusable;
    for (QWidget *widget : m_window->findChildren<QWidget *>()) {
        if (widget->focusPolicy() != Qt::NoFocus)
            focusable << widget;
    }
    auto abuse = [&] {
        m_window->resize(300 + int(random.bounded(1200)), 200 + int(random.bounded(800)));
        if (random.bounded(4) == 0) {
            m_window->showMinimized();
            m_window->showNormal();
        }
        focusable[int(random.bounded(focusable.size()))]->setFocus();
        for (const char *box : {"Check2", "Check3", "Check4"}) {
            if (random.bounded(3) == 0)
                child<QCheckBox>(QLatin1StringView(box))->toggle();
        }
        QCoreApplication::processEvents();
    };

    // During a running round.
    prepare()->setFocus();
    prepare()->click();
    // A is stopped and B left running, so the abuse meets a finished clock and a running one.
    letter(0);
    letter(1);
    m_clock.advanceMs(2500);
    letter(0);
    const GameRecord round = m_party->game().record();
    for (int i = 0; i < 300; ++i)
        abuse();
    QCOMPARE(m_window->size(), size);
    QCOMPARE(m_party->game().record().elapsedSec[1], round.elapsedSec[1]);
    QCOMPARE(m_party->game().record().diffMicros[1], round.diffMicros[1]);
    QVERIFY(m_party->game().record().isRunning(2));

    // During a countdown: the banner still moves on once a second, and the
    // fifth tick still starts every clock.
    child<QCheckBox>(QStringLiteral("Check5"))->setChecked(true);
    prepare()->setFocus();
    prepare()->click();
    // The first click only arms the common start; this second one begins the countdown, and the
    // real-time clock starts right after it.
    prepare()->click();
    QElapsedTimer clock;
    clock.start();
    QList<qint64> steps;
    QString shown = banner->text();
    // The time limit ends the loop when the banner stalls, and the count of steps below then
    // fails. The wait inside runs the event loop, which lets the countdown's timer fire.
    while (clock.elapsed() < 6000 && steps.size() < 5) {
        abuse();
        QTest::qWait(5);
        if (banner->text() != shown) {
            shown = banner->text();
            steps << clock.elapsed();
        }
    }
    QCOMPARE(steps.size(), 5);
    // Step 2, the third change, is due at 3000 ms and passes from 2851 to 3149.
    for (qsizetype i = 0; i < steps.size(); ++i)
        QVERIFY2(qAbs(steps[i] - 1000 * (i + 1)) < 150,
                 qPrintable(QStringLiteral("step %1 at %2 ms").arg(i).arg(steps[i])));
    QCOMPARE(banner->text(), QStringLiteral("実行中"));
    QVERIFY(m_party->game().anyClockRunning());
    QCOMPARE(m_window->size(), size);
}

void RobustnessTest::badTargetTextsLeaveTheGameAlone_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("pasted letters") << "thirty";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("decimal") << "29.5";
    QTest::newRow("forty digits") << QString(40, u'4');
    QTest::newRow("only spaces") << "   ";
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("30");
    QTest::newRow("kana") << "さんじゅう";
}

void RobustnessTest::badTargetTextsLeaveTheGameAlone()
{
    QFETCH(QString, text);
    prepare()->click();
    letter(3);
    m_clock.advanceMs(1200);
    letter(3);
    letter(4);
    auto *box = child<QLineEdit>(QStringLiteral("Text1"));
    // The text goes in before the snapshot, so the snapshot holds it too and only the click can
    // make a difference.
    box->setText(text);
    const QString shownBefore = everythingShown();
    const GameRecord before = m_party->game().record();

    prepare()->click();

    QCOMPARE(everythingShown(), shownBefore);
    const GameRecord &after = m_party->game().record();
    QCOMPARE(after.startStamp, before.startStamp);
    QCOMPARE(after.diffMicros, before.diffMicros);
    QCOMPARE(after.targetSec, before.targetSec);
}

// Supplies main with a QApplication; the moc output is included below because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(RobustnessTest)
#include "robustness_test.moc"
