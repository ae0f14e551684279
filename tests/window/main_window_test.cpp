#include "fake_key_clock.h"
#include "game_state.h"
#include "key_codes.h"
#include "controls.h"
#include "main_window.h"
#include "panel_line.h"
#include "shown_background.h"
#include "target_edit.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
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

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr int kTwipsPerPixel = 15;

QRect twips(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

const QColor kRunning(192, 255, 255);
const QColor kFinished(255, 224, 192);

// The key at a US keyboard's letter in each platform's own naming, written
// out from the keyboard's rows as the platforms document them.
std::uint32_t xkbCodeAt(char usLetter)
{
    const std::pair<const char *, std::uint32_t> rows[] = {{"QWERTYUIOP", 24}, {"ASDFGHJKL", 38}, {"ZXCVBNM", 52}};
    for (const auto &[letters, first] : rows) {
        if (const char *found = std::strchr(letters, usLetter))
            return first + static_cast<std::uint32_t>(found - letters);
    }
    return 0;
}

std::uint32_t macCodeAt(char usLetter)
{
    static const std::map<char, std::uint32_t> kCodes = {
        {'A', 0x00}, {'S', 0x01}, {'D', 0x02}, {'F', 0x03}, {'H', 0x04}, {'G', 0x05}, {'Z', 0x06},
        {'X', 0x07}, {'C', 0x08}, {'V', 0x09}, {'B', 0x0B}, {'Q', 0x0C}, {'W', 0x0D}, {'E', 0x0E},
        {'R', 0x0F}, {'Y', 0x10}, {'T', 0x11}, {'O', 0x1F}, {'U', 0x20}, {'I', 0x22}, {'P', 0x23},
        {'L', 0x25}, {'J', 0x26}, {'K', 0x28}, {'N', 0x2D}, {'M', 0x2E}};
    const auto found = kCodes.find(usLetter);
    return found == kCodes.end() ? 0xFFFF : found->second;
}

// The native codes this platform's key event carries for the key at a US letter.
struct NativeKey
{
    quint32 scanCode = 0;
    quint32 virtualKey = 0;
};

NativeKey nativeKeyAt(char usLetter)
{
#if defined(Q_OS_WIN)
    return {0, static_cast<quint32>(usLetter)};
#elif defined(Q_OS_MACOS)
    return {0, macCodeAt(usLetter)};
#else
    return {xkbCodeAt(usLetter), 0};
#endif
}

} // namespace

Q_DECLARE_METATYPE(KeyNaming)
Q_DECLARE_METATYPE(PanelColour)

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
    void usLetterPositions_data();
    void usLetterPositions();
    void letterKeysReachTheGame_data();
    void letterKeysReachTheGame();
    void lettersDoNothingElsewhere();
    void spaceAndEnterPrepareANewRound_data();
    void spaceAndEnterPrepareANewRound();
    void otherKeysLeaveTheFocusOnPrepare_data();
    void otherKeysLeaveTheFocusOnPrepare();
    void fontsFollowTheDesign_data();
    void fontsFollowTheDesign();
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
    void boxMovesTheSlider_data();
    void boxMovesTheSlider();
    void screenReadersCanNameTheControls();
    void screenReadersHearTheCountdownAndTheResults();
    void enterClicksTheFocusedResultsButton_data();
    void enterClicksTheFocusedResultsButton();
    void targetBoxHasNoLengthLimit();
    void panelsAreOneFlatColour_data();
    void panelsAreOneFlatColour();
    void bannerTextIsNotClipped();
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
    static void pressKey(QWidget *target, int key, const QString &text, NativeKey native = {},
                         bool autoRepeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, native.scanCode, native.virtualKey, 0, text, autoRepeat);
        QApplication::sendEvent(target, &press);
        if (!autoRepeat) {
            QKeyEvent release(QEvent::KeyRelease, key, modifiers, native.scanCode, native.virtualKey, 0, text);
            QApplication::sendEvent(target, &release);
        }
    }

    FakeKeyClock m_clock;
    std::unique_ptr<MainWindow> m_window;
};

