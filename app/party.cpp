/*
 * Builds the program's parts as members, connects them, and carries each press from its source to
 * the rules. The game reports to the observers added here, while Qt signals bring phone play's
 * changes to the window and the room's screen. A press goes through the roster, which is handed
 * the rules as a function to run, and its outcome then goes to the listener and back to the
 * caller.
 */
#include "party.h"

#include "key_press_clock.h"

#if defined(ZUNPOKO_PHONES)
#include "system_menu.h"
#endif

#include <QAction>

// Members are built in the order the header declares them: the window comes first because the game
// takes its controls and the menus take its address.
Party::Party(KeyPressClock &clock)
    : m_window(clock)
    , m_game(m_window.controls(), clock)
    , m_soundMenu(m_sound, &m_window)
    , m_eveningPrompts(&m_window)
    , m_evening(m_eveningPrompts)
#if defined(ZUNPOKO_PHONES)
    , m_phones(clock, *this, m_roster)
#endif
    , m_roomScreen(m_screenView, clock, m_window)
{
    m_game.addObserver(m_roster);
    m_game.addObserver(m_sound);
    m_game.addObserver(m_evening);
    m_game.addObserver(m_screenView);
#if defined(ZUNPOKO_PHONES)
    m_game.addObserver(m_phones);
    m_window.addAction(m_phones.joinAction());
    addToSystemMenu(m_window, m_phones.joinAction(),
                    [this](int keyCode, quint64 timestamp) { m_window.keyDown(keyCode, timestamp); });
    QObject::connect(&m_phones, &PhonePlay::lettersHeldChanged, &m_window, [this] {
        for (int n = 1; n <= kPlayerCount; ++n)
            m_window.showPlayedFromPhone(n, m_phones.holds(n));
    });
    QObject::connect(&m_phones, &PhonePlay::takenLateChanged, &m_window, &MainWindow::showTakenLate);
    // Both signals below rebuild the whole picture from the current state, since it mixes the
    // address with the letters held. The lambda captures only this, so the copies the connections
    // keep stay usable after the constructor ends.
    auto showJoining = [this] {
        PhoneJoining joining{m_phones.joiningOpen(), {}, {}, {}};
        const QString address = joinAddressOf(m_phones.joinUrls());
        joining.address = address.toStdString();
        joining.shortAddress = typedAddressOf(address).toStdString();
        for (int n = 1; n <= kPlayerCount; ++n)
            joining.held[n] = m_phones.holds(n);
        m_screenView.setJoining(joining);
    };
    QObject::connect(&m_phones, &PhonePlay::joiningChanged, &m_window, showJoining);
    QObject::connect(&m_phones, &PhonePlay::lettersHeldChanged, &m_window, showJoining);
#endif
    m_window.addActions(m_roomScreen.actions());
    // The room hears the round while the room's screen is open; the sound's
    // menu turns it off and on meanwhile.
    QObject::connect(m_roomScreen.openAction(), &QAction::toggled, &m_sound, &RoomSound::setEnabled);
    m_window.addAction(m_soundMenu.menuAction());
    m_window.addAction(m_evening.menuAction());
    m_window.play(m_game, *this);
}

Party::~Party() = default;

std::optional<PressOutcome> Party::press(PressSource source, int player, std::int64_t pressTime)
{
    // Captures by reference, so it must not be kept beyond this call.
    const auto rulesPress = [&] { return m_game.pressPlayer(player, pressTime); };
    const std::optional<PressOutcome> outcome = source == PressSource::Keyboard
                                                    ? m_roster.keyboardPress(player, rulesPress)
                                                    : m_roster.phonePress(player, rulesPress);
    // Told after the roster has answered, also when the outcome is empty.
    if (m_listener)
        m_listener(source, player, outcome);
    return outcome;
}
