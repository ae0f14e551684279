/*
 * Drives the real main window with synthetic mouse, keyboard, input method and accessibility
 * events and checks what its widgets then show. Controls are looked up by object name, so those
 * names are part of what is tested. Time measured for players comes from the fixture's fake clock,
 * which moves only when a test advances it, so exact texts such as 30.016 can be expected; the
 * countdown runs on a real timer and is checked with time limits instead. A typical test clicks
 * Prepare, sends a letter to start that player's clock, advances the fake clock, sends the letter
 * again to stop it, then reads the panel or opens the results.
 */
#include "announcer.h"
#include "controls.h"
#include "fake_key_clock.h"
#include "game_state.h"
#include "main_window.h"
#include "party.h"
#include "party_fixture.h"
#include "us_keyboard.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <memory>
#include <tuple>
#include <vector>

// Ways a player or the host might try to change the window's size.
enum class SizeAttempt { Resize, Maximise, MinimiseAndRestore, FullScreen };
// Ways the keyboard focus can leave the Prepare button.
enum class FocusMove { ClickOption, TabAway, ClickResults, SwitchProgram };

// Lets the two enums travel through QVariant, which addColumn and QFETCH need for a column of
// these types.
Q_DECLARE_METATYPE(SizeAttempt)
Q_DECLARE_METATYPE(FocusMove)

class MainWindowTest : public QObject, public PartyFixture<>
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
    void otherKeysLeaveTheFocusOnPrepare_data();
    void otherKeysLeaveTheFocusOnPrepare();
    void fontsFollowTheDesign_data();
    void fontsFollowTheDesign();
    void optionLabelsToggleNothing_data();
    void optionLabelsToggleNothing();
    void aRoundPlaysThroughTheWindow();
    void runningTimeRefreshesOnlyWhileAClockRuns();
    void countdownTicksEverySecond();
    void refusedTargetLeavesTheRoundAlone();
    void sliderAndBoxFollowEachOther();
    void boxMovesTheSlider_data();
    void boxMovesTheSlider();
    void screenReadersCanNameTheControls();
    void screenReadersHearTheCountdownAndTheResults();
    void enterClicksTheFocusedResultsButton_data();
    void enterClicksTheFocusedResultsButton();
    void refusedCharactersBeep();
    void targetBoxHasNoLengthLimit();
    void bannerTextIsNotClipped();
    void lettersReachThePlayersWhileTheMenuIsOpen_data();
    void lettersReachThePlayersWhileTheMenuIsOpen();

private:
    // Looks a control up in the fixture's window. The leading :: in the body matters: without it
    // the name would find this member again, and not the free helper that takes the window.
    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return ::child<T>(*m_window, name);
    }
    QPushButton *prepare() const { return child<QPushButton>(QStringLiteral("Command1")); }
    // Panel labels are numbered from 1, so 'A' gives Label1(1), 'B' Label1(2) and 'Z' Label1(26).
    // This line shows the player's state, or the measured time once the clock has stopped.
    QLabel *upper(char letter) const { return child<QLabel>(QStringLiteral("Label1(%1)").arg(letter - 'A' + 1)); }
    // Numbered like the upper line. After a stop it holds the distance from the target time; while
    // a clock runs with the Check4 option on, it holds the running time.
    QLabel *lower(char letter) const { return child<QLabel>(QStringLiteral("Label2(%1)").arg(letter - 'A' + 1)); }
    QLineEdit *targetBox() const { return child<QLineEdit>(QStringLiteral("Text1")); }
    void clickPrepare() const { QTest::mouseClick(prepare(), Qt::LeftButton); }
};

void MainWindowTest::init()
{
    // QtTest calls init() before each test function and again for each data row, so a row starts
    // with a new party and inherits no focus, options or clock readings from the row before.
    startParty();
}

void MainWindowTest::cleanup()
{
    // Runs after each row too, also when a check in it failed, so the next startParty() does not
    // meet a party that is still set up.
    endParty();
}

// A sample of the panels and the controls around them. Panels stand ten to a row: 11 starts the
// second row at the same x as 1, and 16 and 26 are both sixth in their rows, so they share x 6240.
// Positions are relative to the parent, which is why a label inside a panel can start at 120 like
// the first panel itself. The result boxes and their button start hidden.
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