void MainWindowTest::init()
{
    m_clock = FakeKeyClock();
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
    QTest::newRow("full screen") << 3;
}

void MainWindowTest::windowKeepsItsSize()
{
    QFETCH(int, attempt);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("ズンポコ"));
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!m_window->windowIcon().isNull());

    switch (attempt) {
    case 0: {
        // As the platform reports a resize by another program (with no window
        // manager to refuse it): past the fixed size, which clamps a QWidget::resize.
        QSignalSpy widths(m_window->windowHandle(), &QWindow::widthChanged);
        m_window->windowHandle()->resize(1200, 700);
        QTRY_COMPARE(widths.count(), 2); // out and back
        break;
    }
    case 1:
        m_window->showMaximized();
        break;
    case 2:
        m_window->showMinimized();
        m_window->showNormal();
        break;
    case 3:
        m_window->showFullScreen();
        break;
    }
    QTRY_COMPARE(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowStates());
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

void MainWindowTest::usLetterPositions_data()
{
    QTest::addColumn<KeyNaming>("naming");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("letter");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QByteArray name(1, letter);
        QTest::newRow("Windows " + name) << KeyNaming::WindowsVirtualKey << quint32(letter) << int(letter);
        QTest::newRow("macOS " + name) << KeyNaming::MacVirtualKey << macCodeAt(letter) << int(letter);
        QTest::newRow("XKB " + name) << KeyNaming::XkbKeyCode << xkbCodeAt(letter) << int(letter);
    }
    QTest::newRow("Windows digit 0") << KeyNaming::WindowsVirtualKey << quint32('0') << 0;
    QTest::newRow("Windows numpad 1") << KeyNaming::WindowsVirtualKey << quint32(0x61) << 0;
    QTest::newRow("macOS key 10, beside Z") << KeyNaming::MacVirtualKey << quint32(10) << 0;
    QTest::newRow("macOS return") << KeyNaming::MacVirtualKey << quint32(0x24) << 0;
    QTest::newRow("XKB digit 1") << KeyNaming::XkbKeyCode << quint32(10) << 0;
    QTest::newRow("XKB left bracket") << KeyNaming::XkbKeyCode << quint32(34) << 0;
    QTest::newRow("XKB semicolon") << KeyNaming::XkbKeyCode << quint32(47) << 0;
    QTest::newRow("XKB comma") << KeyNaming::XkbKeyCode << quint32(59) << 0;
}

void MainWindowTest::usLetterPositions()
{
    QFETCH(KeyNaming, naming);
    QFETCH(quint32, code);
    QFETCH(int, letter);
    QCOMPARE(usLetterAt(naming, code), letter);
}

void MainWindowTest::letterKeysReachTheGame_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<char>("position"); // the letter a US keyboard has at the key
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<char>("player");   // 0: nobody's key

    const Qt::KeyboardModifiers none;
    QTest::newRow("lower case") << int(Qt::Key_B) << "b" << 'B' << none << 'B';
    QTest::newRow("shifted") << int(Qt::Key_B) << "B" << 'B' << Qt::KeyboardModifiers(Qt::ShiftModifier) << 'B';
    QTest::newRow("Cyrillic layout") << 0x0418 << "и" << 'B' << none << 'B';
    QTest::newRow("Greek layout") << 0x0392 << "β" << 'B' << none << 'B';
    QTest::newRow("kana layout") << 0x3053 << "こ" << 'B' << none << 'B';
    QTest::newRow("German Z, where US has Y") << int(Qt::Key_Z) << "z" << 'Y' << none << 'Z';
    QTest::newRow("French A, where US has Q") << int(Qt::Key_A) << "a" << 'Q' << none << 'A';
    QTest::newRow("French Q, where US has A") << int(Qt::Key_Q) << "q" << 'A' << none << 'Q';
    QTest::newRow("French comma, where US has M") << int(Qt::Key_Comma) << "," << 'M' << none << 'M';
    QTest::newRow("digit") << int(Qt::Key_2) << "2" << '2' << none << '\0';
    QTest::newRow("function key") << int(Qt::Key_F2) << "" << '\0' << none << '\0';
}

