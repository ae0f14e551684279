/*
 * Checks that LowerLines paints its texts pixel for pixel as a QLabel would, in both of its
 * drawings, and that a changed text repaints only within its line. OneLine pairs a LowerLines of
 * one line with a label that borrows its font and palette; both are rendered into images and
 * compared. InWindow takes the comparison to a real MainWindow: it reads the window's backing
 * store and gathers the regions of the paint events that reach the lines. Where the environment
 * variable picks the drawing, it is set before the widget is built, because the choice is made
 * there.
 */
#include "controls.h"
#include "fake_key_clock.h"
#include "lower_lines.h"
#include "main_window.h"
#include "party.h"
#include "test_fonts.h"

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using Drawing = LowerLines::Drawing;

// Drawing is a column type in the data tables, and addColumn and QFETCH carry values in a
// QVariant, which needs the declaration. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(LowerLines::Drawing)

namespace {

const QColor kRunning(192, 255, 255);
const QColor kFinished(255, 224, 192);
const QRect kLine(0, 0, 855 / 15, 255 / 15); // a lower line's size

// Painted into an image, as into a window's backing store.
QImage painted(QWidget &widget, QImage::Format format, qreal ratio)
{
    // The image is counted in device pixels: 57 by 17 becomes 114 by 34 at a ratio of 2, and 86 by
    // 26 at 1.5, where QSize rounds 85.5 and 25.5. Setting the ratio then lets render work in the
    // widget's own coordinates.
    QImage image(widget.size() * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// A font made for a test, by its family.
QFont madeFont(const QString &family, const QByteArray &data)
{
    static QStringList added;
    if (!added.contains(family)) {
        if (QFontDatabase::addApplicationFontFromData(data) < 0)
            return {};
        added << family;
    }
    QFont font(family);
    // QFontInfo tells which font was really matched. Had the system substituted another family,
    // the tests would compare the wrong digits, so a default QFont comes back instead, as after a
    // failed load, and a caller can tell it by comparing with QFont().
    return QFontInfo(font).family() == family ? font : QFont();
}

QFont overlappingDigits()
{
    const QString family = QStringLiteral("Zunpoko Overlapping Digits");
    return madeFont(family, fontWithOverlappingDigits(family));
}

// The lines, a single one, and a label beside them showing what a panel's
// label showed: the text, on its own background, in the lines' font.
struct OneLine
{
    // The drawing is passed outright here and not left to the environment. Line numbers begin at
    // 1, and a line's background is a palette role, not a colour: Base stands for the running
    // colour and AlternateBase for the finished one until a test changes the palette.
    explicit OneLine(Drawing drawing = Drawing::Inks)
        : lines({kLine}, nullptr, drawing)
    {
        QPalette palette = lines.palette();
        palette.setColor(QPalette::Base, kRunning);
        palette.setColor(QPalette::AlternateBase, kFinished);
        lines.setPalette(palette);
        lines.setLineBackground(1, QPalette::Base);
        label.setFixedSize(kLine.size());
        label.setAutoFillBackground(true);
    }
    // What the label shows of a text, drawn like the line.
    QImage labelShowing(const QString &text, const QColor &background, QImage::Format format, qreal ratio)
    {
        // Font and palette are read from the lines at each call, so the label follows whatever a
        // test has just set on them. Only the background is an argument, since the label takes it
        // from the Window role and the lines from the role of their line.
        label.setFont(lines.font());
        label.setText(text);
        QPalette palette = lines.palette();
        palette.setColor(QPalette::Window, background);
        label.setPalette(palette);
        return painted(label, format, ratio);
    }
    QImage lineShowing(const QString &text, QImage::Format format, qreal ratio)
    {
        lines.setText(1, text);
        return painted(lines, format, ratio);
    }

    LowerLines lines;
    QLabel label;
};

// Whether an image has dark pixels: some text is drawn.
bool inked(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // 96 lies well below the grey values of both backgrounds, 233 and 229, and of the
            // magenta fill, 127, while black text lies below it. One such pixel is enough.
            if (qGray(image.pixel(x, y)) < 96)
                return true;
        }
    }
    return false;
}

// The game's window, one panel's lower line in it, and what of the lines was repainted.
struct InWindow : QObject
{
    explicit InWindow(int playerNumber)
        : player(playerNumber)
    {
        window.show();
        lines = window.findChild<LowerLines *>(QStringLiteral("LowerLines"));
        const QWidget *line = window.findChild<QWidget *>(QStringLiteral("Label2(%1)").arg(player));
        place = QRect(line->mapTo(&window, QPoint()), line->size());
        lines->installEventFilter(this);
        window.controls().setPanelColour(player, PanelColour::Running);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The region is in the coordinates of the lines widget and joins what was gathered before,
        // so a test clears it ahead of the step it measures. Returning false lets the event go on,
        // and the widget paints as usual.
        if (event->type() == QEvent::Paint)
            repainted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    // What the window shows of the line, in device pixels.
    QImage shownLine() const
    {
        // The cast holds only where the backing store paints into a QImage, as raster windows do.
        // The store keeps the pixels of earlier paints beside the new ones, so a part that should
        // have been repainted and was not shows up here, which a fresh render would hide.
        const auto &shown = *static_cast<const QImage *>(window.backingStore()->paintDevice());
        const qreal ratio = shown.devicePixelRatio();
        return shown.copy(QRect(place.topLeft() * ratio, place.size() * ratio));
    }
    // What a label shows of a text in the lines' font, alike.
    QImage labelShowing(const QString &text)
    {
        const auto &shown = *static_cast<const QImage *>(window.backingStore()->paintDevice());
        reference.lines.setFont(lines->font());
        QImage label = reference.labelShowing(text, kRunning, shown.format(), shown.devicePixelRatio());
        label.setDevicePixelRatio(1);
        return label;
    }

    int player;
    // Declared before window because window is built from it: members are made in this order and
    // destroyed in reverse, so the clock is there for the window's whole life.
    FakeKeyClock clock;
    MainWindow window{clock};
    LowerLines *lines = nullptr;
    QRect place;
    QRegion repainted;
    OneLine reference;
};

} // namespace

class LowerLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void bothDrawingsLookAsALabelShowsTheLine_data();
    void bothDrawingsLookAsALabelShowsTheLine();
    void aChangeOfBackgroundTakesItsOwnInks_data();
    void aChangeOfBackgroundTakesItsOwnInks();
    void aChangeOfFontOrColourDrawsAnew_data();
    void aChangeOfFontOrColourDrawsAnew();
    void aFontChangeRedrawsTheShownDigits_data();
    void aFontChangeRedrawsTheShownDigits();
    void aFontWithoutDigitsDrawsAsALabelDoes();
    void theEnvironmentChoosesThePainter();
    void aFrameRepaintsOnlyWhatChanged_data();
    void aFrameRepaintsOnlyWhatChanged();
    void screenReadersHearTheLinesText();
};