// Each kind of control keeps its caption in a different property, so the type decides which one is
// compared. The slider matches none of the branches; its empty text in the table is a filler and
// is not checked.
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
    QTest::addColumn<SizeAttempt>("attempt");
    QTest::newRow("resize") << SizeAttempt::Resize;
    QTest::newRow("maximise") << SizeAttempt::Maximise;
    QTest::newRow("minimise and restore") << SizeAttempt::MinimiseAndRestore;
    QTest::newRow("full screen") << SizeAttempt::FullScreen;
}

// Tries one way of changing the size, then expects the window to end neither maximised nor full
// screen and at its fixed 831 by 369 pixels. The window flags are checked first: no maximise
// button, but a minimise button.
void MainWindowTest::windowKeepsItsSize()
{
    QFETCH(SizeAttempt, attempt);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("ズンポコ"));
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!m_window->windowIcon().isNull());

    switch (attempt) {
    case SizeAttempt::Resize: {
        // As the platform reports a resize by another program (with no window
        // manager to refuse it): past the fixed size, which clamps a QWidget::resize.
        QSignalSpy widths(m_window->windowHandle(), &QWindow::widthChanged);
        // Goes through the window handle because a resize of the widget would be clamped to the
        // fixed size before anything happened, and the test would prove nothing. Two width changes
        // are expected, to 1200 and back to 831; waiting for both keeps the final size check from
        // passing before the resize has arrived.
        m_window->windowHandle()->resize(1200, 700);
        QTRY_COMPARE(widths.count(), 2); // out and back
        break;
    }
    case SizeAttempt::Maximise:
        m_window->showMaximized();
        break;
    case SizeAttempt::MinimiseAndRestore:
        m_window->showMinimized();
        m_window->showNormal();
        break;
    case SizeAttempt::FullScreen:
        m_window->showFullScreen();
        break;
    }
    // State changes may be reported by the platform later, hence the retrying compare. The mask
    // drops the other state bits, so only maximised and full screen count here.
    QTRY_COMPARE(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowStates());
    QCOMPARE(m_window->size(), QSize(831, 369));
}

// Each list is one complete round of the Tab key. It starts after Prepare, which has the focus
// first, and so ends with Prepare again.
void MainWindowTest::focusMovesInOrder_data()
{
    QTest::addColumn<bool>("resultsShown");
    QTest::addColumn<QStringList>("order");
    // Hidden controls take no focus.
    QTest::newRow("at start") << false << QStringList{QStringLiteral("Slider1"), QStringLiteral("Text1"),
                                                      QStringLiteral("Check2"),  QStringLiteral("Check3"),
                                                      QStringLiteral("Check4"),  QStringLiteral("Check5"),
                                                      QStringLiteral("Command1")};
    QTest::newRow("with results") << true << QStringList{QStringLiteral("Slider1"), QStringLiteral("Text1"),
                                                         QStringLiteral("Text2"),   QStringLiteral("Command2"),
                                                         QStringLiteral("Check2"),  QStringLiteral("Text3"),
                                                         QStringLiteral("Text4"),   QStringLiteral("Text5"),
                                                         QStringLiteral("Check3"),  QStringLiteral("Check4"),
                                                         QStringLiteral("Check5"),  QStringLiteral("Command1")};
}