void MainWindowTest::letterKeysReachTheGame()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(char, position);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(char, player);

    clickPrepare();
    pressKey(prepare(), key, text, nativeKeyAt(position), false, modifiers);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        QCOMPARE(upper(letter)->text(), letter == player ? QStringLiteral("計算中") : QStringLiteral("準備完了"));
    QCOMPARE(prepare()->text(), QStringLiteral("準備完了"));

    // A held key's first automatic repeat stops the clock it started.
    if (player) {
        m_clock.advanceMs(40);
        pressKey(prepare(), key, text, nativeKeyAt(position), true, modifiers);
        QCOMPARE(upper(player)->text(), QStringLiteral("0.040"));
        QCOMPARE(lower(player)->text(), QStringLiteral("29.960"));
    }
}

void MainWindowTest::lettersDoNothingElsewhere()
{
    clickPrepare();
    QWidget *check = child("Check3");
    check->setFocus();
    pressKey(check, Qt::Key_B, "b", nativeKeyAt('B'));
    QTest::keyClick(m_window.get(), Qt::Key_B);
    QCOMPARE(upper('B')->text(), QStringLiteral("準備完了"));
}

void MainWindowTest::spaceAndEnterPrepareANewRound_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("repeats"); // automatic repeats while the key is held
    for (const int repeats : {0, 5}) {
        const QByteArray held = repeats ? ", held" : "";
        QTest::newRow("space" + held) << int(Qt::Key_Space) << Qt::KeyboardModifiers() << repeats;
        QTest::newRow("enter" + held) << int(Qt::Key_Return) << Qt::KeyboardModifiers() << repeats;
        QTest::newRow("keypad enter" + held) << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                             << repeats;
    }
}

void MainWindowTest::spaceAndEnterPrepareANewRound()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, repeats);
    QSignalSpy clicks(prepare(), &QPushButton::clicked);
    clickPrepare();
    pressKey(prepare(), Qt::Key_C, "c");
    QCOMPARE(upper('C')->text(), QStringLiteral("計算中"));

    QTest::keyPress(prepare(), Qt::Key(key), modifiers);
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(prepare(), &repeat);
    }
    QTest::keyRelease(prepare(), Qt::Key(key), modifiers);

    QCOMPARE(clicks.count(), 2);
    QCOMPARE(upper('C')->text(), QStringLiteral("準備完了"));
}

void MainWindowTest::otherKeysLeaveTheFocusOnPrepare_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("left") << int(Qt::Key_Left);
    QTest::newRow("right") << int(Qt::Key_Right);
    QTest::newRow("up") << int(Qt::Key_Up);
    QTest::newRow("down") << int(Qt::Key_Down);
    QTest::newRow("home") << int(Qt::Key_Home);
    QTest::newRow("page down") << int(Qt::Key_PageDown);
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

void MainWindowTest::otherKeysLeaveTheFocusOnPrepare()
{
    QFETCH(int, key);
    clickPrepare();
    pressKey(prepare(), Qt::Key_C, "c");
    QTest::keyClick(prepare(), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), prepare());
    QCOMPARE(prepare()->text(), QStringLiteral("準備完了"));
    QCOMPARE(upper('C')->text(), QStringLiteral("計算中"));
}

void MainWindowTest::fontsFollowTheDesign_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("pointSize"); // 0: the system's default
    QTest::addColumn<bool>("bold");
    QTest::newRow("first place") << "Text2" << 20.25 << false;
    QTest::newRow("banner") << "Label9" << 36.0 << true;
    QTest::newRow("second place") << "Text3" << 0.0 << false;
    QTest::newRow("panel line") << "Label1(1)" << 0.0 << false;
}