void LowerLinesTest::bothDrawingsLookAsALabelShowsTheLine_data()
{
    // The texts 12.345 and 67.890 between them hold the ten digits and the point. The state word
    // and the empty text take the line away from digits, and the empty one must leave bare
    // background.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("finished");    // on the finished colour, else the running one
    QTest::addColumn<bool>("overlapping"); // in a font whose neighbouring digits ink the same columns
    QTest::newRow("running") << "12.345" << QImage::Format_RGB32 << 1.0 << false << false;
    QTest::newRow("every digit") << "67.890" << QImage::Format_RGB32 << 1.0 << false << false;
    QTest::newRow("long") << "123456.789" << QImage::Format_RGB32 << 1.0 << false << false;
    QTest::newRow("finished") << "30.016" << QImage::Format_RGB32 << 1.0 << true << false;
    QTest::newRow("with alpha") << "29.500" << QImage::Format_ARGB32_Premultiplied << 1.0 << false << false;
    QTest::newRow("16-bit") << "4.321" << QImage::Format_RGB16 << 1.0 << false << false;
    QTest::newRow("twice the pixels") << "34.567" << QImage::Format_RGB32 << 2.0 << false << false;
    QTest::newRow("twice, finished") << "0.250" << QImage::Format_RGB32 << 2.0 << true << false;
    QTest::newRow("one and a half") << "8.901" << QImage::Format_RGB32 << 1.5 << false << false;
    QTest::newRow("overlapping") << "10.987" << QImage::Format_RGB32 << 1.0 << false << true;
    QTest::newRow("overlapping, finished") << "29.750" << QImage::Format_RGB32 << 1.0 << true << true;
    QTest::newRow("overlapping, twice") << "4.321" << QImage::Format_RGB32 << 2.0 << false << true;
    QTest::newRow("overlapping, 16-bit") << "56.789" << QImage::Format_RGB16 << 1.0 << false << true;
    QTest::newRow("state word") << "計算中" << QImage::Format_RGB32 << 1.0 << false << false;
    QTest::newRow("empty") << "" << QImage::Format_RGB32 << 1.0 << false << false;
}