// Presses Tab once per listed name and checks who has the focus after each press. A wrong stop in
// the middle fails at the first name that differs.
void MainWindowTest::focusMovesInOrder()
{
    QFETCH(bool, resultsShown);
    QFETCH(QStringList, order);
    QCOMPARE(QApplication::focusWidget(), prepare());
    if (resultsShown) {
        clickPrepare();
        // Two presses with the clock standing still start and stop A at the same instant. A run of
        // zero length is enough to bring up the results button, which the next click needs in
        // order to show the result boxes.
        pressKey(prepare(), Qt::Key_A, QStringLiteral("a"));
        pressKey(prepare(), Qt::Key_A, QStringLiteral("a"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
        prepare()->setFocus();
    }
    for (const QString &name : order) {
        // Sent to whichever control has the focus now, so each step goes on from where the last
        // one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
}

// Moves inside the window cost Prepare its ready caption; going to another program and coming back
// does not.
void MainWindowTest::prepareCaptionFallsBackWhenFocusLeaves_data()
{
    QTest::addColumn<FocusMove>("move");
    QTest::addColumn<QString>("caption");
    QTest::newRow("click an option") << FocusMove::ClickOption << "準備";
    QTest::newRow("tab away") << FocusMove::TabAway << "準備";
    QTest::newRow("click results") << FocusMove::ClickResults << "準備";
    QTest::newRow("switch to another program") << FocusMove::SwitchProgram << "準備完了";
}

// Plays A to its end first, so that the results button is there to be clicked, and then moves the
// focus in the way the row names.
void MainWindowTest::prepareCaptionFallsBackWhenFocusLeaves()
{
    QFETCH(FocusMove, move);
    QFETCH(QString, caption);
    // The window of the other program in the last case. It is declared before the switch so that
    // it still exists when the main window is activated again; in the other cases it is never
    // shown.
    QWidget other;
    clickPrepare();
    pressKey(prepare(), Qt::Key_A, QStringLiteral("a"));
    pressKey(prepare(), Qt::Key_A, QStringLiteral("a"));
    QCOMPARE(prepare()->text(), QStringLiteral("準備完了"));

    switch (move) {
    case FocusMove::ClickOption:
        QTest::mouseClick(child(QStringLiteral("Check2")), Qt::LeftButton);
        break;
    case FocusMove::TabAway:
        QTest::keyClick(prepare(), Qt::Key_Tab);
        break;
    case FocusMove::ClickResults:
        QTest::mouseClick(child(QStringLiteral("Command2")), Qt::LeftButton);
        break;
    case FocusMove::SwitchProgram:
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Both activations are waited for, since the window system grants them in its own time.
        // Prepare must then have the focus back without a click, or the caption check below would
        // test a different situation.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QCOMPARE(QApplication::focusWidget(), prepare());
        break;
    }
    QCOMPARE(prepare()->text(), caption);

    // Moving the focus back with the keyboard prepares nothing.
    if (move == FocusMove::TabAway) {
        // Shift+Tab from the control after Prepare leads straight back to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), prepare());
        QCOMPARE(prepare()->text(), QStringLiteral("準備"));
        // A new preparation would have reset A's finished time to the ready text, so its absence
        // shows that getting the focus did not act as a click.
        QVERIFY(upper('A')->text() != QStringLiteral("準備完了"));
    }
}

// The rows fix how a key finds its player. A Latin letter in the event wins over the position: the
// German Z sits where a US keyboard has Y and still belongs to Z. When the event carries no Latin
// letter, as with Cyrillic, Greek, kana or the French comma, the position decides, so a comma
// typed at the US M key plays M. Digits and function keys belong to nobody.
void MainWindowTest::letterKeysReachTheGame_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<char>("position"); // the letter a US keyboard has at the key
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<char>("player"); // 0: nobody's key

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

// After one press exactly the expected player may be running and all the others must still be
// ready. For a row with player 0 the comparison never matches, so all 26 panels have to be
// unchanged.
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
    // The key must not have counted as leaving Prepare or as pressing it.
    QCOMPARE(prepare()->text(), QStringLiteral("準備完了"));

    // A held key's first automatic repeat stops the clock it started.
    if (player) {
        // 40 ms after the start, against the default target of 30 seconds: 0.040 measured and
        // 29.960 short of the target. The event is flagged as an automatic repeat, so dropping
        // repeats for letters would break this.
        m_clock.advanceMs(40);
        pressKey(prepare(), key, text, nativeKeyAt(position), true, modifiers);
        QCOMPARE(upper(player)->text(), QStringLiteral("0.040"));
        QCOMPARE(lower(player)->text(), QStringLiteral("29.960"));
    }
}

// Letters count only while Prepare has the focus. B is sent once to a focused check box and once
// to the window itself, and must stay ready after both.
void MainWindowTest::lettersDoNothingElsewhere()
{
    clickPrepare();
    QWidget *check = child(QStringLiteral("Check3"));
    check->setFocus();
    pressKey(check, Qt::Key_B, QStringLiteral("b"), nativeKeyAt('B'));
    QTest::keyClick(m_window, Qt::Key_B);
    QCOMPARE(upper('B')->text(), QStringLiteral("準備完了"));
}

// Space and both Enter keys, each tapped and held. The keypad Enter has its own key code and
// carries the keypad modifier, so it needs its own rows.
void MainWindowTest::spaceAndEnterPrepareANewRound_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("repeats"); // automatic repeats while the key is held
    for (const int repeats : {0, 5}) {
        const QByteArray held = repeats ? ", held" : "";
        QTest::newRow(QByteArray("space" + held).constData())
            << int(Qt::Key_Space) << Qt::KeyboardModifiers() << repeats;
        QTest::newRow(QByteArray("enter" + held).constData())
            << int(Qt::Key_Return) << Qt::KeyboardModifiers() << repeats;
        QTest::newRow(QByteArray("keypad enter" + held).constData())
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << repeats;
    }
}

// Starts C so that there is a running clock for the new round to discard; its return to the ready
// text shows that the key really prepared a round.
void MainWindowTest::spaceAndEnterPrepareANewRound()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, repeats);
    QSignalSpy clicks(prepare(), &QPushButton::clicked);
    clickPrepare();
    pressKey(prepare(), Qt::Key_C, QStringLiteral("c"));
    QCOMPARE(upper('C')->text(), QStringLiteral("計算中"));

    QTest::keyPress(prepare(), Qt::Key(key), modifiers);
    for (int i = 0; i < repeats; ++i) {
        // Built by hand because QTest::keyPress does not mark its events as automatic repeats; the
        // last argument does.
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(prepare(), &repeat);
    }
    QTest::keyRelease(prepare(), Qt::Key(key), modifiers);

    // One click from the mouse at the start and one from the key, however long it was held. Letter
    // keys differ: for them a repeat does count.
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(upper('C')->text(), QStringLiteral("準備完了"));
}

