#include "controls.h"
#include "fake_key_clock.h"
#include "font_without_digits.h"
#include "lower_lines.h"
#include "main_window.h"
#include "party.h"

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

namespace {

const QColor kRunning(192, 255, 255);
const QColor kFinished(255, 224, 192);
const QRect kLine(0, 0, 855 / 15, 255 / 15); // a lower line's size

// Painted into an image, as into a window's backing store.
QImage painted(QWidget &widget, QImage::Format format, qreal ratio)
{
    QImage image(widget.size() * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// The lines, a single one, and a label beside them showing what a panel's
// label showed: the text, on its own background, in the lines' font.
struct OneLine
{
    OneLine()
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

    LowerLines lines{{kLine}};
    QLabel label;
};

// Whether an image has dark pixels: some text is drawn.
bool inked(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 96)
                return true;
        }
    }
    return false;
}

} // namespace

class LowerLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void linesLookAsALabelShowsThem_data();
    void linesLookAsALabelShowsThem();
    void aChangeOfBackgroundTakesItsOwnInks_data();
    void aChangeOfBackgroundTakesItsOwnInks();
    void aChangeOfFontOrColourDrawsAnew_data();
    void aChangeOfFontOrColourDrawsAnew();
    void aFontWithoutDigitsDrawsAsALabelDoes();
    void aFrameRepaintsOnlyWhatChanged();
    void screenReadersHearTheLinesText();
};

void LowerLinesTest::linesLookAsALabelShowsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("running") << "12.345" << QImage::Format_RGB32 << 1.0;
    QTest::newRow("every digit") << "67.890" << QImage::Format_RGB32 << 1.0;
    QTest::newRow("long") << "123456.789" << QImage::Format_RGB32 << 1.0;
    QTest::newRow("with alpha") << "29.500" << QImage::Format_ARGB32_Premultiplied << 1.0;
    QTest::newRow("16-bit") << "4.321" << QImage::Format_RGB16 << 1.0;
    QTest::newRow("twice the pixels") << "34.567" << QImage::Format_RGB32 << 2.0;
    QTest::newRow("one and a half") << "8.901" << QImage::Format_RGB32 << 1.5;
    QTest::newRow("state word") << "計算中" << QImage::Format_RGB32 << 1.0;
    QTest::newRow("empty") << "" << QImage::Format_RGB32 << 1.0;
}

void LowerLinesTest::linesLookAsALabelShowsThem()
{
    QFETCH(QString, text);
    QFETCH(QImage::Format, format);
    QFETCH(qreal, ratio);
    OneLine one;
    // The line's last text must leave nothing behind.
    one.lineShowing(QStringLiteral("888888.888"), format, ratio);
    QCOMPARE(one.lineShowing(text, format, ratio), one.labelShowing(text, kRunning, format, ratio));
    QCOMPARE(one.lines.grab().toImage(), one.label.grab().toImage());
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

void LowerLinesTest::aFontWithoutDigitsDrawsAsALabelDoes()
{
    const QString family = QStringLiteral("Zunpoko No Digits");
    QVERIFY(QFontDatabase::addApplicationFontFromData(fontWithoutDigits(family)) >= 0);
    QFont font(family);
    QVERIFY(QFontInfo(font).family() == family);
    OneLine one;
    one.lines.setFont(font);
    const QString time = QStringLiteral("12.345");
    const QImage label = one.labelShowing(time, kRunning, QImage::Format_RGB32, 1);
    QVERIFY2(inked(label), "the label draws the digits from another font");
    QCOMPARE(one.lineShowing(time, QImage::Format_RGB32, 1), label);
}

void LowerLinesTest::aFrameRepaintsOnlyWhatChanged()
{
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *lines = window.findChild<LowerLines *>(QStringLiteral("LowerLines"));
    QVERIFY(lines);
    struct Painted : QObject
    {
        QRegion region;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } paints;
    lines->installEventFilter(&paints);

    const int player = 17;
    window.controls().setPanelColour(player, PanelColour::Running);
    const QWidget *line = window.findChild<QWidget *>(QStringLiteral("Label2(%1)").arg(player));
    const QRect place(line->mapTo(&window, QPoint()), line->size());
    auto *store = window.backingStore();
    QCOMPARE(store->paintDevice()->devType(), int(QInternal::Image));
    const auto &shown = *static_cast<const QImage *>(store->paintDevice());
    const qreal ratio = shown.devicePixelRatio();
    OneLine reference;
    reference.lines.setFont(lines->font());

    const QStringList frames
        = {QStringLiteral("0.019"),  QStringLiteral("0.038"),  QStringLiteral("0.057"),  QStringLiteral("0.999"),
           QStringLiteral("1.018"),  QStringLiteral("9.998"),  QStringLiteral("10.017"), QStringLiteral("10.036"),
           QStringLiteral("99.995"), QStringLiteral("100.014")};
    QString before;
    for (const QString &text : frames) {
        paints.region = QRegion();
        window.controls().setLowerLine(player, text.toStdString());
        QTRY_VERIFY(!paints.region.isEmpty());
        // No more than the characters that changed, within the line.
        const QRect repainted = paints.region.boundingRect().translated(lines->pos());
        QVERIFY2(place.contains(repainted), qPrintable(text));
        if (before.size() == text.size() && before.left(2) == text.left(2))
            QVERIFY2(repainted.width() < place.width() / 2, qPrintable(text));
        // What the window shows: exactly what a label shows of the text.
        const QImage inWindow = shown.copy(QRect(place.topLeft() * ratio, place.size() * ratio));
        QImage label = reference.labelShowing(text, kRunning, shown.format(), ratio);
        label.setDevicePixelRatio(1);
        QCOMPARE(inWindow, label);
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
    clock.advanceMs(28'766);
    // ...and at its stop, at once: the difference from the target.
    press();
    QCOMPARE(nameOf(5), QStringLiteral("0.000"));
}

QTEST_MAIN(LowerLinesTest)
#include "lower_lines_test.moc"
