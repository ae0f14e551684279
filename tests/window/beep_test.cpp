// The window's beep is the system's: a refused character and a refused
// target each sound QApplication::beep once.

#include "fake_key_clock.h"
#include "main_window.h"
#include "party.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
int g_systemBeeps = 0;
} // namespace

// Linked into this program ahead of Qt's own, so that each call of the
// system beep is counted here; the window library is linked statically and
// so calls this one.
void QApplication::beep()
{
    ++g_systemBeeps;
}

class BeepTest : public QObject
{
    Q_OBJECT

private slots:
    void refusalsSoundTheSystemBeep();
};

void BeepTest::refusalsSoundTheSystemBeep()
{
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *box = window.findChild<QLineEdit *>(QStringLiteral("Text1"));
    box->setFocus();
    g_systemBeeps = 0;
    QTest::keyClicks(box, QStringLiteral("1a"));
    QCOMPARE(g_systemBeeps, 1);
    QCOMPARE(box->text(), QStringLiteral("301"));

    box->setText(QStringLiteral("1.5"));
    window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    QCOMPARE(g_systemBeeps, 2);
}

QTEST_MAIN(BeepTest)
#include "beep_test.moc"
