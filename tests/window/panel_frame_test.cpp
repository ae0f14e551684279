#include "controls.h"
#include "fake_key_clock.h"
#include "main_window.h"
#include "panel_frame.h"
#include "party.h"
#include "window_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace {

constexpr int kLinesTop = 16; // the upper line's top, 240 twips

QString describe(const QImage &image, int x, int y)
{
    return QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(image.pixelColor(x, y).name());
}

} // namespace

Q_DECLARE_METATYPE(PanelColour)

class PanelFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void borderAndLetterLookAsDesigned_data();
    void borderAndLetterLookAsDesigned();
    void panelsStartUncoloured();
    void phoneMarksSitInTheTopRightCornerAlone_data();
    void phoneMarksSitInTheTopRightCornerAlone();
};

void PanelFrameTest::borderAndLetterLookAsDesigned_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("fontPixels"); // the desktop's font
    QTest::addColumn<PanelColour>("colour");
    for (const QString &style : QStyleFactory::keys()) {
        // 12 pixels is 9 points at 96 dots an inch; at 18 the face's ascent
        // passes the upper line's top.
        for (const int pixels : {12, 18}) {
            const QString font = QStringLiteral(", %1 px").arg(pixels);
            QTest::newRow(qPrintable(style + font)) << style << pixels << PanelColour::Neutral;
            QTest::newRow(qPrintable(style + font + QStringLiteral(", running")))
                << style << pixels << PanelColour::Running;
        }
    }
}