// Keys that a button or dialog might use to move the focus or close something. Qt buttons pass the
// focus on for the arrow keys by default, which would cut the players off from their keys in the
// middle of a round.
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

// C is left running so that a key that prepared a new round, or stopped the clock, would show in
// its panel.
void MainWindowTest::otherKeysLeaveTheFocusOnPrepare()
{
    QFETCH(int, key);
    clickPrepare();
    pressKey(prepare(), Qt::Key_C, QStringLiteral("c"));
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

// Where the design names a size, size and family are both compared. A row with 0 is held to the
// application's font size, so it follows whatever the system uses. Asking for value(0) gives an
// empty string when no family is set, which fails the comparison and does not read past the list.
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
    QTest::newRow("結果非表示") << "Label3"
                                << "Check2";
    QTest::newRow("Time表示") << "Label7"
                              << "Check4";
    QTest::newRow("BackColor") << "Label5"
                               << "Check3";
    QTest::newRow("一斉同時") << "Label8"
                              << "Check5";
}

// The label and its check box are separate controls, and only the box reacts. The second click, on
// the box, shows that such a click does toggle it, so the first comparison is not passing merely
// because clicks have no effect.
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

// B and D start together. D stops at 29.500, half a second short; B stops 516 ms later at 30.016,
// only 0.016 past the target. The nearer one wins, so B comes first although D stopped earlier.
void MainWindowTest::aRoundPlaysThroughTheWindow()
{
    clickPrepare();
    pressKey(prepare(), Qt::Key_B, QStringLiteral("b"));
    pressKey(prepare(), Qt::Key_D, QStringLiteral("d"));
    m_clock.advanceMs(29'500);
    pressKey(prepare(), Qt::Key_D, QStringLiteral("d"));
    m_clock.advanceMs(516);
    pressKey(prepare(), Qt::Key_B, QStringLiteral("b"));
    QCOMPARE(upper('B')->text(), QStringLiteral("30.016"));
    QCOMPARE(lower('B')->text(), QStringLiteral("0.016"));

    auto *results = child<QPushButton>(QStringLiteral("Command2"));
    QVERIFY(results->isVisible());
    QTest::mouseClick(results, Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(QStringLiteral("Text2"))->text(), QStringLiteral("B"));
    QCOMPARE(child<QLineEdit>(QStringLiteral("Text3"))->text(), QStringLiteral("D"));
    // Shown although only two played and nobody came fourth.
    QVERIFY(child(QStringLiteral("Text5"))->isVisible());
    // The click on the results button took the focus from Prepare, so the caption has fallen back.
    QCOMPARE(prepare()->text(), QStringLiteral("準備"));
}

// The refresh timer may run only while there is a running time to show. Preparing a round does not
// start it, the first key does, and stopping the last clock ends it.
void MainWindowTest::runningTimeRefreshesOnlyWhileAClockRuns()
{
    auto *timer = child<QTimer>(QStringLiteral("Timer1"));
    // Set before the round is prepared; the refresh starts only with the first key after that.
    QTest::mouseClick(child(QStringLiteral("Check4")), Qt::LeftButton);
    clickPrepare();
    QVERIFY(!timer->isActive());
    pressKey(prepare(), Qt::Key_E, QStringLiteral("e"));
    QVERIFY(timer->isActive());
    QVERIFY(timer->interval() <= 20);
    m_clock.advanceMs(1234);
    // The fake clock jumps at once, but the label changes on the next tick of the real timer, so
    // the comparison has to retry while events are processed.
    QTRY_COMPARE(lower('E')->text(), QStringLiteral("1.234"));

    pressKey(prepare(), Qt::Key_E, QStringLiteral("e"));
    QVERIFY2(!timer->isActive(), "nothing to refresh, so no wake-ups");

    // Still on for later rounds, whatever the option says by then.
    QTest::mouseClick(child(QStringLiteral("Check4")), Qt::LeftButton);
    clickPrepare();
    pressKey(prepare(), Qt::Key_F, QStringLiteral("f"));
    QVERIFY(timer->isActive());
}

// With the simultaneous option on, the first click only arms the round and the second starts the
// countdown, so the timer must be idle between the two.
void MainWindowTest::countdownTicksEverySecond()
{
    auto *timer = child<QTimer>(QStringLiteral("Timer2"));
    QTest::mouseClick(child(QStringLiteral("Check5")), Qt::LeftButton);
    clickPrepare();
    QCOMPARE(prepare()->text(), QStringLiteral("スタート"));
    QVERIFY(!timer->isActive());
    QElapsedTimer sinceStart;
    clickPrepare();
    // Started after the click has returned, so it reads slightly less than the time since the
    // countdown began. The lower limit of 990 ms leaves room for that and still catches a tick
    // that comes clearly early.
    sinceStart.start();
    QCOMPARE(prepare()->text(), QStringLiteral("初めからボタン"));
    QVERIFY(timer->isActive());
    // Qt's default coarse timers may be off by about 5 percent, which is 50 ms on a one second
    // tick.
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(QStringLiteral("Label9"))->text(), QStringLiteral("４秒前"), 1500);
    QVERIFY2(sinceStart.elapsed() >= 990, qPrintable(QStringLiteral("after %1 ms").arg(sinceStart.elapsed())));
}

