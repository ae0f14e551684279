#pragma once

#include "game_events.h"
#include "players.h"
#include "press_outcome.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

// Where a letter's player plays from.
enum class LetterSource {
    Nobody,
    Keyboard, // this round: the keyboard pressed it, or it runs from a common start no phone held
    Phone,
};

// Who plays each letter, decided here for both sources: nobody, the keyboard
// (for the current round), or one phone's session, one owner at a time.
//
// The keyboard asks on the game's thread and phones on the phones' server
// thread, so the roster is shared under a mutex rather than decided on one
// thread with picks handed over: a pick handed over would be answered a turn
// of the game's loop later, and a key pressed meanwhile would have to be
// refused against letters the phones are yet to hear of. The lock is held only
// to read or set a letter, never while the rules run or anyone is told.
class Roster final : public GameEvents
{
public:
    // What the roster holds of one letter's player.
    struct Player
    {
        LetterSource source = LetterSource::Nobody;
        std::string session; // the phone's session, for a phone's letter
        bool inPlay = false; // its clock started this round
        bool operator==(const Player &) const = default;
    };
    using Players = PerPlayer<Player>;

    // Told, on the game's thread and outside the lock, when the letters the
    // keyboard holds change: a press took one, or a round began or started.
    void onKeyboardChanged(std::function<void()> changed);

    // Any thread.
    Players players() const;
    LetterSource source(int player) const;
    // The letter the phone's session holds, 0 for none.
    int letterOf(const std::string &session) const;
    // Letters no phone may pick now: held, or in play this round.
    PerPlayer<bool> closedToPhones() const;

    // The game's thread: a press of the player's letter from either source,
    // handed to the rules (rulesPress) unless the letter is the other
    // source's; none when it is. The keyboard holds the letter while the rules
    // decide, so that no phone takes it meanwhile, and keeps it until the
    // next Prepare if the press started or stopped its clock.
    // (A template, so that a key press costs no allocation.)
    template<typename RulesPress>
    std::optional<PressOutcome> keyboardPress(int player, RulesPress rulesPress)
    {
        if (!claimForKeyboard(player))
            return std::nullopt;
        const PressOutcome outcome = rulesPress();
        keyboardPressDone(player, outcome == PressOutcome::Started || outcome == PressOutcome::Stopped);
        return outcome;
    }
    template<typename RulesPress>
    std::optional<PressOutcome> phonePress(int player, RulesPress rulesPress)
    {
        if (source(player) == LetterSource::Keyboard)
            return std::nullopt;
        return rulesPress();
    }

    // A phone's session takes a free letter that is not in play; false if
    // another took it first (or it is no letter).
    bool pick(int player, const std::string &session);
    // The session's letter is free again; its clock, if running, stays closed
    // to phones until the next Prepare.
    void release(const std::string &session);

    void roundPrepared(RoundStart start) override;
    void commonStart(std::int64_t at) override;
    void clockStarted(int player, std::int64_t at) override;

private:
    static bool isLetter(int player) { return player >= 1 && player <= kPlayerCount; }
    bool claimForKeyboard(int player);
    void keyboardPressDone(int player, bool acted);
    void tellKeyboardChanged() const;

    mutable std::mutex m_mutex;
    Players m_players{};
    // Letters the keyboard took for a press still under way, and those a
    // phone was refused meanwhile (whose phones must hear if the press gives
    // them back).
    PerPlayer<bool> m_claimed{};
    PerPlayer<bool> m_refusedWhileClaimed{};
    std::function<void()> m_keyboardChanged;
};
