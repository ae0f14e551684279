#include "fake_clock.h"
#include "game_state.h"
#include "main_window.h"
#include "monotonic_clock.h"
#include "panel_line.h"
#include "target_edit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

constexpr int kTwipsPerPixel = 15;

QRect twips(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

const QColor kRunning(192, 255, 255);
const QColor kFinished(255, 224, 192);

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsStartWhereTheyBelong_data();
    void controlsStartWhereTheyBelong();
    void windowKeepsItsSize_data();
    void windowKeepsItsSize();
    void focusMovesInOrder_data();
    void focusMovesInOrder();
    void prepareCaptionFallsBackWhenFocusLeaves_data();
    void prepareCaptionFallsBackWhenFocusLeaves();
    void letterKeysReachTheGame_data();
    void letterKeysReachTheGame();
    void lettersDoNothingElsewhere();
    void spaceAndEnterPrepareANewRound_data();
    void spaceAndEnterPrepareANewRound();
    void optionLabelsToggleNothing_data();
    void optionLabelsToggleNothing();
    void panelColoursCoverFrameAndLines();
    void aRoundPlaysThroughTheWindow();
    void runningTimeRefreshesOnlyWhileAClockRuns();
    void countdownTicksEverySecond();
    void refusedTargetLeavesTheRoundAlone();
    void targetFilter_data();
    void targetFilter();
    void sliderAndBoxFollowEachOther();
    void screenReadersCanNameTheControls();
    void monotonicClockReadingsAreStartStamps();
    void runningTimesLookAsALabelShowsThem_data();
    void runningTimesLookAsALabelShowsThem();

private:
    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        T *found = m_window->findChild<T *>(name);
        if (!found)
            qFatal("no control named %s", qPrintable(name));
        return found;
    }
    QPushButton *prepare() const { return child<QPushButton>(QStringLiteral("Command1")); }
    QLabel *upper(char letter) const { return child<QLabel>(QStringLiteral("Label1(%1)").arg(letter - 'A' + 1)); }
    QLabel *lower(char letter) const { return child<QLabel>(QStringLiteral("Label2(%1)").arg(letter - 'A' + 1)); }
    QLineEdit *targetBox() const { return child<QLineEdit>(QStringLiteral("Text1")); }
    void clickPrepare() const { QTest::mouseClick(prepare(), Qt::LeftButton); }
    // A key press as a platform delivers it, native key code included.
    static void pressKey(QWidget *target, int key, const QString &text, quint32 scanCode = 0,
                         bool autoRepeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text, autoRepeat);
        QApplication::sendEvent(target, &press);
        if (!autoRepeat) {
            QKeyEvent release(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0, text);
            QApplication::sendEvent(target, &release);
        }
    }

    FakeClock m_clock;
    std::unique_ptr<MainWindow> m_window;
};

