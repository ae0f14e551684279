#pragma once

#include "dialog_prompts.h"
#include "evening.h"
#include "game_state.h"
#include "main_window.h"
#include "press_sink.h"
#include "room_screen_menu.h"
#include "room_sound.h"
#include "roster.h"
#include "screen_observer.h"
#include "sound_menu.h"
#if defined(ZUNPOKO_PHONES)
#include "phone_play.h"
#endif

#include <functional>

class KeyPressClock;

// The program's parts and how they meet: the game, the window and (where
// built) phone play, side by side. The keyboard (through the window) and the
// phones are sources of presses, both handed to this sink; the window and the
// phones show the game, the phones by its events. The roster says who plays
// each letter: the keyboard does not press a letter a phone holds, and a
// phone does not press one the keyboard plays in the current round.
// The room's screen shows the game, from its events and what phone play knows.
class Party final : public PressSink
{
public:
    explicit Party(KeyPressClock &clock);
    ~Party() override;

    MainWindow &window() { return m_window; }
    const GameState &game() const { return m_game; }
    Roster &roster() { return m_roster; }
    RoomSound &sound() { return m_sound; }
    Evening &evening() { return m_evening; }
    RoomScreenMenu &roomScreen() { return m_roomScreen; }
#if defined(ZUNPOKO_PHONES)
    PhonePlay &phones()
    {
        return m_phones;
    }
#endif

    std::optional<PressOutcome> press(PressSource source, int player, std::int64_t pressTime) override;

    // Told of every press and what it did (benchmarks watch the keyboard's).
    using PressListener = std::function<void(PressSource, int player, std::optional<PressOutcome>)>;
    void setPressListener(PressListener listener)
    {
        m_listener = std::move(listener);
    }

private:
    MainWindow m_window;
    GameState m_game;
    Roster m_roster;
    RoomSound m_sound;
    SoundMenu m_soundMenu;
    DialogPrompts m_eveningPrompts;
    Evening m_evening;
#if defined(ZUNPOKO_PHONES)
    PhonePlay m_phones;
#endif
    ScreenObserver m_screenView;
    RoomScreenMenu m_roomScreen;
    PressListener m_listener;
};
