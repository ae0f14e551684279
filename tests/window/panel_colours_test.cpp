/*
 * Checks the background of a player's panel in two ways. One test plays a round through the
 * window, by button and key, and reads the colours of the frame and its two lines at each stage.
 * The other sets each colour directly through the window's controls, under two styles, and
 * compares the painted pixels, then renders the frame without its children to find how far down
 * its letter reaches.
 */
#include "controls.h"
#include "fake_key_clock.h"
#include "main_window.h"
#include "party.h"
#include "shown_background.h"
#include "window_fixture.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

// Lets the enum travel through a test data column and QFETCH.
Q_DECLARE_METATYPE(PanelColour)

// A player's panel, frame and lines, in each of its colours.
class PanelColoursTest : public QObject
{
    Q_OBJECT

private slots:
    void panelColoursCoverFrameAndLines();
    void panelsAreOneFlatColour_data();
    void panelsAreOneFlatColour();
};

void PanelColoursTest::panelColoursCoverFrameAndLines()
{
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *prepare = child<QPushButton>(window, QStringLiteral("Command1"));
    // Panels are numbered by letter from A = 1, so panel 4 answers to the D key pressed below.
    const QString n = QStringLiteral("(4)");
    const QList<QWidget *> parts
        = {child(window, QStringLiteral("Frame1") + n), child(window, QStringLiteral("Label1") + n),
           child(window, QStringLiteral("Label2") + n)};
    auto expectColour = [&parts](const QColor &colour) {
        for (QWidget *part : parts)
            QCOMPARE(shownBackground(*part), colour);
    };
    // Prepare opens the round, the first D starts the player's clock, the second stops it, and
    // another Prepare takes the panel back to the palette's button colour.
    QTest::mouseClick(prepare, Qt::LeftButton);
    pressKey(prepare, Qt::Key_D, QStringLiteral("d"));
    expectColour(kRunning);
    pressKey(prepare, Qt::Key_D, QStringLiteral("d"));
    expectColour(kFinished);
    QTest::mouseClick(prepare, Qt::LeftButton);
    expectColour(QApplication::palette().color(QPalette::Button));
}

void PanelColoursTest::panelsAreOneFlatColour_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<PanelColour>("colour");
    for (const char *style : {"Fusion", "Windows"}) {
        const QByteArray name(style);
        // The outer QByteArray lives until the end of the statement, long enough for newRow to
        // copy the name.
        QTest::newRow(QByteArray(name + ", neutral").constData()) << QString::fromLatin1(style) << PanelColour::Neutral;
        QTest::newRow(QByteArray(name + ", running").constData()) << QString::fromLatin1(style) << PanelColour::Running;
        QTest::newRow(QByteArray(name + ", finished").constData()) << QString::fromLatin1(style) << PanelColour::Finished;
    }
}

void PanelColoursTest::panelsAreOneFlatColour()
{
    QFETCH(QString, style);
    QFETCH(PanelColour, colour);
    const StyleScope styled(style);
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const int player = 13;
    // Both lines are emptied, because text in them would put pixels of other colours in the area
    // compared below.
    window.controls().setUpperLine(player, {});
    window.controls().setLowerLine(player, {});
    window.controls().setPanelColour(player, colour);
    auto *frame = window.findChild<QWidget *>(QStringLiteral("Frame1(%1)").arg(player));
    const QColor expected = colour == PanelColour::Running    ? kRunning
                            : colour == PanelColour::Finished ? kFinished
                                                              : QApplication::palette().color(QPalette::Button);

    // Inside the border, from the upper line's top down: lines and frame alike.
    const QImage image = frame->grab().toImage();
    const int linesTop = twips(0, 240, 0, 0).top();
    // The scan leaves out three columns at the left, and four columns and four rows at the right
    // and bottom, where the border is drawn.
    for (int y = linesTop; y < image.height() - 4; ++y) {
        for (int x = 3; x < image.width() - 4; ++x) {
            if (image.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixelColor(x, y).name(), expected.name())));
        }
    }

    // The letter, drawn by the frame alone, lies wholly above the upper line.
    QImage letter(frame->size(), QImage::Format_RGB32);
    // Without the DrawChildren flag the line labels are left out, so dark pixels found here come
    // from the frame itself.
    frame->render(&letter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    int inkBottom = -1;
    for (int y = 0; y < letter.height(); ++y) {
        for (int x = 0; x < 24; ++x) {
            // Rows are visited downwards, so the last dark pixel met leaves the lowest inked row
            // in inkBottom.
            if (qGray(letter.pixel(x, y)) < 96)
                inkBottom = y;
        }
    }
    // Checked first, since the -1 left when no ink is found would pass the next check.
    QVERIFY2(inkBottom >= 0, "the letter is drawn");
    QVERIFY2(inkBottom < linesTop, qPrintable(QStringLiteral("ink down to row %1").arg(inkBottom)));
}

QTEST_MAIN(PanelColoursTest)
#include "panel_colours_test.moc"