void MainWindowTest::fontsFollowTheDesign()
{
    QFETCH(QString, name);
    QFETCH(qreal, pointSize);
    QFETCH(bool, bold);
    const QFont font = child(name)->font();
    if (pointSize > 0) {
        QCOMPARE(font.pointSizeF(), pointSize);
        QCOMPARE(font.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    } else {
        QCOMPARE(font.pointSizeF(), QApplication::font().pointSizeF());
    }
    QCOMPARE(font.bold(), bold);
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
        for (QWidget *part : parts)
            QCOMPARE(shownBackground(*part), colour);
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
    QTest::addColumn<QString>("kept");
    QTest::newRow("digit") << "7" << "7";
    QTest::newRow("letter") << "a" << "";
    QTest::newRow("space") << " " << "";
    QTest::newRow("minus") << "-" << "";
    QTest::newRow("point") << "." << "";
    QTest::newRow("colon after the digits") << ":" << "";
    QTest::newRow("full-width digit") << "５" << "５";
    QTest::newRow("hiragana") << "あ" << "あ";
    QTest::newRow("kanji") << "秒" << "秒";
    QTest::newRow("half-width katakana") << "ｱ" << "";
    QTest::newRow("Latin-1 letter") << "é" << "";
    QTest::newRow("Hangul, not in the code page") << "한" << "";
    QTest::newRow("emoji") << "😀" << "";
    // Code page 932 is not plain Shift_JIS: it has NEC's and IBM's extensions
    // and maps some codes to other characters.
    QTest::newRow("full-width tilde U+FF5E, 932 only") << "～" << "～";
    QTest::newRow("wave dash U+301C, Shift_JIS only") << "〜" << "";
    QTest::newRow("parallel U+2225, 932 only") << "∥" << "∥";
    QTest::newRow("double vertical line U+2016, Shift_JIS only") << "‖" << "";
    QTest::newRow("circled one, NEC extension") << "①" << "①";
    QTest::newRow("full-width not sign U+FFE2, 932") << "￢" << "￢";
    QTest::newRow("not sign U+00AC, Shift_JIS only") << "¬" << "";
    QTest::newRow("minus sign U+2212, Shift_JIS only") << "−" << "";
    QTest::newRow("partly refused") << "5a６" << "5６";
}

void MainWindowTest::targetFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    auto *box = static_cast<TargetEdit *>(targetBox());
    QSignalSpy beeps(m_window.get(), &MainWindow::beeped);
    const int expectedBeeps = kept == typed ? 0 : 2;

    box->setFocus();
    box->setText("12");
    pressKey(box, 0, typed);
    QCOMPARE(box->text(), "12" + kept);

    box->setText("12");
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(box, &commit);
    QCOMPARE(box->text(), "12" + kept);

    QCOMPARE(beeps.count(), expectedBeeps);

    // Control characters edit as usual; X11's Delete key types DEL (127), also no typing.
    box->setText("12");
    pressKey(box, Qt::Key_Backspace, "\b");
    QCOMPARE(box->text(), QStringLiteral("1"));
    box->setCursorPosition(0);
    pressKey(box, Qt::Key_Delete, QStringLiteral("\x7f"));
    QCOMPARE(box->text(), QString());
    QCOMPARE(beeps.count(), expectedBeeps);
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
    QCOMPARE(targetBox()->text(), QStringLiteral("26"));
    slider->setValue(45);
    QCOMPARE(targetBox()->text(), QStringLiteral("45"));

}

void MainWindowTest::boxMovesTheSlider_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("slider"); // where the slider ends, from 45
    QTest::newRow("in range") << "7" << 7;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("lowest") << "1" << 1;
    QTest::newRow("highest") << "180" << 180;
    QTest::newRow("above the range") << "181" << 18;
    QTest::newRow("far above") << "500" << 50;
    QTest::newRow("zero") << "0" << 45;
    QTest::newRow("full-width") << "１２０" << 120;
}

