// The room's sound as the game drives it: which cue plays at which moment of
// a round, judged by the sound effects' own state, and the host's menu. With
// ZUNPOKO_SOUND_SINK set, an audio output must be there (a null sink), and
// unless it is "wine" the cues must also play through to their end.

#include "fake_clock.h"
#include "fake_key_clock.h"
#include "game_state.h"
#include "party.h"
#include "recording_controls.h"
#include "room_sound.h"
#include "sound_menu.h"

#include <QAction>
#include <QApplication>
#include <QAudio>
#include <QAudioDevice>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaDevices>
#include <QMenu>
#include <QPushButton>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPlayThroughMs = 5000;

bool sinkRequired()
{
    return qEnvironmentVariableIsSet("ZUNPOKO_SOUND_SINK");
}

// Under Wine, Qt's Windows audio finds the sound server's null sink as an
// output, but Wine has no Media Foundation resampler, which Qt needs to turn
// the cues' 16-bit samples into the output's float ones: each cue stops as
// it starts, so there a cue is judged by its state alone.
bool playsThrough()
{
    return qEnvironmentVariable("ZUNPOKO_SOUND_SINK") != QStringLiteral("wine");
}

// Every start of an effect's playing, in order, as the effects report it.
class CueLog
{
public:
    explicit CueLog(const RoomSound &sound)
        : m_sound(sound)
    {
        for (const SoundCue cue : kSoundCues) {
            const QSoundEffect &effect = *sound.effect(cue);
            QObject::connect(&effect, &QSoundEffect::playingChanged, &effect, [this, cue, &effect] {
                if (effect.isPlaying())
                    m_played.push_back(cue);
            });
        }
    }

    const std::vector<SoundCue> &played() const { return m_played; }
    bool anyPlaying() const
    {
        for (const SoundCue cue : kSoundCues) {
            if (m_sound.effect(cue)->isPlaying())
                return true;
        }
        return false;
    }

private:
    const RoomSound &m_sound;
    std::vector<SoundCue> m_played;
};

bool allLoaded(const RoomSound &sound)
{
    for (const SoundCue cue : kSoundCues) {
        const QSoundEffect *effect = sound.effect(cue);
        if (!effect || effect->status() != QSoundEffect::Ready)
            return false;
    }
    return true;
}

} // namespace

class RoomSoundTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyCueLoadsFromTheProgram();
    void cuesSoundAtTheRoundsMomentsAndNeverAtAPress();
    void silentUnlessOnAndUnmuted_data();
    void silentUnlessOnAndUnmuted();
    void mutingOrTurningOffCutsTheSoundShort();
    void volumeReachesEveryCueAsTheEarHearsIt();
    void menuControlsTheSound();
    void theSoundComesWithTheRoomsScreen();
    void playersKeysPassTheOpenSoundMenu();

private:
    enum class Through { Skip, Wait };
    // A step of the game, after which the log holds the cues expected so far;
    // with a sink, optionally the last of them also plays through to its end
    // (the sound server's buffer makes that about two seconds).
    void expectAfter(const char *step, const std::vector<SoundCue> &expected, Through through = Through::Skip);
    void commonStartRound();

    std::unique_ptr<RecordingControls> m_controls;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<GameState> m_game;
    std::unique_ptr<RoomSound> m_sound;
    std::unique_ptr<CueLog> m_log;
};

void RoomSoundTest::init()
{
    if (sinkRequired())
        QVERIFY2(!QMediaDevices::audioOutputs().isEmpty(), "no audio output although a sink was started");
    m_controls = std::make_unique<RecordingControls>();
    m_clock = std::make_unique<FakeClock>();
    m_game = std::make_unique<GameState>(*m_controls, *m_clock);
    m_sound = std::make_unique<RoomSound>();
    m_game->addObserver(*m_sound);
    m_game->startUp();
    // Turned on once, the sounds load; each case starts with it off again.
    m_sound->setEnabled(true);
    QTRY_VERIFY(allLoaded(*m_sound));
    m_sound->setEnabled(false);
    m_log = std::make_unique<CueLog>(*m_sound);
}

void RoomSoundTest::cleanup()
{
    m_log.reset();
    m_game.reset();
    m_sound.reset();
}

