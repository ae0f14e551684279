/*
 * Plays a game with recorded window controls on one side and a ScreenObserver on the other, and
 * compares what the two show. Evening joins them: GameState reports to both, and scenes are laid
 * out from the observer's state whenever a test asks. The main test runs a list of steps under
 * several options and compares after each step, so a difference is caught at the event that caused
 * it. The others check which letters are on the screen and that hidden results stay out of the
 * scene.
 */
#include "fake_clock.h"
#include "game_state.h"
#include "recording_controls.h"
#include "screen_layout.h"
#include "screen_observer.h"
#include "screen_painter.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QSize kScreen(1920, 1080);

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// A game with the window's fake controls and the room's screen beside it.
struct Evening
{
    Evening()
    {
        // The observer is added before the game starts up, so it hears the start-up events as
        // well. By the time this body runs all members are built, including the observer declared
        // last.
        game.addObserver(screen);
        game.startUp();
    }

    void press(char letter) { game.handleKey(letter, clock.now()); }
    Scene scene() const { return ScreenLayout::scene(screen.state(), kScreen); }

    // What the panel of a player shows on the room's screen, in the order drawn.
    QStringList shownBy(const Scene &scene, int player) const
    {
        QStringList shown;
        for (const SceneText &text : scene.texts) {
            // Main and sub lines are the counterpart of the panel's upper and lower lines in the
            // window. Running texts are worked out for the present clock, and empty ones are
            // dropped.
            if (text.player == player && (text.role == SceneRole::Main || text.role == SceneRole::Sub)) {
                const QString line = ScreenPainter::textAt(text, clock.micros);
                if (!line.isEmpty())
                    shown.append(line);
            }
        }
        // Sorted here and in shownInWindow, because the screen may place the two lines in another
        // order than the window. The comparison is about what is shown, not where.
        std::sort(shown.begin(), shown.end());
        return shown;
    }

    QStringList shownInWindow(int player) const
    {
        QStringList shown;
        for (const std::string &line : {controls.panel(player).upper, controls.panel(player).lower}) {
            if (!line.empty())
                shown.append(fromUtf8(line));
        }
        std::sort(shown.begin(), shown.end());
        return shown;
    }

    // Finds the panel through its letter: the first fill in the scene that contains the letter's
    // box gives the colour. A player without a letter on the screen gives an invalid QColor, which
    // equals none of the colours compared.
    QColor fillOf(const Scene &scene, int player) const
    {
        for (const SceneText &text : scene.texts) {
            if (text.player == player && text.role == SceneRole::Letter) {
                for (const SceneFill &fill : scene.fills) {
                    if (fill.box.contains(text.box))
                        return fill.colour;
                }
            }
        }
        return {};
    }

    QStringList texts(const Scene &scene, SceneRole role) const
    {
        QStringList shown;
        for (const SceneText &text : scene.texts) {
            if (text.role == role)
                shown.append(ScreenPainter::textAt(text, clock.micros));
        }
        return shown;
    }

    // The controls and the clock come before the game, which is built with them; members are built
    // in the order of declaration.
    RecordingControls controls;
    FakeClock clock;
    GameState game{controls, clock};
    ScreenObserver screen;
};

using Step = std::function<void(Evening &)>;

// The rows of test data fill this by position, so a new option belongs at the end or every row
// must change.
struct Options
{
    bool hidden = false;
    bool colours = true;
    bool runningTime = false;
    bool simultaneous = false;
};