void MainWindowTest::init()
{
    m_clock = FakeClock();
    m_window = std::make_unique<MainWindow>(m_clock);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void MainWindowTest::cleanup()
{
    m_window.reset();
}

void MainWindowTest::controlsStartWhereTheyBelong_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");

    QTest::newRow("panel A") << "Frame1(1)" << twips(120, 1080, 1095, 975) << true << "A";
    QTest::newRow("panel E, wide") << "Frame1(5)" << twips(4920, 1080, 1215, 975) << true << "E";
    QTest::newRow("panel J") << "Frame1(10)" << twips(11160, 1080, 1095, 975) << true << "J";
    QTest::newRow("panel K") << "Frame1(11)" << twips(120, 2160, 1095, 975) << true << "K";
    QTest::newRow("panel P, wide") << "Frame1(16)" << twips(6240, 2160, 1215, 975) << true << "P";
    QTest::newRow("panel Z, wide") << "Frame1(26)" << twips(6240, 3240, 1215, 975) << true << "Z";
    QTest::newRow("upper line") << "Label1(3)" << twips(120, 240, 855, 255) << true << "準備";
    QTest::newRow("lower line") << "Label2(3)" << twips(120, 600, 855, 255) << true << "";
    QTest::newRow("first place") << "Text2" << twips(120, 120, 3135, 660) << false << "";
    QTest::newRow("second place") << "Text3" << twips(3360, 120, 975, 270) << false << "";
    QTest::newRow("third place") << "Text4" << twips(3360, 480, 975, 270) << false << "";
    QTest::newRow("fourth onward") << "Text5" << twips(4440, 480, 8055, 270) << false << "";
    QTest::newRow("hide results box") << "Check2" << twips(120, 840, 255, 255) << true << "";
    QTest::newRow("hide results label") << "Label3" << twips(480, 840, 1095, 255) << true << "結果非表示";
    QTest::newRow("running time box") << "Check4" << twips(1680, 840, 255, 255) << true << "";
    QTest::newRow("running time label") << "Label7" << twips(1920, 840, 855, 255) << true << "Time表示";
    QTest::newRow("colour box") << "Check3" << twips(2880, 840, 255, 255) << true << "";
    QTest::newRow("colour label") << "Label5" << twips(3120, 840, 975, 255) << true << "BackColor";
    QTest::newRow("simultaneous box") << "Check5" << twips(4200, 840, 255, 255) << true << "";
    QTest::newRow("simultaneous label") << "Label8" << twips(4440, 840, 855, 255) << true << "一斉同時";
    QTest::newRow("banner") << "Label9" << twips(7800, 3360, 3855, 735) << true << "";
    QTest::newRow("target label") << "Label4" << twips(840, 4440, 1335, 255) << true << "挑戦時間設定";
    QTest::newRow("slider") << "Slider1" << twips(360, 4800, 2415, 615) << true << "";
    QTest::newRow("target box") << "Text1" << twips(2880, 4920, 615, 375) << true << "30";
    QTest::newRow("unit") << "Label6" << twips(3600, 5040, 495, 255) << true << "秒";
    QTest::newRow("prepare") << "Command1" << twips(4920, 4680, 1695, 615) << true << "準備";
    QTest::newRow("results") << "Command2" << twips(7560, 4680, 1575, 615) << false << "結果";
}

void MainWindowTest::controlsStartWhereTheyBelong()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QFETCH(QString, text);

    QWidget *control = child(name);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), visible);
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else if (auto *box = qobject_cast<QLineEdit *>(control))
        QCOMPARE(box->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);
    else if (auto *frame = qobject_cast<QGroupBox *>(control))
        QCOMPARE(frame->title(), text);
}

void MainWindowTest::windowKeepsItsSize_data()
{
    QTest::addColumn<int>("attempt");
    QTest::newRow("resize") << 0;
    QTest::newRow("maximise") << 1;
    QTest::newRow("minimise and restore") << 2;
}

void MainWindowTest::windowKeepsItsSize()
{
    QFETCH(int, attempt);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("ズンポコ"));
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!m_window->windowIcon().isNull());

    switch (attempt) {
    case 0:
        m_window->resize(1200, 700);
        break;
    case 1:
        m_window->showMaximized();
        break;
    case 2:
        m_window->showMinimized();
        m_window->showNormal();
        break;
    }
    QCoreApplication::processEvents();
    QCOMPARE(m_window->size(), QSize(831, 369));
}

void MainWindowTest::focusMovesInOrder_data()
{
    QTest::addColumn<bool>("resultsShown");
    QTest::addColumn<QStringList>("order");
    // Hidden controls take no focus.
    QTest::newRow("at start") << false
                              << QStringList{"Slider1", "Text1", "Check2", "Check3", "Check4", "Check5", "Command1"};
    QTest::newRow("with results") << true
                                  << QStringList{"Slider1", "Text1", "Text2", "Command2", "Check2", "Text3", "Text4",
                                                 "Text5", "Check3", "Check4", "Check5", "Command1"};
}