void PanelFrameTest::borderAndLetterLookAsDesigned()
{
    QFETCH(QString, style);
    QFETCH(int, fontPixels);
    QFETCH(PanelColour, colour);
    const StyleScope styled(style);
    const QFont previousFont = QApplication::font();
    QFont font = previousFont;
    font.setPixelSize(fontPixels);
    QApplication::setFont(font);
    const auto restore = qScopeGuard([&] { QApplication::setFont(previousFont); });
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const int player = 13; // M, as wide a capital as any
    window.controls().setUpperLine(player, {});
    window.controls().setPanelColour(player, colour);
    auto *frame = child<QGroupBox>(window, QStringLiteral("Frame1(%1)").arg(player));
    const QImage image = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.devicePixelRatio(), 1.0);
    const int w = image.width();
    const int h = image.height();
    // As shown: a palette's colour may be finer than a pixel's.
    const QColor background(
        (colour == PanelColour::Running ? kRunning : QApplication::palette().color(QPalette::Button)).rgb());
    const QColor shadow(frame->palette().color(QPalette::Mid).rgb());
    const QColor light(frame->palette().color(QPalette::Light).rgb());
    QVERIFY(shadow != background && light != background && shadow != light);

    // Etched: the shadow line outside the light one on the left and at the
    // top, inside it on the right and at the bottom.
    int top = 0;
    while (top < kLinesTop && image.pixelColor(0, top) != shadow)
        ++top;
    QVERIFY2(top < kLinesTop - 1, "the border begins above the upper line");
    for (const auto &[x, y, want] : {std::tuple{0, h / 2, shadow},
                                     {1, h / 2, light},
                                     {w - 2, h / 2, shadow},
                                     {w - 1, h / 2, light},
                                     {w / 2, h - 2, shadow},
                                     {w / 2, h - 1, light}}) {
        QVERIFY2(image.pixelColor(x, y) == want, qPrintable(describe(image, x, y)));
    }

    // The top edge's two lines break for the letter, from a few pixels in.
    int gapLeft = 1;
    while (gapLeft < w && image.pixelColor(gapLeft, top) == shadow)
        ++gapLeft;
    int gapRight = gapLeft;
    while (gapRight < w && image.pixelColor(gapRight, top) != shadow)
        ++gapRight;
    QVERIFY2(gapLeft >= 4 && gapLeft <= 10, qPrintable(QStringLiteral("the gap begins at %1").arg(gapLeft)));
    QVERIFY2(gapRight < w - 8, "the top line resumes after the letter");
    for (int x = 2; x < w - 2; ++x) {
        if (x >= gapLeft && x < gapRight)
            continue;
        QVERIFY2(image.pixelColor(x, top) == shadow, qPrintable(describe(image, x, top)));
        QVERIFY2(image.pixelColor(x, top + 1) == light, qPrintable(describe(image, x, top + 1)));
    }
    // The gap is filled with the panel's colour, the letter's ink aside.
    for (int y = 0; y <= top + 1; ++y) {
        QVERIFY2(image.pixelColor(gapLeft, y) == background, qPrintable(describe(image, gapLeft, y)));
        QVERIFY2(image.pixelColor(gapRight - 1, y) == background, qPrintable(describe(image, gapRight - 1, y)));
    }

    // The letter lies in the gap with room on either side, the top edge's
    // lines through its middle, and the upper line covers none of it.
    const auto inkOf = [](const QImage &drawn) {
        QRect ink;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qGray(drawn.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        return ink;
    };
    const QRect ink = inkOf(image);
    QVERIFY2(!ink.isEmpty(), "the letter shows");
    QVERIFY2(ink.left() >= gapLeft + 2 && ink.right() <= gapRight - 3,
             qPrintable(QStringLiteral("ink from %1 to %2, gap from %3 to %4")
                            .arg(ink.left())
                            .arg(ink.right())
                            .arg(gapLeft)
                            .arg(gapRight - 1)));
    QVERIFY2(gapRight - gapLeft <= ink.width() + 8, "the gap is the letter's");
    QVERIFY2(
        top - ink.top() >= ink.height() / 4.0 && ink.bottom() - top >= ink.height() / 4.0,
        qPrintable(
            QStringLiteral("ink from row %1 to %2, the top edge at %3").arg(ink.top()).arg(ink.bottom()).arg(top)));
    QImage frameAlone(frame->size(), QImage::Format_RGB32);
    frame->render(&frameAlone, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    QCOMPARE(inkOf(frameAlone), ink);
    QVERIFY2(ink.bottom() < kLinesTop, qPrintable(QStringLiteral("ink down to row %1").arg(ink.bottom())));
    const int capHeight = QFontMetrics(frame->font()).capHeight();
    QVERIFY2(ink.height() >= capHeight - 1,
             qPrintable(QStringLiteral("ink %1 rows high, the capitals %2").arg(ink.height()).arg(capHeight)));
}

void PanelFrameTest::panelsStartUncoloured()
{
    // With the colour option ticked, no panel shows a colour until its
    // player's clock starts: neither when the window opens nor after Prepare.
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QColor neutral(QApplication::palette().color(QPalette::Button).rgb());
    for (const bool prepared : {false, true}) {
        if (prepared)
            QTest::mouseClick(child<QPushButton>(window, QStringLiteral("Command1")), Qt::LeftButton);
        const QImage painted = window.grab().toImage();
        for (int n = 1; n <= 26; ++n) {
            const QString index = QString::number(n);
            auto *frame = child<QWidget>(window, QStringLiteral("Frame1(%1)").arg(index));
            // Just inside the frame's left border, and the lines' top right corners, where no text reaches.
            const QPoint spots[] = {frame->mapTo(&window, QPoint(3, frame->height() / 2)),
                                    frame->mapTo(&window, QPoint(3, kLinesTop - 1))};
            for (const QPoint spot : spots)
                QCOMPARE(painted.pixelColor(spot * painted.devicePixelRatio()), neutral);
            for (const QString &line : {QStringLiteral("Label1(%1)"), QStringLiteral("Label2(%1)")}) {
                auto *label = child<QLabel>(window, line.arg(index));
                const QPoint corner = label->mapTo(&window, QPoint(label->width() - 1, 0));
                QCOMPARE(painted.pixelColor(corner * painted.devicePixelRatio()), neutral);
            }
        }
    }
}

void PanelFrameTest::phoneMarksSitInTheTopRightCornerAlone_data()
{
    QTest::addColumn<int>("player");
    QTest::newRow("M, a narrow panel") << 13;
    QTest::newRow("P, a wide one") << 16;
}

void PanelFrameTest::phoneMarksSitInTheTopRightCornerAlone()
{
    // A panel played from a phone, and one whose press was taken late, is
    // marked in its border's top edge at the right: the letter, the lines and
    // every other pixel stay as they were, and clearing the marks restores it.
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QFETCH(int, player);
    auto *frame = child<PanelFrame>(window, QStringLiteral("Frame1(%1)").arg(player));
    const QRect geometry = frame->geometry();
    const QImage plain = frame->grab().toImage();
    QVERIFY(frame->toolTip().isEmpty());

    window.showPlayedFromPhone(player, true);
    const QImage phone = frame->grab().toImage();
    QCOMPARE(frame->mark(), QStringLiteral("スマホ"));
    window.showTakenLate(player, PressTaken::Late);
    const QImage late = frame->grab().toImage();
    QCOMPARE(frame->mark(), QStringLiteral("スマホ遅"));
    QCOMPARE(frame->toolTip().count(QLatin1Char('\n')), 1);
    QCOMPARE(frame->accessibleDescription(), frame->toolTip());
    QCOMPARE(frame->geometry(), geometry);

    for (const QImage *marked : {&phone, &late}) {
        QRect changed;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (marked->pixel(x, y) != plain.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY2(!changed.isEmpty(), "the mark shows");
        QVERIFY2(changed.bottom() < kLinesTop && changed.left() > plain.width() / 3
                     && changed.right() < plain.width() - 2,
                 qPrintable(QStringLiteral("changed: %1,%2 %3x%4")
                                .arg(changed.x())
                                .arg(changed.y())
                                .arg(changed.width())
                                .arg(changed.height())));
    }

    window.showPlayedFromPhone(player, false);
    window.showTakenLate(player, PressTaken::AtTouch);
    QCOMPARE(frame->grab().toImage(), plain);
    QVERIFY(frame->toolTip().isEmpty());
}

QTEST_MAIN(PanelFrameTest)
#include "panel_frame_test.moc"