void LowerLinesTest::bothDrawingsLookAsALabelShowsTheLine()
{
    QFETCH(QString, text);
    QFETCH(QImage::Format, format);
    QFETCH(qreal, ratio);
    QFETCH(bool, finished);
    QFETCH(bool, overlapping);
    const QFont font = overlapping ? overlappingDigits() : QFont();
    QVERIFY(!overlapping || font != QFont());
    QImage drawn[2];
    for (const Drawing drawing : {Drawing::Inks, Drawing::Painter}) {
        OneLine one(drawing);
        if (overlapping)
            one.lines.setFont(font);
        one.lines.setLineBackground(1, finished ? QPalette::AlternateBase : QPalette::Base);
        // The line's last text must leave nothing behind.
        one.lineShowing(QStringLiteral("888888.888"), format, ratio);
        const QImage line = one.lineShowing(text, format, ratio);
        QCOMPARE(line, one.labelShowing(text, finished ? kFinished : kRunning, format, ratio));
        QCOMPARE(one.lines.grab().toImage(), one.label.grab().toImage());
        // The comparison gives the index: false, so 0, for Inks, and true, so 1, for Painter. The
        // two pictures are compared after the loop.
        drawn[drawing == Drawing::Painter] = line;
    }
    QCOMPARE(drawn[0], drawn[1]);
}

void LowerLinesTest::aChangeOfBackgroundTakesItsOwnInks_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("one pixel a pixel") << 1.0;
    QTest::newRow("twice the pixels") << 2.0;
}

void LowerLinesTest::aChangeOfBackgroundTakesItsOwnInks()
{
    // A stop: the same time, now on the finished colour.
    QFETCH(qreal, ratio);
    OneLine one;
    const QString time = QStringLiteral("30.016");
    // The first comparison makes sure the digits were already drawn on the running colour. After
    // the switch the same text is set again, so the new picture has to come from the change of
    // background alone.
    QCOMPARE(one.lineShowing(time, QImage::Format_RGB32, ratio),
             one.labelShowing(time, kRunning, QImage::Format_RGB32, ratio));
    one.lines.setLineBackground(1, QPalette::AlternateBase);
    QCOMPARE(one.lineShowing(time, QImage::Format_RGB32, ratio),
             one.labelShowing(time, kFinished, QImage::Format_RGB32, ratio));
}

void LowerLinesTest::aChangeOfFontOrColourDrawsAnew_data()
{
    QTest::addColumn<bool>("font");
    QTest::newRow("font") << true;
    QTest::newRow("colours") << false;
}

void LowerLinesTest::aChangeOfFontOrColourDrawsAnew()
{
    QFETCH(bool, font);
    OneLine one;
    const QString time = QStringLiteral("45.678");
    // The picture is thrown away: this draws the digits once in the old font and colours, so
    // anything wrongly kept from them would show in the comparison at the end.
    one.lineShowing(time, QImage::Format_RGB32, 1);
    QColor background = kRunning;
    if (font) {
        QFont bigger = one.lines.font();
        bigger.setPointSizeF(bigger.pointSizeF() + 2);
        bigger.setBold(true);
        one.lines.setFont(bigger);
    } else {
        QPalette palette = one.lines.palette();
        palette.setColor(QPalette::WindowText, Qt::darkBlue);
        background = QColor(255, 255, 160);
        palette.setColor(QPalette::Base, background);
        one.lines.setPalette(palette);
    }
    QCOMPARE(one.lineShowing(time, QImage::Format_RGB32, 1),
             one.labelShowing(time, background, QImage::Format_RGB32, 1));
}