// An evening of two rounds: B, D and K play, D twice; in the second only D.
std::vector<Step> evening(const Options &options)
{
    // The options are captured by value, because the steps are run after this function has
    // returned.
    auto tick = [options](Evening &e) {
        e.controls.tick(Option::HideResults, options.hidden);
        e.controls.tick(Option::ColourPanels, options.colours);
        e.controls.tick(Option::RunningTime, options.runningTime);
        e.controls.tick(Option::SimultaneousStart, options.simultaneous);
    };
    std::vector<Step> steps{tick, [](Evening &e) { e.game.prepareRound(); }};
    // For a common start, a second prepareRound and five ticks, one second apart, take the place
    // of the start presses of B, D and K. That makes 15 steps instead of 12, which matters when
    // reading the step number in a failure.
    if (options.simultaneous) {
        steps.emplace_back([](Evening &e) { e.game.prepareRound(); });
        for (int k = 0; k < 5; ++k)
            steps.emplace_back([](Evening &e) {
                e.clock.advanceMs(1000);
                e.game.countdownTick();
            });
    } else {
        steps.emplace_back([](Evening &e) { e.press('B'); });
        steps.emplace_back([](Evening &e) {
            e.clock.advanceMs(700);
            e.press('D');
        });
        steps.emplace_back([](Evening &e) { e.press('K'); });
    }
    // Time passes in a step of its own, so running times are also compared between presses. With
    // separate starts D then stops at 29.300 and B, which began 700 ms earlier, at 31.234.
    steps.emplace_back([](Evening &e) { e.clock.advanceMs(29'300); });
    steps.emplace_back([](Evening &e) { e.press('D'); });
    steps.emplace_back([](Evening &e) { e.clock.advanceMs(1'234); });
    steps.emplace_back([](Evening &e) { e.press('B'); });
    // K has not stopped at this point, so the results come out while a player is still without a
    // time. Its press follows 4 seconds later.
    steps.emplace_back([](Evening &e) { e.game.showResults(); });
    steps.emplace_back([](Evening &e) {
        e.clock.advanceMs(4'000);
        e.press('K'); // after the results
    });
    steps.emplace_back([](Evening &e) { e.game.prepareRound(); });
    return steps;
}

} // namespace

// Stands outside the unnamed namespace, because the macro specialises a Qt template and has to be
// used at global scope.
Q_DECLARE_METATYPE(Options)

// The room's screen, told by the game's events alone, shows each panel as
// the window does, and nothing that the window keeps from the players.
class ScreenObserverTest : public QObject
{
    Q_OBJECT

private slots:
    void panelsShowWhatTheWindowShows_data();
    void panelsShowWhatTheWindowShows();
    void playersInPlay();
    void revealedResultsAreNeverShownEarly();
};

void ScreenObserverTest::panelsShowWhatTheWindowShows_data()
{
    QTest::addColumn<Options>("options");
    QTest::newRow("ordinary") << Options{};
    QTest::newRow("hidden results") << Options{true, true, false, false};
    QTest::newRow("no colours") << Options{false, false, false, false};
    QTest::newRow("running time") << Options{false, true, true, false};
    QTest::newRow("hidden with running time") << Options{true, true, true, false};
    QTest::newRow("common start") << Options{false, true, true, true};
    QTest::newRow("common start, hidden, no colours") << Options{true, false, false, true};
}

void ScreenObserverTest::panelsShowWhatTheWindowShows()
{
    QFETCH(Options, options);
    Evening e;
    // Puts all letters on the screen; otherwise players who have not pressed would have no panel
    // there to compare with the window's.
    e.screen.setEveryone(true);
    int stepNumber = 0;
    for (const Step &step : evening(options)) {
        step(e);
        ++stepNumber;
        // Both refresh running times, while the window's timer runs.
        if (e.controls.screen.runningTimerEnabled)
            e.game.liveTick();
        const Scene scene = e.scene();
        const QString at = QStringLiteral("step %1").arg(stepNumber);
        const QString banner = fromUtf8(e.controls.screen.banner);
        // A scene without a banner has no banner text at all, not an empty one, so an empty banner
        // in the window must match an empty list.
        QCOMPARE(e.texts(scene, SceneRole::Banner), banner.isEmpty() ? QStringList() : QStringList{banner});
        if (e.screen.state().resultsOut) {
            // The podium and the list hold the result boxes' letters.
            const QStringList podium = e.texts(scene, SceneRole::PodiumLetter);
            QStringList boxes;
            // Second, first, third is the order in which the scene lists the podium letters. A box
            // left empty in the window must have no letter on the podium either.
            for (const ResultBox box : {ResultBox::Second, ResultBox::First, ResultBox::Third}) {
                if (!e.controls.box(box).text.empty())
                    boxes.append(fromUtf8(e.controls.box(box).text));
            }
            QCOMPARE(podium, boxes);
            continue;
        }
        if (e.screen.state().banner == Banner::Countdown)
            continue; // the countdown fills the screen
        for (int n = 1; n <= kPlayerCount; ++n) {
            QVERIFY2(e.shownBy(scene, n) == e.shownInWindow(n),
                     qPrintable(at + QStringLiteral(", ") + QLatin1Char(letterOf(n)) + QStringLiteral(": ")
                                + e.shownBy(scene, n).join(u'|') + QStringLiteral(" against ")
                                + e.shownInWindow(n).join(u'|')));
            const PanelColour colour = e.controls.panel(n).colour;
            const QColor fill = e.fillOf(scene, n);
            // The two colours are compared exactly. For a panel in neither state it is enough that
            // the fill is not one of them, as the screen may choose its own colour there.
            if (colour == PanelColour::Running)
                QCOMPARE(fill, QColor(192, 255, 255));
            else if (colour == PanelColour::Finished)
                QCOMPARE(fill, QColor(255, 224, 192));
            else
                QVERIFY2(fill != QColor(192, 255, 255) && fill != QColor(255, 224, 192), qPrintable(at));
        }
    }
}

void ScreenObserverTest::playersInPlay()
{
    Evening e;
    auto letters = [&e] {
        QString inPlay;
        // Binding to the member keeps the temporary scene alive for the whole loop.
        for (const SceneText &text : e.scene().texts) {
            if (text.role == SceneRole::Letter)
                inPlay += text.text;
        }
        return inPlay;
    };
    QCOMPARE(letters(), QString());
    e.game.prepareRound();
    e.press('Q');
    e.press('C');
    // Q pressed first, yet C comes first: the panels stand in letter order, not in the order of
    // the presses.
    QCOMPARE(letters(), QStringLiteral("CQ"));
    e.game.prepareRound();
    QCOMPARE(letters(), QStringLiteral("CQ")); // those who pressed stay in play for the evening
    PhoneJoining phones;
    // Held letters are indexed by player number from 1, so 26 is Z.
    phones.held[26] = true;
    e.screen.setJoining(phones);
    QCOMPARE(letters(), QStringLiteral("CQZ")); // a letter held from a phone is in play
    e.screen.setEveryone(true);
    QCOMPARE(letters().size(), kPlayerCount);
    e.screen.setEveryone(false);
    phones.held[26] = false;
    e.screen.setJoining(phones);
    // Neither the phone nor the setting for everyone leaves a letter behind; only a press does
    // that.
    QCOMPARE(letters(), QStringLiteral("CQ"));
}

void ScreenObserverTest::revealedResultsAreNeverShownEarly()
{
    Evening e;
    // With results hidden, neither the stopped time of 30.250 nor its difference of 0.250 from a
    // 30-second target may be in the scene.
    e.controls.tick(Option::HideResults);
    e.game.prepareRound();
    e.press('A');
    e.clock.advanceMs(30'250);
    e.press('A');
    const QString elapsed = QStringLiteral("30.250");
    // Looks at the stored text and not at what the painter makes of it, so a time that is in the
    // scene but not painted would fail too.
    for (const SceneText &text : e.scene().texts)
        QVERIFY2(!text.text.contains(QStringLiteral("30.")) && !text.text.contains(QStringLiteral("0.250")),
                 qPrintable(text.text));
    e.game.showResults();
    bool shown = false;
    for (const SceneText &text : e.scene().texts)
        shown = shown || text.text == elapsed;
    // Shows that the time does appear once the results are out; without this, a scene that never
    // held it would pass the check above.
    QVERIFY(shown);
}

QTEST_MAIN(ScreenObserverTest)
#include "screen_observer_test.moc"
