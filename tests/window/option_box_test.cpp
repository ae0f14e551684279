/*
 * Clicks the four corners and the middle of four check boxes and expects each click to flip the
 * box. The data method makes one row for each pair of installed Qt style and box name, and the
 * test opens a fresh window for each row.
 */
#include "fake_key_clock.h"
#include "main_window.h"
#include "party.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

class OptionBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void theWholeBoxTakesTheClick_data();
    void theWholeBoxTakesTheClick();
};

void OptionBoxTest::theWholeBoxTakesTheClick_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("name");
    for (const QString &style : QStyleFactory::keys()) {
        for (const char *name : {"Check2", "Check3", "Check4", "Check5"})
            QTest::newRow(qPrintable(style + u' ' + QLatin1String(name))) << style << QString::fromLatin1(name);
    }
}

void OptionBoxTest::theWholeBoxTakesTheClick()
{
    QFETCH(QString, style);
    QFETCH(QString, name);
    // Set before the party, so that the window is built with the row's style in force.
    const StyleScope styled(style);
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *box = child<QCheckBox>(window, name);
    QVERIFY(box);
    // At 15 twips to the pixel, 255 / 15 = 17, so the last pixel is 16 and the middle one 8.
    QCOMPARE(box->size(), QSize(17, 17)); // 255 twips

    // Each corner and the middle of the 17-pixel box, which the style's
    // indicator (13 or 14 pixels) does not fill.
    const int last = box->width() - 1;
    for (const QPoint at : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last), QPoint(8, 8)}) {
        // Read again before each click, since the clicks before it have left the box flipped.
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY2(box->isChecked() != before, qPrintable(QStringLiteral("a click at (%1, %2)").arg(at.x()).arg(at.y())));
    }
}

QTEST_MAIN(OptionBoxTest)
#include "option_box_test.moc"