void LowerLinesTest::aFontChangeRedrawsTheShownDigits_data()
{
    QTest::addColumn<Drawing>("drawing");
    QTest::newRow("inks") << Drawing::Inks;
    QTest::newRow("painter") << Drawing::Painter;
}

void LowerLinesTest::aFontChangeRedrawsTheShownDigits()
{
    // In the window: what it shows is what was repainted, not the whole
    // widget drawn afresh.
    QFETCH(Drawing, drawing);
    const QByteArray painted = drawing == Drawing::Painter ? "1" : "";
    // Set only while the window is built, then removed before the first check that can end the
    // test early, so later tests find the variable unset.
    qputenv("ZUNPOKO_PAINTED_LINES", painted);
    InWindow in(11);
    qunsetenv("ZUNPOKO_PAINTED_LINES");
    QVERIFY(QTest::qWaitForWindowExposed(&in.window));
    QCOMPARE(in.lines->drawing(), drawing);
    in.window.controls().setLowerLine(in.player, "45.678");
    QTRY_COMPARE(in.shownLine(), in.labelShowing(QStringLiteral("45.678")));

    QFont font = in.lines->font();
    font.setPointSizeF(font.pointSizeF() + 2);
    font.setBold(true);
    for (const QFont &changed : {font, overlappingDigits()}) {
        in.repainted = QRegion();
        in.lines->setFont(changed);
        QTRY_VERIFY(!in.repainted.isEmpty());
        QCOMPARE(in.shownLine(), in.labelShowing(QStringLiteral("45.678")));
        // The next frame keeps the characters it begins with, in the new
        // font, and repaints only the one that changed, measured in it.
        in.repainted = QRegion();
        in.window.controls().setLowerLine(in.player, "45.679");
        QTRY_VERIFY(!in.repainted.isEmpty());
        QCOMPARE(in.shownLine(), in.labelShowing(QStringLiteral("45.679")));
        QVERIFY(in.repainted.boundingRect().width() < in.place.width() / 2);
        in.window.controls().setLowerLine(in.player, "45.678");
    }
}

void LowerLinesTest::aFontWithoutDigitsDrawsAsALabelDoes()
{
    const QString family = QStringLiteral("Zunpoko No Digits");
    const QFont font = madeFont(family, fontWithoutDigits(family));
    QVERIFY(font != QFont());
    OneLine one;
    one.lines.setFont(font);
    const QString time = QStringLiteral("12.345");
    const QImage label = one.labelShowing(time, kRunning, QImage::Format_RGB32, 1);
    QVERIFY2(inked(label), "the label draws the digits from another font");
    QCOMPARE(one.lineShowing(time, QImage::Format_RGB32, 1), label);
}

void LowerLinesTest::theEnvironmentChoosesThePainter()
{
    const QByteArray before = qgetenv("ZUNPOKO_PAINTED_LINES");
    for (const auto &[value, drawing] : {std::pair("1", Drawing::Painter), std::pair("0", Drawing::Inks),
                                         std::pair("", Drawing::Inks), std::pair("yes", Drawing::Inks)}) {
        qputenv("ZUNPOKO_PAINTED_LINES", value);
        // No drawing is passed, so the constructor takes it from the environment. Of the values
        // tried, only 1 chooses the painter; 0, an empty value and yes give the inks, as does an
        // unset variable below.
        QCOMPARE(LowerLines({kLine}).drawing(), drawing);
    }
    qunsetenv("ZUNPOKO_PAINTED_LINES");
    QCOMPARE(LowerLines({kLine}).drawing(), Drawing::Inks);
    if (!before.isNull())
        qputenv("ZUNPOKO_PAINTED_LINES", before);
}

