/*
 * Drives the whole program through its widgets and checks the room's screen by its state and its
 * pixels. Game puts a Party on a fake key clock, finds the window's buttons and opens the screen
 * through its menu action. Elapsed times come from the fake clock, which the tests advance by
 * hand, while the reveal and the refresh run in real time. That is why later changes on the screen
 * are polled for with the QTRY macros.
 */
#include "fake_key_clock.h"
#include "party.h"
#include "room_screen.h"
#include "room_screen_menu.h"
#include "screen_layout.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// Whether anything but the background shows in a part of the screen.
bool drawn(RoomScreen &screen, const QRectF &box)
{
    // The box is widened to whole pixels, and its top left pixel serves as the background. A box
    // filled with one flat colour therefore counts as not drawn.
    const QImage image = screen.grab(box.toAlignedRect()).toImage();
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

// The pointer leads into the scene's own list of texts, so it holds only until that list changes.
// Null means that the podium has no such letter.
const SceneText *podiumLetter(const RoomScreen &screen, const QString &letter)
{
    for (const SceneText &text : screen.scene().texts) {
        if (text.role == SceneRole::PodiumLetter && text.text == letter)
            return &text;
    }
    return nullptr;
}

} // namespace

// The room's screen as the program opens it from the window's menu.
class RoomScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void opensFromTheMenuAndNeverTakesTheKeyboard();
    void resultsAreRevealedFromThirdPlaceUp();
    void runningTimesRefreshWithTheWindows();

private:
    // The clock is declared before the party, which is built with it and must not outlive it. The
    // buttons are looked up by object name in the constructor's body, once the window exists.
    struct Game
    {
        Game()
        {
            party.window().show();
            prepare = child<QPushButton>(party.window(), QStringLiteral("Command1"));
            results = child<QPushButton>(party.window(), QStringLiteral("Command2"));
        }
        void press(char letter) { party.window().keyDown(letter, 0); }
        RoomScreen &open()
        {
            party.roomScreen().openAction()->trigger();
            return *party.roomScreen().screen();
        }

        FakeKeyClock clock;
        Party party{clock};
        QPushButton *prepare = nullptr;
        QPushButton *results = nullptr;
    };
};