void RoomSoundTest::expectAfter(const char *step, const std::vector<SoundCue> &expected, Through through)
{
    const std::vector<SoundCue> &played = m_log->played();
    QVERIFY2(played == expected, step);
    if (through == Through::Wait && sinkRequired() && playsThrough()) {
        // Played through to the sink: all of its data taken, then stopped by itself.
        const QSoundEffect &last = *m_sound->effect(played.back());
        QTRY_VERIFY2_WITH_TIMEOUT(last.loopsRemaining() == 0, step, kPlayThroughMs);
        QTRY_VERIFY2_WITH_TIMEOUT(!last.isPlaying(), step, kPlayThroughMs);
    }
}

void RoomSoundTest::commonStartRound()
{
    m_controls->tick(Option::SimultaneousStart);
    m_game->prepareRound();
    m_game->prepareRound();
}

void RoomSoundTest::everyCueLoadsFromTheProgram()
{
    const RoomSound fresh;
    for (const SoundCue cue : kSoundCues)
        QVERIFY(!fresh.effect(cue)); // no audio before it is first turned on
    for (const SoundCue cue : kSoundCues) {
        const QSoundEffect &effect = *m_sound->effect(cue);
        QCOMPARE(effect.status(), QSoundEffect::Ready);
        QVERIFY(effect.source().scheme() == QStringLiteral("qrc"));
    }
}