void LowerLinesTest::aFrameRepaintsOnlyWhatChanged_data()
{
    QTest::addColumn<Drawing>("drawing");
    QTest::addColumn<bool>("overlapping");
    QTest::newRow("inks") << Drawing::Inks << false;
    QTest::newRow("painter") << Drawing::Painter << false;
    QTest::newRow("inks, overlapping") << Drawing::Inks << true;
    QTest::newRow("painter, overlapping") << Drawing::Painter << true;
}

void LowerLinesTest::aFrameRepaintsOnlyWhatChanged()
{
    QFETCH(Drawing, drawing);
    QFETCH(bool, overlapping);
    qputenv("ZUNPOKO_PAINTED_LINES", drawing == Drawing::Painter ? "1" : "0");
    InWindow in(17);
    qunsetenv("ZUNPOKO_PAINTED_LINES");
    QVERIFY(QTest::qWaitForWindowExposed(&in.window));
    QCOMPARE(in.lines->drawing(), drawing);
    if (overlapping) {
        in.repainted = QRegion();
        in.lines->setFont(overlappingDigits());
        QTRY_VERIFY(!in.repainted.isEmpty()); // the whole widget, in the new font
    }
    // shownLine casts the paint device to QImage, so this must hold before it is called.
    QCOMPARE(in.window.backingStore()->paintDevice()->devType(), int(QInternal::Image));

    // Several steps are 19 ms, as from 0.019 to 0.038, and some of them cross a carry: 0.999 to
    // 1.018 changes the first digit, while 9.998 to 10.017 and 99.995 to 100.014 make the text
    // longer.
    const QStringList frames
        = {QStringLiteral("0.019"),  QStringLiteral("0.038"),  QStringLiteral("0.057"),  QStringLiteral("0.999"),
           QStringLiteral("1.018"),  QStringLiteral("9.998"),  QStringLiteral("10.017"), QStringLiteral("10.036"),
           QStringLiteral("99.995"), QStringLiteral("100.014")};
    QString before;
    for (const QString &text : frames) {
        in.repainted = QRegion();
        in.window.controls().setLowerLine(in.player, text.toStdString());
        QTRY_VERIFY(!in.repainted.isEmpty());
        // No more than the characters that changed, within the line.
        const QRect repainted = in.repainted.boundingRect().translated(in.lines->pos());
        QVERIFY2(in.place.contains(repainted), qPrintable(text));
        // The narrow limit holds only where the length and the first two characters stay: 0.019 to
        // 0.038 and 10.017 to 10.036 qualify, 0.999 to 1.018 and 9.998 to 10.017 do not. For the
        // first frame the earlier text is empty, so it is left out, as are the overlapping rows.
        if (!overlapping && before.size() == text.size() && before.left(2) == text.left(2))
            QVERIFY2(repainted.width() < in.place.width() / 2, qPrintable(text));
        // What the window shows: exactly what a label shows of the text.
        QCOMPARE(in.shownLine(), in.labelShowing(text));
        before = text;
    }
}

void LowerLinesTest::screenReadersHearTheLinesText()
{
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto nameOf = [&window](int player) {
        QWidget *line = window.findChild<QWidget *>(QStringLiteral("Label2(%1)").arg(player));
        return QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name);
    };
    auto *prepare = window.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto press = [prepare] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
        QApplication::sendEvent(prepare, &key);
    };
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("Check4")), Qt::LeftButton); // the running time
    QTest::mouseClick(prepare, Qt::LeftButton);
    press();
    clock.advanceMs(1234);
    // While the clock runs, at a low rate...
    QTRY_COMPARE(nameOf(5), QStringLiteral("1.234"));
    // 1234 ms and 28766 ms make 30000 ms, exactly the target of 30 s, so the difference is 0.000.
    // The last check does not wait: the name must be right as soon as the key was handled.
    clock.advanceMs(28'766);
    // ...and at its stop, at once: the difference from the target.
    press();
    QCOMPARE(nameOf(5), QStringLiteral("0.000"));
}

QTEST_MAIN(LowerLinesTest)
#include "lower_lines_test.moc"