void MainWindowTest::focusMovesInOrder()
{
    QFETCH(bool, resultsShown);
    QFETCH(QStringList, order);
    QCOMPARE(QApplication::focusWidget(), prepare());
    if (resultsShown) {
        clickPrepare();
        pressKey(prepare(), Qt::Key_A, "a");
        pressKey(prepare(), Qt::Key_A, "a");
        QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
        prepare()->setFocus();
    }
    for (const QString &name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
}

void MainWindowTest::prepareCaptionFallsBackWhenFocusLeaves_data()
{
    QTest::addColumn<int>("move");
    QTest::addColumn<QString>("caption");
    QTest::newRow("click an option") << 0 << "準備";
    QTest::newRow("tab away") << 1 << "準備";
    QTest::newRow("click results") << 2 << "準備";
    QTest::newRow("switch to another program") << 3 << "準備完了";
}

void MainWindowTest::prepareCaptionFallsBackWhenFocusLeaves()
{
    QFETCH(int, move);
    QFETCH(QString, caption);
    QWidget other;
    clickPrepare();
    pressKey(prepare(), Qt::Key_A, "a");
    pressKey(prepare(), Qt::Key_A, "a");
    QCOMPARE(prepare()->text(), QStringLiteral("準備完了"));

    switch (move) {
    case 0:
        QTest::mouseClick(child("Check2"), Qt::LeftButton);
        break;
    case 1:
        QTest::keyClick(prepare(), Qt::Key_Tab);
        break;
    case 2:
        QTest::mouseClick(child("Command2"), Qt::LeftButton);
        break;
    case 3:
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(QApplication::focusWidget(), prepare());
        break;
    }
    QCOMPARE(prepare()->text(), caption);

    // Moving the focus back with the keyboard prepares nothing.
    if (move == 1) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), prepare());
        QCOMPARE(prepare()->text(), QStringLiteral("準備"));
        QVERIFY(upper('A')->text() != QStringLiteral("準備完了"));
    }
}

void MainWindowTest::letterKeysReachTheGame_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("panelB");

    // XKB key code of the key in the place of a US keyboard's B.
    const quint32 b = 56;
    QTest::newRow("lower case") << int(Qt::Key_B) << "b" << b << Qt::KeyboardModifiers() << "計算中";
    QTest::newRow("shifted") << int(Qt::Key_B) << "B" << b << Qt::KeyboardModifiers(Qt::ShiftModifier) << "計算中";
    QTest::newRow("Cyrillic layout") << 0x0418 << "и" << b << Qt::KeyboardModifiers() << "計算中";
    QTest::newRow("Greek layout") << 0x0392 << "β" << b << Qt::KeyboardModifiers() << "計算中";
    QTest::newRow("kana layout") << 0x3053 << "こ" << b << Qt::KeyboardModifiers() << "計算中";
    QTest::newRow("digit") << int(Qt::Key_2) << "2" << quint32(11) << Qt::KeyboardModifiers() << "準備完了";
    QTest::newRow("function key") << int(Qt::Key_F2) << "" << quint32(68) << Qt::KeyboardModifiers() << "準備完了";
}

void MainWindowTest::letterKeysReachTheGame()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(quint32, scanCode);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, panelB);

    clickPrepare();
    pressKey(prepare(), key, text, scanCode, false, modifiers);
    QCOMPARE(upper('B')->text(), panelB);
    QCOMPARE(upper('A')->text(), QStringLiteral("準備完了"));
    QCOMPARE(prepare()->text(), QStringLiteral("準備完了"));

    // A held key's first automatic repeat stops the clock it started.
    if (panelB == QStringLiteral("計算中")) {
        m_clock.advanceMs(40);
        pressKey(prepare(), key, text, scanCode, true, modifiers);
        QCOMPARE(upper('B')->text(), QStringLiteral("0.040"));
        QCOMPARE(lower('B')->text(), QStringLiteral("29.960"));
    }
}

void MainWindowTest::lettersDoNothingElsewhere()
{
    clickPrepare();
    QWidget *check = child("Check3");
    check->setFocus();
    pressKey(check, Qt::Key_B, "b", 56);
    QTest::keyClick(m_window.get(), Qt::Key_B);
    QCOMPARE(upper('B')->text(), QStringLiteral("準備完了"));
}

void MainWindowTest::spaceAndEnterPrepareANewRound_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    QTest::newRow("enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void MainWindowTest::spaceAndEnterPrepareANewRound()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QSignalSpy clicks(prepare(), &QPushButton::clicked);
    clickPrepare();
    pressKey(prepare(), Qt::Key_C, "c");
    QCOMPARE(upper('C')->text(), QStringLiteral("計算中"));

    QTest::keyClick(prepare(), Qt::Key(key), modifiers);

    QCOMPARE(clicks.count(), 2);
    QCOMPARE(upper('C')->text(), QStringLiteral("準備完了"));
}

void MainWindowTest::optionLabelsToggleNothing_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");
    QTest::newRow("結果非表示") << "Label3" << "Check2";
    QTest::newRow("Time表示") << "Label7" << "Check4";
    QTest::newRow("BackColor") << "Label5" << "Check3";
    QTest::newRow("一斉同時") << "Label8" << "Check5";
}