// A target that is not a whole number stops the new round before anything is reset: G keeps
// running, the caption and the typed text stay as they were, and a note tells the player what to
// enter.
void MainWindowTest::refusedTargetLeavesTheRoundAlone()
{
    clickPrepare();
    pressKey(prepare(), Qt::Key_G, QStringLiteral("g"));
    targetBox()->setText(QStringLiteral("1.5")); // as pasted: no filter on the way
    clickPrepare();
    QCOMPARE(upper('G')->text(), QStringLiteral("計算中"));
    QCOMPARE(prepare()->text(), QStringLiteral("準備完了"));
    QCOMPARE(targetBox()->text(), QStringLiteral("1.5"));
    QVERIFY(child(QStringLiteral("TargetNote"))->isVisible());
    QCOMPARE(child<QLabel>(QStringLiteral("TargetNote"))->text(),
             QStringLiteral("挑戦時間には整数の秒数を入力してください"));
    // Asks the game as well as the panel, so a label left over from a discarded round could not
    // pass for a running clock.
    QVERIFY(m_party->game().anyClockRunning());
}

// The steps run on from one another, so their order matters. From 30 the right arrow gives 31;
// Page Up then goes down by a page of 5 to 26, the opposite direction to Qt's default. Home and
// End give 1 and 180, and a further step at either end changes nothing.
void MainWindowTest::sliderAndBoxFollowEachOther()
{
    auto *slider = child<QSlider>(QStringLiteral("Slider1"));
    QCOMPARE(slider->tickInterval(), 10);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);

    // From the box's 30, a step and a page; then the ends of its range.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(targetBox()->text(), QStringLiteral("31"));
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(targetBox()->text(), QStringLiteral("26"));
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(targetBox()->text(), QStringLiteral("1"));
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(targetBox()->text(), QStringLiteral("1"));
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(targetBox()->text(), QStringLiteral("180"));
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(targetBox()->text(), QStringLiteral("180"));
    // A value set from code has to reach the box as well, not just one set with the keys.
    slider->setValue(45);
    QCOMPARE(targetBox()->text(), QStringLiteral("45"));
}

