/*
 * Drives the window's slider by keys and clicks, checking its value against the text box, then
 * compares its painted pixels at two values under each installed Qt style. Qt Test runs init() and
 * cleanup() around every data row, so each row gets a fresh party and window. The widgets are
 * looked up again at each call because the window they belong to is replaced between rows, and
 * once within the style test.
 */
#include "fake_key_clock.h"
#include "main_window.h"
#include "party.h"
#include "party_fixture.h"
#include "target_slider.h"
#include "window_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

class TargetSliderTest : public QObject, public PartyFixture<>
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysMoveItAsTheTrackBarDoes_data();
    void keysMoveItAsTheTrackBarDoes();
    void aClickWritesItsValueIntoTheBox_data();
    void aClickWritesItsValueIntoTheBox();
    void theGrooveShowsNoRange_data();
    void theGrooveShowsNoRange();

private:
    TargetSlider *slider() const { return child<TargetSlider>(*m_window, QStringLiteral("Slider1")); }
    QLineEdit *box() const { return child<QLineEdit>(*m_window, QStringLiteral("Text1")); }
    // Asks the style for the handle's rectangle, in the slider's own coordinates, from an option
    // filled by hand, as QSlider's initStyleOption() is protected. It reflects the value at the
    // moment of the call, so it must be read again after setValue().
    QRect thumb() const
    {
        QStyleOptionSlider option;
        option.initFrom(slider());
        option.orientation = Qt::Horizontal;
        option.minimum = slider()->minimum();
        option.maximum = slider()->maximum();
        option.sliderPosition = option.sliderValue = slider()->value();
        option.tickPosition = slider()->tickPosition();
        option.tickInterval = slider()->tickInterval();
        return slider()->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider());
    }
};

void TargetSliderTest::init()
{
    // Returns once the window is active; the tests' setFocus() calls need that for keyboard focus.
    startParty();
}

void TargetSliderTest::cleanup()
{
    endParty();
}

void TargetSliderTest::keysMoveItAsTheTrackBarDoes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("shown"); // in the box afterwards

    QTest::newRow("left") << int(Qt::Key_Left) << 30 << "29";
    QTest::newRow("right") << int(Qt::Key_Right) << 30 << "31";
    // A plain QSlider raises its value on Up and Page Up; these rows expect the reverse.
    QTest::newRow("up lowers") << int(Qt::Key_Up) << 30 << "29";
    QTest::newRow("down raises") << int(Qt::Key_Down) << 30 << "31";
    QTest::newRow("page up lowers by five") << int(Qt::Key_PageUp) << 30 << "25";
    QTest::newRow("page down raises by five") << int(Qt::Key_PageDown) << 30 << "35";
    // 3 - 5 would be -2, so the value is held at 1; likewise 178 + 5 = 183 is held at 180.
    QTest::newRow("page up stops at the minimum") << int(Qt::Key_PageUp) << 3 << "1";
    QTest::newRow("page down stops at the maximum") << int(Qt::Key_PageDown) << 178 << "180";
    QTest::newRow("home") << int(Qt::Key_Home) << 30 << "1";
    QTest::newRow("end") << int(Qt::Key_End) << 30 << "180";
}

void TargetSliderTest::keysMoveItAsTheTrackBarDoes()
{
    QFETCH(int, key);
    QFETCH(int, from);
    QFETCH(QString, shown);
    // No row starts at its expected result, so a key that did nothing would fail.
    slider()->setValue(from);
    slider()->setFocus();
    QTest::keyClick(slider(), Qt::Key(key));
    QCOMPARE(box()->text(), shown);
    QCOMPARE(slider()->value(), shown.toInt());
}

void TargetSliderTest::aClickWritesItsValueIntoTheBox_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("onTheThumb");
    QTest::addColumn<QString>("shown");
    QTest::newRow("on the thumb, not moved") << 45 << true << "45";
    QTest::newRow("below the thumb, where no page step moves it") << 90 << false << "90";
}

void TargetSliderTest::aClickWritesItsValueIntoTheBox()
{
    QFETCH(int, value);
    QFETCH(bool, onTheThumb);
    QFETCH(QString, shown);
    slider()->setValue(value);
    // The host types a target outside the slider's range; the slider stays.
    box()->setFocus();
    box()->selectAll();
    // The box now reads 0, so the final comparison passes only if the click itself writes the
    // slider's value back.
    QTest::keyClicks(box(), QStringLiteral("0"));
    QCOMPARE(slider()->value(), value);

    // The second point shares the thumb's centre column but lies on the widget's bottom row; the
    // check below confirms that it misses the thumb in the current style.
    const QPoint at = onTheThumb ? thumb().center() : QPoint(thumb().center().x(), slider()->height() - 1);
    QVERIFY(onTheThumb || !thumb().contains(at));
    QTest::mouseClick(slider(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(slider()->value(), value);
    QCOMPARE(box()->text(), shown);
}

void TargetSliderTest::theGrooveShowsNoRange_data()
{
    QTest::addColumn<QString>("style");
    for (const QString &style : QStyleFactory::keys())
        QTest::newRow(style.toUtf8().constData()) << style;
}

void TargetSliderTest::theGrooveShowsNoRange()
{
    QFETCH(QString, style);
    const StyleScope styled(style);
    // Qt Test's own init() built the window before the style was set, so it is torn down and built
    // again under this style.
    cleanup();
    init();

    // Everything outside the thumb looks alike at the minimum and far from it.
    slider()->setValue(slider()->minimum());
    const QImage atMinimum = slider()->grab().toImage();
    // Two pixels of margin keep the thumb's soft edges out of the comparison.
    const QRect thumbAtMinimum = thumb().adjusted(-2, -2, 2, 2);
    slider()->setValue(150);
    const QImage far = slider()->grab().toImage();
    const QRect thumbFar = thumb().adjusted(-2, -2, 2, 2);
    // The thumbs must lie apart, leaving groove between them where a filled range would show.
    QVERIFY(!thumbAtMinimum.intersects(thumbFar));
    // Without a visible change, the pixel comparison below would pass without proving anything.
    QVERIFY(atMinimum != far);
    const qreal ratio = far.devicePixelRatio();
    for (int y = 0; y < far.height(); ++y) {
        for (int x = 0; x < far.width(); ++x) {
            // The image is in device pixels, the thumb rectangles in logical ones: at a ratio of
            // 2, column 301 belongs to logical column 150.
            const QPoint point(qFloor(x / ratio), qFloor(y / ratio));
            if (thumbAtMinimum.contains(point) || thumbFar.contains(point))
                continue;
            if (far.pixel(x, y) != atMinimum.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) shows %3 at 150, %4 at the minimum")
                                     .arg(x)
                                     .arg(y)
                                     .arg(far.pixelColor(x, y).name(), atMinimum.pixelColor(x, y).name())));
        }
    }
}

QTEST_MAIN(TargetSliderTest)
#include "target_slider_test.moc"