void MainWindowTest::optionLabelsToggleNothing()
{
    QFETCH(QString, label);
    QFETCH(QString, box);
    auto *check = child<QCheckBox>(box);
    const bool before = check->isChecked();
    QTest::mouseClick(child(label), Qt::LeftButton);
    QCOMPARE(check->isChecked(), before);
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(check->isChecked(), !before);
}

void MainWindowTest::panelColoursCoverFrameAndLines()
{
    const QString n = QStringLiteral("(4)");
    const QList<QWidget *> parts = {child("Frame1" + n), child("Label1" + n), child("Label2" + n)};
    auto expectColour = [&parts](const QColor &colour) {
        for (QWidget *part : parts) {
            QVERIFY(part->autoFillBackground());
            QCOMPARE(part->palette().color(part->backgroundRole()), colour);
        }
    };
    clickPrepare();
    pressKey(prepare(), Qt::Key_D, "d");
    expectColour(kRunning);
    pressKey(prepare(), Qt::Key_D, "d");
    expectColour(kFinished);
    clickPrepare();
    expectColour(QApplication::palette().color(QPalette::Button));
}

void MainWindowTest::aRoundPlaysThroughTheWindow()
{
    clickPrepare();
    pressKey(prepare(), Qt::Key_B, "b");
    pressKey(prepare(), Qt::Key_D, "d");
    m_clock.advanceMs(29'500);
    pressKey(prepare(), Qt::Key_D, "d");
    m_clock.advanceMs(516);
    pressKey(prepare(), Qt::Key_B, "b");
    QCOMPARE(upper('B')->text(), QStringLiteral("30.016"));
    QCOMPARE(lower('B')->text(), QStringLiteral("0.016"));

    auto *results = child<QPushButton>("Command2");
    QVERIFY(results->isVisible());
    QTest::mouseClick(results, Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("Text2")->text(), QStringLiteral("B"));
    QCOMPARE(child<QLineEdit>("Text3")->text(), QStringLiteral("D"));
    QVERIFY(child("Text5")->isVisible());
    QCOMPARE(prepare()->text(), QStringLiteral("準備"));
}

void MainWindowTest::runningTimeRefreshesOnlyWhileAClockRuns()
{
    auto *timer = child<QTimer>("Timer1");
    QTest::mouseClick(child("Check4"), Qt::LeftButton);
    clickPrepare();
    QVERIFY(!timer->isActive());
    pressKey(prepare(), Qt::Key_E, "e");
    QVERIFY(timer->isActive());
    QVERIFY(timer->interval() <= 20);
    m_clock.advanceMs(1234);
    QTRY_COMPARE(lower('E')->text(), QStringLiteral("1.234"));

    pressKey(prepare(), Qt::Key_E, "e");
    QVERIFY2(!timer->isActive(), "nothing to refresh, so no wake-ups");

    // Still on for later rounds, whatever the option says by then.
    QTest::mouseClick(child("Check4"), Qt::LeftButton);
    clickPrepare();
    pressKey(prepare(), Qt::Key_F, "f");
    QVERIFY(timer->isActive());
}

void MainWindowTest::countdownTicksEverySecond()
{
    auto *timer = child<QTimer>("Timer2");
    QTest::mouseClick(child("Check5"), Qt::LeftButton);
    clickPrepare();
    QCOMPARE(prepare()->text(), QStringLiteral("スタート"));
    QVERIFY(!timer->isActive());
    clickPrepare();
    QCOMPARE(prepare()->text(), QStringLiteral("初めからボタン"));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("Label9")->text(), QStringLiteral("４秒前"), 1500);
}

void MainWindowTest::refusedTargetLeavesTheRoundAlone()
{
    clickPrepare();
    pressKey(prepare(), Qt::Key_G, "g");
    targetBox()->setText(QStringLiteral("1.5")); // as pasted: no filter on the way
    clickPrepare();
    QCOMPARE(upper('G')->text(), QStringLiteral("計算中"));
    QCOMPARE(prepare()->text(), QStringLiteral("準備完了"));
    QCOMPARE(targetBox()->text(), QStringLiteral("1.5"));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("挑戦時間には整数の秒数を入力してください"));
    QVERIFY(m_window->game().anyClockRunning());
}