void RoomScreenTest::opensFromTheMenuAndNeverTakesTheKeyboard()
{
    Game game;
    QStringList entries;
    for (const QAction *action : game.party.window().actions())
        entries.append(action->objectName());
    QVERIFY(entries.contains(QStringLiteral("roomScreenOpen")));
    QVERIFY(entries.contains(QStringLiteral("roomScreenShowOn")));
    QVERIFY(entries.contains(QStringLiteral("roomScreenEveryone")));
    QCOMPARE(game.party.roomScreen().screen(), nullptr); // nothing until the host opens it

    RoomScreen &screen = game.open();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QVERIFY(game.party.roomScreen().openAction()->isChecked());
    QVERIFY(screen.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(screen.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QCOMPARE(screen.focusPolicy(), Qt::NoFocus);
    QVERIFY(!screen.testAttribute(Qt::WA_QuitOnClose));

    // The host's choice of screens lists every screen.
    QMenu *screens = game.party.roomScreen().screensMenu();
    // The signal is emitted by hand, so the list of screens is filled without a menu popping up
    // and blocking the test.
    emit screens->aboutToShow();
    QCOMPARE(screens->actions().size(), QGuiApplication::screens().size());

    // Closed by the window manager, it says so in the menu.
    screen.close();
    QVERIFY(!game.party.roomScreen().openAction()->isChecked());
    // The screen need not be gone as soon as it is closed, so the pointer is polled while events
    // are handled. The reference taken above must not be used from here on.
    QTRY_COMPARE(game.party.roomScreen().screen(), nullptr);
    game.open();
    // The same action that opened the screen closes it when triggered a second time.
    game.party.roomScreen().openAction()->trigger();
    QTRY_COMPARE(game.party.roomScreen().screen(), nullptr);
}

void RoomScreenTest::resultsAreRevealedFromThirdPlaceUp()
{
    QCOMPARE(RoomScreen::kRevealPace, std::chrono::milliseconds(1500)); // the pace the host is told
    Game game;
    RoomScreen &screen = game.open();
    // Faster than the real pace to keep the test short, but slow enough that polling sees each
    // step and the grabs below finish before the next one comes.
    screen.setRevealPace(std::chrono::milliseconds(400));
    QTest::mouseClick(game.prepare, Qt::LeftButton);
    // B nearest the target, then C, then A, then D.
    const std::pair<char, int> plays[] = {{'A', 30'300}, {'B', 30'010}, {'C', 29'900}, {'D', 31'000}};
    // Against a target of 30 seconds the differences are 0.300 for A, 0.010 for B, 0.100 for C and
    // 1.000 for D. The order of play differs from the order of places, so the podium cannot be
    // right by chance.
    for (const auto &[letter, ms] : plays) {
        game.press(letter);
        game.clock.advanceMs(ms);
        game.press(letter);
    }
    QTest::mouseClick(game.results, Qt::LeftButton);
    QCOMPARE(screen.revealStep(), 0);
    const SceneText *first = podiumLetter(screen, QStringLiteral("B"));
    const SceneText *second = podiumLetter(screen, QStringLiteral("C"));
    const SceneText *third = podiumLetter(screen, QStringLiteral("A"));
    QVERIFY(first && second && third);
    // The scene already holds all three letters at step 0; only the painting holds them back.
    // Hence the check of pixels and not of the list of texts.
    QVERIFY(!drawn(screen, first->box) && !drawn(screen, second->box) && !drawn(screen, third->box));
    QTRY_COMPARE(screen.revealStep(), ScreenLayout::kThirdStep);
    QVERIFY(drawn(screen, third->box));
    QVERIFY(!drawn(screen, second->box) && !drawn(screen, first->box));
    QTRY_COMPARE(screen.revealStep(), ScreenLayout::kSecondStep);
    QVERIFY(drawn(screen, second->box) && !drawn(screen, first->box));
    QTRY_COMPARE(screen.revealStep(), ScreenLayout::kFirstStep);
    QVERIFY(drawn(screen, first->box));
    QTRY_COMPARE(screen.revealStep(), ScreenLayout::kRestStep);
    QTest::qWait(800);
    QCOMPARE(screen.revealStep(), ScreenLayout::kRevealSteps); // and there it stays

    // Results again: the reveal starts over; a Prepare ends it.
    QTest::mouseClick(game.results, Qt::LeftButton);
    QCOMPARE(screen.revealStep(), 0);
    QTest::mouseClick(game.prepare, Qt::LeftButton);
    // Two paces long, so a reveal still running would have moved on from step 0 by now.
    QTest::qWait(800);
    QCOMPARE(screen.revealStep(), 0);
}

void RoomScreenTest::runningTimesRefreshWithTheWindows()
{
    Game game;
    RoomScreen &screen = game.open();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QTest::mouseClick(game.prepare, Qt::LeftButton);
    game.press('E');
    QVERIFY(screen.scene().running.empty()); // no running time without Time表示
    game.press('E');

    // The round is prepared again after the box is ticked, and E's next press starts a time that
    // the screen shows running.
    child<QCheckBox>(game.party.window(), QStringLiteral("Check4"))->setChecked(true);
    QTest::mouseClick(game.prepare, Qt::LeftButton);
    game.press('E');
    QCOMPARE(screen.scene().running.size(), std::size_t{1});
    // The running list holds indices into the texts. The box is copied out as a rectangle, so it
    // stays usable when the scene changes.
    const QRect box = screen.scene().texts[screen.scene().running.front()].box.toAlignedRect();
    auto shown = [&screen, &box] { return screen.grab(box).toImage(); };
    QTest::qWait(100);
    const QImage before = shown();
    // The window's refresh reads the clocks anew; the room's screen follows.
    game.clock.advanceMs(1'500);
    // No key is pressed between the two pictures, so a difference can come only from a refresh
    // that read the advanced clock.
    QTRY_VERIFY(shown() != before);
    game.press('E');
    QVERIFY(screen.scene().running.empty());
    QVERIFY(!screen.isRevealing()); // and no timer runs
}

QTEST_MAIN(RoomScreenTest)
#include "room_screen_test.moc"