void MainWindowTest::boxMovesTheSlider()
{
    QFETCH(QString, typed);
    QFETCH(int, slider);
    auto *control = child<QSlider>("Slider1");
    control->setValue(45);
    targetBox()->setFocus();
    targetBox()->clear();
    for (const QChar c : typed) {
        QInputMethodEvent commit;
        commit.setCommitString(c);
        QApplication::sendEvent(targetBox(), &commit);
    }
    QCOMPARE(control->value(), slider);
    QCOMPARE(targetBox()->text(), typed); // the box keeps what was typed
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
    QCOMPARE(QAccessible::queryAccessibleInterface(m_window.get())->role(), QAccessible::Window);
    QCOMPARE(nameOf(m_window.get()), QStringLiteral("ズンポコ"));
    QCOMPARE(nameOf(lower('H')), QString()); // empty, not its panel's letter
    QCOMPARE(QAccessible::queryAccessibleInterface(lower('H'))->role(), QAccessible::StaticText);
    clickPrepare();
    QCOMPARE(nameOf(upper('H')), QStringLiteral("準備完了"));

    pressKey(prepare(), Qt::Key_B, "b");
    m_clock.advanceMs(29'000);
    pressKey(prepare(), Qt::Key_B, "b");
    QTest::mouseClick(child("Command2"), Qt::LeftButton);
    const QStringList places = {"1位", "2位", "3位", "4位以下"};
    for (int i = 0; i < places.size(); ++i) {
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(child(QStringLiteral("Text%1").arg(i + 2)));
        QCOMPARE(box->text(QAccessible::Name), places[i]);
        QCOMPARE(box->text(QAccessible::Value), i == 0 ? QStringLiteral("B") : QString());
    }
}

void MainWindowTest::screenReadersHearTheCountdownAndTheResults()
{
    QSignalSpy announced(m_window.get(), &MainWindow::announced);
    QTest::mouseClick(child("Check5"), Qt::LeftButton);
    clickPrepare();
    clickPrepare();
    QCOMPARE(announced.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 1500);
    QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("４秒前"));

    clickPrepare(); // re-armed: the banner clears, and nothing is said
    clickPrepare();
    QTest::mouseClick(child("Check5"), Qt::LeftButton);
    clickPrepare();
    for (const char letter : {'D', 'B', 'A', 'C'}) {
        pressKey(prepare(), Qt::Key_A + (letter - 'A'), QString(QChar(letter)).toLower());
        m_clock.advanceMs(29'000 + (letter - 'A') * 100);
        pressKey(prepare(), Qt::Key_A + (letter - 'A'), QString(QChar(letter)).toLower());
    }
    announced.clear();
    QTest::mouseClick(child("Command2"), Qt::LeftButton);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("1位 D、2位 C、3位 B、4位以下 A"));
}

void MainWindowTest::enterClicksTheFocusedResultsButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
}

void MainWindowTest::enterClicksTheFocusedResultsButton()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    clickPrepare();
    pressKey(prepare(), Qt::Key_B, "b");
    m_clock.advanceMs(29'000);
    pressKey(prepare(), Qt::Key_B, "b");
    auto *results = child<QPushButton>("Command2");
    results->setFocus();
    QSignalSpy clicks(results, &QPushButton::clicked);

    QTest::keyPress(results, Qt::Key(key), modifiers);
    QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true); // held: still one click
    QApplication::sendEvent(results, &repeat);
    QTest::keyRelease(results, Qt::Key(key), modifiers);

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(child<QLineEdit>("Text2")->text(), QStringLiteral("B"));
}

void MainWindowTest::targetBoxHasNoLengthLimit()
{
    QSignalSpy beeps(m_window.get(), &MainWindow::beeped);
    const QString digits(40'000, u'1');
    targetBox()->setFocus();
    targetBox()->setText(digits);
    targetBox()->end(false);
    QTest::keyClick(targetBox(), Qt::Key_2, Qt::NoModifier);
    QCOMPARE(targetBox()->text(), digits + u'2');
    QCOMPARE(beeps.count(), 0);
}

void MainWindowTest::panelsAreOneFlatColour_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<PanelColour>("colour");
    for (const char *style : {"Fusion", "Windows"}) {
        const QByteArray name(style);
        QTest::newRow(name + ", neutral") << QString(style) << PanelColour::Neutral;
        QTest::newRow(name + ", running") << QString(style) << PanelColour::Running;
        QTest::newRow(name + ", finished") << QString(style) << PanelColour::Finished;
    }
}