// The text arrives one character at a time and the slider follows each intermediate value that
// lies within 1 to 180. Typing 181 passes through 1 and 18 before leaving the range, so the slider
// stays at 18; 500 leaves it at 50 in the same way. A lone 0 is never in range, so the slider
// keeps its 45.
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
    auto *control = child<QSlider>(QStringLiteral("Slider1"));
    // Also writes 45 into the box, which is why the box is cleared before typing. The empty box
    // must not move the slider, or the row for zero could not end at 45.
    control->setValue(45);
    targetBox()->setFocus();
    targetBox()->clear();
    for (const QChar c : typed) {
        // Input method commits can deliver full-width digits as well as plain ones, so a single
        // path serves all the rows.
        QInputMethodEvent commit;
        commit.setCommitString(c);
        QApplication::sendEvent(targetBox(), &commit);
    }
    QCOMPARE(control->value(), slider);
    QCOMPARE(targetBox()->text(), typed); // the box keeps what was typed
}

// Checks the names that assistive programs are given. The check boxes have no caption of their
// own, so their names have to match the labels beside them.
void MainWindowTest::screenReadersCanNameTheControls()
{
    // Falls back to an empty name when a control has no accessible interface. An empty result
    // alone therefore does not prove that the control is exposed; the role check on the lower
    // label covers that.
    auto nameOf = [](QWidget *widget) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    QCOMPARE(nameOf(child(QStringLiteral("Check2"))), QStringLiteral("結果非表示"));
    QCOMPARE(nameOf(child(QStringLiteral("Check5"))), QStringLiteral("一斉同時"));
    QCOMPARE(nameOf(child(QStringLiteral("Frame1(7)"))), QStringLiteral("G"));
    QCOMPARE(nameOf(prepare()), QStringLiteral("準備"));
    QCOMPARE(nameOf(child(QStringLiteral("Slider1"))), QStringLiteral("挑戦時間設定"));
    QCOMPARE(QAccessible::queryAccessibleInterface(m_window)->role(), QAccessible::Window);
    QCOMPARE(nameOf(m_window), QStringLiteral("ズンポコ"));
    QCOMPARE(nameOf(lower('H')), QString()); // empty, not its panel's letter
    QCOMPARE(QAccessible::queryAccessibleInterface(lower('H'))->role(), QAccessible::StaticText);
    clickPrepare();
    // The name follows the text of the label, and is not fixed when the window is built.
    QCOMPARE(nameOf(upper('H')), QStringLiteral("準備完了"));

    // One finished player is enough to open the results: B takes first place and the other three
    // boxes stay empty, but keep their names.
    pressKey(prepare(), Qt::Key_B, QStringLiteral("b"));
    m_clock.advanceMs(29'000);
    pressKey(prepare(), Qt::Key_B, QStringLiteral("b"));
    QTest::mouseClick(child(QStringLiteral("Command2")), Qt::LeftButton);
    const QStringList places
        = {QStringLiteral("1位"), QStringLiteral("2位"), QStringLiteral("3位"), QStringLiteral("4位以下")};
    for (int i = 0; i < places.size(); ++i) {
        // Places 1 to 4 are in Text2 to Text5, hence the offset of 2.
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(child(QStringLiteral("Text%1").arg(i + 2)));
        QCOMPARE(box->text(QAccessible::Name), places[i]);
        QCOMPARE(box->text(QAccessible::Value), i == 0 ? QStringLiteral("B") : QString());
    }
}

// Listens to the announcer's signal, so no screen reader has to be running. Starting the countdown
// says nothing; its first tick says the same text that the banner shows.
void MainWindowTest::screenReadersHearTheCountdownAndTheResults()
{
    QSignalSpy announced(m_window->findChild<Announcer *>(), &Announcer::announced);
    QTest::mouseClick(child(QStringLiteral("Check5")), Qt::LeftButton);
    clickPrepare();
    clickPrepare();
    QCOMPARE(announced.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 1500);
    QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("４秒前"));

    clickPrepare(); // re-armed: the banner clears, and nothing is said
    clickPrepare();
    // Turns the simultaneous option off, so that the next click prepares an ordinary round in
    // which each player starts with their own key.
    QTest::mouseClick(child(QStringLiteral("Check5")), Qt::LeftButton);
    clickPrepare();
    // The players go one after another, each timed alone: A takes 29.0 s, B 29.1, C 29.2 and D
    // 29.3. D is closest to 30, so the ranking D, C, B, A matches neither the alphabet nor the
    // order of play.
    for (const char letter : {'D', 'B', 'A', 'C'}) {
        pressKey(prepare(), Qt::Key_A + (letter - 'A'), QString(QLatin1Char(letter)).toLower());
        m_clock.advanceMs(29'000 + (letter - 'A') * 100);
        pressKey(prepare(), Qt::Key_A + (letter - 'A'), QString(QLatin1Char(letter)).toLower());
    }
    // Drops whatever the countdowns announced, so that the count below is for the results alone.
    announced.clear();
    QTest::mouseClick(child(QStringLiteral("Command2")), Qt::LeftButton);
    // All places come in a single announcement, joined into one text.
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("1位 D、2位 C、3位 B、4位以下 A"));
}