void MainWindowTest::targetFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("digit") << "7" << true;
    QTest::newRow("letter") << "a" << false;
    QTest::newRow("space") << " " << false;
    QTest::newRow("minus") << "-" << false;
    QTest::newRow("point") << "." << false;
    QTest::newRow("colon after the digits") << ":" << false;
    QTest::newRow("full-width digit") << "５" << true;
    QTest::newRow("hiragana") << "あ" << true;
    QTest::newRow("kanji") << "秒" << true;
    QTest::newRow("half-width katakana") << "ｱ" << false;
    QTest::newRow("Latin-1 letter") << "é" << false;
    QTest::newRow("Hangul, not in the code page") << "한" << false;
    QTest::newRow("emoji") << "😀" << false;
}

void MainWindowTest::targetFilter()
{
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    auto *box = static_cast<TargetEdit *>(targetBox());
    QSignalSpy refusals(box, &TargetEdit::characterRefused);
    const QString expected = kept ? "12" + typed : "12";

    box->setFocus();
    box->setText("12");
    pressKey(box, 0, typed);
    QCOMPARE(box->text(), expected);

    box->setText("12");
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(box, &commit);
    QCOMPARE(box->text(), expected);

    QCOMPARE(refusals.count(), kept ? 0 : 2);

    // Control characters edit as usual; X11's Delete key types DEL (127), also no typing.
    pressKey(box, Qt::Key_Backspace, "\b");
    QCOMPARE(box->text(), kept ? QStringLiteral("12") : QStringLiteral("1"));
    box->setCursorPosition(0);
    pressKey(box, Qt::Key_Delete, QStringLiteral("\x7f"));
    QCOMPARE(box->text(), kept ? QStringLiteral("2") : QString());
    QCOMPARE(refusals.count(), kept ? 0 : 2);
}

void MainWindowTest::sliderAndBoxFollowEachOther()
{
    auto *slider = child<QSlider>("Slider1");
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 180);
    QCOMPARE(slider->value(), 30);
    QCOMPARE(slider->tickInterval(), 10);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);

    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(targetBox()->text(), QStringLiteral("31"));
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(targetBox()->text(), QStringLiteral("36"));
    slider->setValue(45);
    QCOMPARE(targetBox()->text(), QStringLiteral("45"));

    targetBox()->setFocus();
    targetBox()->clear();
    QTest::keyClicks(targetBox(), "007");
    QCOMPARE(slider->value(), 7);
    QCOMPARE(targetBox()->text(), QStringLiteral("007"));
    targetBox()->clear();
    QTest::keyClicks(targetBox(), "500");
    QCOMPARE(slider->value(), 50);
    QCOMPARE(targetBox()->text(), QStringLiteral("500"));
}

void MainWindowTest::screenReadersCanNameTheControls()
{
    auto nameOf = [](QWidget *widget) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    QCOMPARE(nameOf(child("Check2")), QStringLiteral("結果非表示"));
    QCOMPARE(nameOf(child("Check5")), QStringLiteral("一斉同時"));
    QCOMPARE(nameOf(child("Frame1(7)")), QStringLiteral("G"));
    QCOMPARE(nameOf(prepare()), QStringLiteral("準備"));
    QCOMPARE(nameOf(child("Slider1")), QStringLiteral("挑戦時間設定"));
    clickPrepare();
    QCOMPARE(nameOf(upper('H')), QStringLiteral("準備完了"));
}

void MainWindowTest::monotonicClockReadingsAreStartStamps()
{
    MonotonicClock clock;
    std::int64_t previous = clock.now();
    QVERIFY(previous >= 2);
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t reading = clock.now();
        QVERIFY(reading >= previous);
        previous = reading;
    }
}

void MainWindowTest::runningTimesLookAsALabelShowsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("background");
    QTest::newRow("running") << "12.345" << kRunning;
    QTest::newRow("finished") << "0.016" << kFinished;
    QTest::newRow("state word") << "計算中" << kRunning;
}

void MainWindowTest::runningTimesLookAsALabelShowsThem()
{
    QFETCH(QString, text);
    QFETCH(QColor, background);
    PanelLine line(text);
    QLabel label(text);
    for (QLabel *each : {static_cast<QLabel *>(&line), &label}) {
        each->setFixedSize(twips(0, 0, 855, 255).size());
        QPalette palette = each->palette();
        palette.setColor(QPalette::Window, background);
        each->setPalette(palette);
        each->setAutoFillBackground(true);
    }
    // Drawn from glyphs, the line must look exactly as the label draws it.
    QCOMPARE(line.grab().toImage(), label.grab().toImage());
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
