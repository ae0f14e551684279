#include "party.h"

#include "key_press_clock.h"

#if defined(ZUNPOKO_PHONES)
#include "system_menu.h"

#include <QAction>
#endif

Party::Party(KeyPressClock &clock)
    : m_window(clock)
    , m_game(m_window.controls(), clock)
    , m_keyboardLetters([this](const KeyboardLetters::Letters &letters) {
#if defined(ZUNPOKO_PHONES)
        m_phones.setKeyboardLetters(letters);
#else
        (void)letters;
        (void)this;
#endif
    })
#if defined(ZUNPOKO_PHONES)
    , m_phones(clock, *this)
#endif
    , m_roomScreen(m_screenView, clock, m_window)
{
    m_game.addObserver(m_keyboardLetters);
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
    m_window.play(m_game, *this);
}

Party::~Party() = default;

bool Party::heldElsewhere(PressSource source, int player) const
{
    if (player < 1 || player > kPlayerCount)
        return false;
#if defined(ZUNPOKO_PHONES)
    if (source == PressSource::Keyboard)
        return m_phones.holds(player);
#endif
    return source == PressSource::Phone && m_keyboardLetters.used(player);
}

std::optional<PressOutcome> Party::press(PressSource source, int player, std::int64_t pressTime)
{
    std::optional<PressOutcome> outcome;
    if (!heldElsewhere(source, player)) {
        outcome = m_game.pressPlayer(player, pressTime);
        const bool acted = *outcome == PressOutcome::Started || *outcome == PressOutcome::Stopped;
        if (source == PressSource::Keyboard && acted)
            m_keyboardLetters.pressed(player);
    }
    if (m_listener)
        m_listener(source, player, outcome);
    return outcome;
}