// Qt buttons click on Space by themselves, but on Enter only in some settings, such as dialogs;
// the rows ask for the same behaviour from all three keys.
void MainWindowTest::enterClicksTheFocusedResultsButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
}

// B's finished run makes the results button visible, which it must be before it can take the
// focus. The first place box is read at the end to show that the click had its usual effect.
void MainWindowTest::enterClicksTheFocusedResultsButton()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    clickPrepare();
    pressKey(prepare(), Qt::Key_B, QStringLiteral("b"));
    m_clock.advanceMs(29'000);
    pressKey(prepare(), Qt::Key_B, QStringLiteral("b"));
    auto *results = child<QPushButton>(QStringLiteral("Command2"));
    results->setFocus();
    QSignalSpy clicks(results, &QPushButton::clicked);

    QTest::keyPress(results, Qt::Key(key), modifiers);
    QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true); // held: still one click
    QApplication::sendEvent(results, &repeat);
    QTest::keyRelease(results, Qt::Key(key), modifiers);

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(child<QLineEdit>(QStringLiteral("Text2"))->text(), QStringLiteral("B"));
}

// One beep per refused input, not per character. The box starts with 30: the 7 is accepted, the a
// is refused with a beep, and a commit of three characters loses only its a and beeps once. The
// full-width 6 is kept as typed, which gives 3075６.
void MainWindowTest::refusedCharactersBeep()
{
    QSignalSpy beeps(m_window, &MainWindow::beeped);
    targetBox()->setFocus();
    // Key code 0 leaves only the text of the event to go by.
    pressKey(targetBox(), 0, QStringLiteral("7"));
    QCOMPARE(beeps.count(), 0);
    pressKey(targetBox(), 0, QStringLiteral("a"));
    QCOMPARE(beeps.count(), 1);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("5a６"));
    QApplication::sendEvent(targetBox(), &commit);
    QCOMPARE(beeps.count(), 2);
    QCOMPARE(targetBox()->text(), QStringLiteral("3075６"));
}