void RoomSoundTest::cuesSoundAtTheRoundsMomentsAndNeverAtAPress()
{
    using enum SoundCue;
    m_sound->setEnabled(true);
    commonStartRound();
    expectAfter("armed and counting", {});
    std::vector<SoundCue> expected;
    for (int step = 4; step >= 1; --step) {
        m_game->countdownTick();
        expected.push_back(Tick);
        expectAfter("a countdown step", expected, step == 1 ? Through::Wait : Through::Skip);
    }
    m_game->countdownTick();
    expected.push_back(Start);
    expectAfter("the common start", expected, Through::Wait);

    m_clock->advanceMs(2'000);
    m_game->handleKey('A', m_clock->now());
    m_clock->advanceMs(1'000);
    m_game->handleKey('B', m_clock->now());
    m_game->handleKey('A', m_clock->now()); // a finished player's press
    expectAfter("players' stops", expected);

    m_game->showResults();
    expected.push_back(Fanfare);
    expectAfter("the results", expected, Through::Wait);

    // An ordinary round: no countdown, a press starts and stops a clock.
    m_controls->tick(Option::SimultaneousStart, false);
    m_game->prepareRound();
    m_game->handleKey('C', m_clock->now());
    m_clock->advanceMs(1'500);
    m_game->handleKey('C', m_clock->now());
    expectAfter("an ordinary round's presses", expected);
    m_game->showResults();
    expected.push_back(Fanfare);
    expectAfter("the ordinary round's results", expected);
}

void RoomSoundTest::silentUnlessOnAndUnmuted_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("muted");
    QTest::newRow("off") << false << false;
    QTest::newRow("off and muted") << false << true;
    QTest::newRow("on and muted") << true << true;
}

void RoomSoundTest::silentUnlessOnAndUnmuted()
{
    QFETCH(bool, enabled);
    QFETCH(bool, muted);
    QVERIFY(!m_sound->isEnabled()); // off until the room's screen opens
    m_sound->setEnabled(enabled);
    m_sound->setMuted(muted);
    commonStartRound();
    for (int tick = 0; tick < 5; ++tick)
        m_game->countdownTick();
    m_game->showResults();
    expectAfter("a silent round", {});

    // Turned on and unmuted, the next results sound.
    m_sound->setEnabled(true);
    m_sound->setMuted(false);
    m_game->showResults();
    expectAfter("results once it sounds", {SoundCue::Fanfare});
}

void RoomSoundTest::mutingOrTurningOffCutsTheSoundShort()
{
    const QSoundEffect &fanfare = *m_sound->effect(SoundCue::Fanfare);
    m_sound->setEnabled(true);
    m_game->showResults();
    QVERIFY(fanfare.isPlaying());
    m_sound->setMuted(true);
    QVERIFY(!fanfare.isPlaying());

    m_sound->setMuted(false);
    m_game->showResults();
    QVERIFY(fanfare.isPlaying());
    m_sound->setEnabled(false);
    QVERIFY(!fanfare.isPlaying());
}

void RoomSoundTest::volumeReachesEveryCueAsTheEarHearsIt()
{
    const auto linear = [](int percent) {
        return QAudio::convertVolume(static_cast<float>(percent) / 100, QAudio::LogarithmicVolumeScale,
                                     QAudio::LinearVolumeScale);
    };
    struct Row
    {
        int set;
        int kept;
    };
    for (const Row row : {Row{50, 50}, Row{25, 25}, Row{0, 0}, Row{150, 100}, Row{-5, 0}, Row{100, 100}}) {
        m_sound->setVolume(row.set);
        QCOMPARE(m_sound->volume(), row.kept);
        for (const SoundCue cue : kSoundCues)
            QCOMPARE(m_sound->effect(cue)->volume(), linear(row.kept));
    }
    QCOMPARE(RoomSound::kDefaultVolume, 100);
    QCOMPARE(RoomSound().volume(), 100);

    // Set before the sound is first turned on, it holds once it is.
    RoomSound later;
    later.setVolume(50);
    later.setEnabled(true);
    for (const SoundCue cue : kSoundCues)
        QCOMPARE(later.effect(cue)->volume(), linear(50));
}

void RoomSoundTest::theSoundComesWithTheRoomsScreen()
{
    FakeKeyClock clock;
    Party party(clock);
    QVERIFY(!party.sound().isEnabled());
    party.roomScreen().openAction()->trigger();
    QVERIFY(party.roomScreen().screen());
    QVERIFY(party.sound().isEnabled());
    party.roomScreen().close();
    QVERIFY(!party.sound().isEnabled());
}

void RoomSoundTest::menuControlsTheSound()
{
    FakeKeyClock clock;
    Party party(clock);
    RoomSound &sound = party.sound();
    const QList<QAction *> actions = party.window().actions();
    const auto found = std::find_if(actions.begin(), actions.end(), [](const QAction *action) {
        return action->objectName() == QStringLiteral("roomSound");
    });
    QVERIFY(found != actions.end());
    QAction *menuAction = *found;
    QCOMPARE(menuAction->text(), QStringLiteral("部屋の音"));
    auto *menu = qobject_cast<SoundMenu *>(menuAction->menu());
    QVERIFY(menu);

    QVERIFY(!sound.isEnabled());
    QVERIFY(!menu->playAction()->isChecked());
    menu->playAction()->trigger();
    QVERIFY(sound.isEnabled());
    sound.setEnabled(false); // turned off elsewhere: the menu follows
    QVERIFY(!menu->playAction()->isChecked());

    menu->muteAction()->trigger();
    QVERIFY(sound.isMuted());
    menu->muteAction()->trigger();
    QVERIFY(!sound.isMuted());

    QCOMPARE((std::vector<int>(SoundMenu::kVolumeSteps.begin(), SoundMenu::kVolumeSteps.end())),
             (std::vector<int>{100, 75, 50, 25}));
    QVERIFY(menu->volumeAction(100)->isChecked());
    for (const int percent : {50, 25, 75, 100}) {
        menu->volumeAction(percent)->trigger();
        QCOMPARE(sound.volume(), percent);
        for (const int other : SoundMenu::kVolumeSteps)
            QCOMPARE(menu->volumeAction(other)->isChecked(), other == percent);
        QCOMPARE(menu->volumeAction(percent)->text(), QStringLiteral("音量 %1%").arg(percent));
    }
    sound.setVolume(60); // between the steps: none is ticked
    for (const int other : SoundMenu::kVolumeSteps)
        QVERIFY(!menu->volumeAction(other)->isChecked());
}

// The window's menu passes the players' keys on while it is open, and so
// does the sound's submenu when the host opens it.
void RoomSoundTest::playersKeysPassTheOpenSoundMenu()
{
    FakeKeyClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *prepare = window.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *upperA = window.findChild<QLabel *>(QStringLiteral("Label1(1)"));
    QVERIFY(prepare && upperA);
    QTest::mouseClick(prepare, Qt::LeftButton);
    QCOMPARE(upperA->text(), QStringLiteral("準備完了"));

    QString seen;
    QTimer::singleShot(100, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QMenu *submenu = window.actions().last()->menu();
        submenu->popup(menu->mapToGlobal(menu->actionGeometry(window.actions().last()).topRight()));
        if (QApplication::activePopupWidget() == submenu) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(submenu, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(submenu, &release);
            seen = upperA->text();
        }
        submenu->close();
        menu->close();
    });
    const QPoint at(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, upperA->mapToGlobal(at));
    QApplication::sendEvent(upperA, &event);
    QCOMPARE(seen, QStringLiteral("計算中"));
}

QTEST_MAIN(RoomSoundTest)
#include "room_sound_test.moc"
