#include "party.h"

#include "key_press_clock.h"

#if defined(ZUNPOKO_PHONES)
#include "system_menu.h"

#include <QAction>
#endif

Party::Party(KeyPressClock &clock)
    : m_window(clock)
    , m_game(m_window.controls(), clock)
    , m_soundMenu(m_sound, &m_window)
    , m_eveningPrompts(&m_window)
    , m_evening(m_eveningPrompts)
#if defined(ZUNPOKO_PHONES)
    , m_phones(clock, *this, m_roster)
#endif
{
    m_game.addObserver(m_roster);
    // Until the room's screen turns the sound on and off, the menu's own toggle does.
    m_game.addObserver(m_sound);
    m_game.addObserver(m_evening);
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
#endif
    m_window.addAction(m_soundMenu.menuAction());
    m_window.addAction(m_evening.menuAction());
    m_window.play(m_game, *this);
}

Party::~Party() = default;

std::optional<PressOutcome> Party::press(PressSource source, int player, std::int64_t pressTime)
{
    const auto rulesPress = [&] { return m_game.pressPlayer(player, pressTime); };
    const std::optional<PressOutcome> outcome = source == PressSource::Keyboard
                                                    ? m_roster.keyboardPress(player, rulesPress)
                                                    : m_roster.phonePress(player, rulesPress);
    if (m_listener)
        m_listener(source, player, outcome);
    return outcome;
}