// A QLineEdit cuts its text at 32767 characters unless told otherwise. With 40,000 digits both the
// pasted text and one more typed digit would be lost under that default.
void MainWindowTest::targetBoxHasNoLengthLimit()
{
    QSignalSpy beeps(m_window, &MainWindow::beeped);
    const QString digits(40'000, u'1');
    targetBox()->setFocus();
    targetBox()->setText(digits);
    targetBox()->end(false);
    QTest::keyClick(targetBox(), Qt::Key_2, Qt::NoModifier);
    QCOMPARE(targetBox()->text(), digits + u'2');
    QCOMPARE(beeps.count(), 0);
}

// The banner label may be larger than the design's rectangle so that tall glyphs fit, but it must
// enclose that rectangle and keep its vertical centre to within a pixel.
void MainWindowTest::bannerTextIsNotClipped()
{
    auto *banner = child<QLabel>(QStringLiteral("Label9"));
    const QRect design = twips(7800, 3360, 3855, 735);
    QVERIFY(banner->geometry().contains(design));
    QVERIFY(qAbs(banner->geometry().center().y() - design.center().y()) <= 1);

    // How many rows of a label's picture the text inks.
    auto inkedRows = [](QLabel &label) {
        // The label is drawn into an image, so the test sees what is painted and not what the font
        // metrics promise. A row counts once, as soon as one pixel in it is darker than a grey
        // level of 96.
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
        // The reference: same font and width, three times the height. If the banner cut off the
        // top or bottom of the text, it would have fewer inked rows than this one.
        QLabel roomy(text); // the same text with room to spare
        roomy.setFont(banner->font());
        roomy.setFixedSize(banner->width(), banner->height() * 3);
        // Guards against a comparison of two blank pictures, which would agree with zero rows
        // each.
        QVERIFY(inkedRows(roomy) > 30);
        QCOMPARE(inkedRows(*banner), inkedRows(roomy));
    }
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

void MainWindowTest::lettersReachThePlayersWhileTheMenuIsOpen_data()
{
    QTest::addColumn<bool>("fromPrepare");
    QTest::newRow("opened while Prepare has the focus") << true;
    QTest::newRow("opened while the target box has it") << false;
}

// The window's own menu holds the keyboard while it is open; the letter keys
// still reach the players, each with its own time, as long as they would
// without the menu, and the Prepare caption stays true meanwhile.
void MainWindowTest::lettersReachThePlayersWhileTheMenuIsOpen()
{
    QFETCH(bool, fromPrepare);
    QAction action(QStringLiteral("メニューの項目"));
    m_window->addAction(&action);
    clickPrepare();
    pressKey(prepare(), Qt::Key_A, QStringLiteral("a"));
    QCOMPARE(upper('A')->text(), QStringLiteral("計算中"));
    // Leaving Prepare changes its caption, so the caption is read only after this and serves as
    // the expected value for both rows.
    if (!fromPrepare)
        targetBox()->setFocus();
    const QString caption = prepare()->text();

    QStringList seen;
    bool opened = false;
    // Opening the menu blocks in its own event loop until it closes, so everything done while it
    // is open has to come from a timer queued beforehand. What the lambda sees is collected in a
    // list and compared after the menu is gone.
    QTimer::singleShot(100, this, [&] {
        QWidget *menu = QApplication::activePopupWidget();
        opened = menu != nullptr;
        if (!menu)
            return;
        seen.append(prepare()->text());
        // Two seconds pass with the menu open, so A, started before it, must stop at 2.000.
        m_clock.micros += 2'000'000;
        for (const auto &[key, text, timestamp] : {std::tuple{Qt::Key_B, QStringLiteral("b"), 7001ULL},
                                                   std::tuple{Qt::Key_A, QStringLiteral("a"), 7002ULL}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            press.setTimestamp(timestamp);
            // Sent to the popup and not to Prepare, since an open popup is what receives the
            // keyboard.
            QApplication::sendEvent(menu, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(menu, &release);
        }
        seen.append(upper('B')->text());
        seen.append(upper('A')->text());
        seen.append(menu->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        seen.append(prepare()->text());
        // Ends the menu's event loop, which lets the sendEvent that opened it return.
        menu->close();
    });
    const QPoint at(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, upper('C')->mapToGlobal(at));
    QApplication::sendEvent(upper('C'), &event);
    // Fails here if no popup was found, before the list, which would then be empty, is compared.
    QVERIFY(opened);

    if (fromPrepare) {
        // The list holds the caption on opening, B started by its key, A stopped after two
        // seconds, the menu still open after both keys, and the caption again.
        QCOMPARE(seen, (QStringList{QStringLiteral("準備完了"), QStringLiteral("計算中"), QStringLiteral("2.000"),
                                    QStringLiteral("open"), QStringLiteral("準備完了")}));
        // The last two timestamps the clock was asked about must be those of the two events, in
        // order. Earlier entries come from keys pressed before the menu opened, so only the tail
        // is compared.
        QCOMPARE(std::vector(m_clock.eventTimestamps.end() - 2, m_clock.eventTimestamps.end()),
                 (std::vector<std::uint64_t>{7001, 7002}));
    } else {
        // The target box had the focus, so the letters reach nobody: B is still ready and A still
        // runs, just as without the menu.
        QCOMPARE(seen, (QStringList{caption, QStringLiteral("準備完了"), QStringLiteral("計算中"),
                                    QStringLiteral("open"), caption}));
    }
    QCOMPARE(prepare()->text(), caption);
}