void MainWindowTest::panelsAreOneFlatColour()
{
    QFETCH(QString, style);
    QFETCH(PanelColour, colour);
    const QString previous = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(style));
    const auto restore = qScopeGuard([previous] { QApplication::setStyle(QStyleFactory::create(previous)); });
    MainWindow window(m_clock);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const int player = 13;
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
    for (int y = linesTop; y < image.height() - 4; ++y) {
        for (int x = 3; x < image.width() - 4; ++x) {
            if (image.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, not %4").arg(x).arg(y).arg(image.pixelColor(x, y).name(), expected.name())));
        }
    }

    // The letter, drawn by the frame alone, lies wholly above the upper line.
    QImage letter(frame->size(), QImage::Format_RGB32);
    frame->render(&letter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    int inkBottom = -1;
    for (int y = 0; y < letter.height(); ++y) {
        for (int x = 0; x < 24; ++x) {
            if (qGray(letter.pixel(x, y)) < 96)
                inkBottom = y;
        }
    }
    QVERIFY2(inkBottom >= 0, "the letter is drawn");
    QVERIFY2(inkBottom < linesTop, qPrintable(QStringLiteral("ink down to row %1").arg(inkBottom)));
}

void MainWindowTest::bannerTextIsNotClipped()
{
    auto *banner = child<QLabel>("Label9");
    const QRect design = twips(7800, 3360, 3855, 735);
    QVERIFY(banner->geometry().contains(design));
    QVERIFY(qAbs(banner->geometry().center().y() - design.center().y()) <= 1);

    // How many rows of a label's picture the text inks.
    auto inkedRows = [](QLabel &label) {
        const QImage image = label.grab().toImage();
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 96;
            rows += ink;
        }
        return rows;
    };
    for (const QString &text : {QStringLiteral("実行中"), QStringLiteral("４秒前")}) {
        m_window->controls().setBanner(text.toStdString());
        QLabel roomy(text); // the same text with room to spare
        roomy.setFont(banner->font());
        roomy.setFixedSize(banner->width(), banner->height() * 3);
        QVERIFY(inkedRows(roomy) > 30);
        QCOMPARE(inkedRows(*banner), inkedRows(roomy));
    }
}

void MainWindowTest::runningTimesLookAsALabelShowsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("running") << "12.345" << kRunning << QImage::Format_RGB32 << 1.0;
    QTest::newRow("every digit") << "67.890" << kRunning << QImage::Format_RGB32 << 1.0;
    QTest::newRow("long") << "123456.789" << kRunning << QImage::Format_RGB32 << 1.0;
    QTest::newRow("finished") << "0.016" << kFinished << QImage::Format_RGB32 << 1.0;
    QTest::newRow("with alpha") << "29.500" << kRunning << QImage::Format_ARGB32_Premultiplied << 1.0;
    QTest::newRow("twice the pixels") << "34.567" << kRunning << QImage::Format_RGB32 << 2.0;
    QTest::newRow("one and a half") << "8.901" << kRunning << QImage::Format_RGB32 << 1.5;
    QTest::newRow("state word") << "計算中" << kRunning << QImage::Format_RGB32 << 1.0;
}

void MainWindowTest::runningTimesLookAsALabelShowsThem()
{
    QFETCH(QString, text);
    QFETCH(QColor, background);
    QFETCH(QImage::Format, format);
    QFETCH(qreal, ratio);
    PanelLine line(text);
    QLabel label(text);
    QList<QImage> drawn;
    for (QLabel *each : {static_cast<QLabel *>(&line), &label}) {
        each->setFixedSize(twips(0, 0, 855, 255).size());
        QPalette palette = each->palette();
        palette.setColor(QPalette::Window, background);
        each->setPalette(palette);
        each->setAutoFillBackground(true);
        // Painted into an image, as into a window's backing store.
        QImage image(each->size() * ratio, format);
        image.setDevicePixelRatio(ratio);
        // The line's last text must leave nothing behind.
        each->setText(QStringLiteral("888888.888"));
        image.fill(Qt::magenta);
        each->render(&image);
        each->setText(text);
        image.fill(Qt::magenta);
        each->render(&image);
        drawn << image;
    }
    // Drawn from glyphs, the line must look exactly as the label draws it.
    QCOMPARE(drawn[0], drawn[1]);
    QCOMPARE(line.grab().toImage(), label.grab().toImage());
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
