/*
 * Keeps one owner per letter, so that the keyboard and a phone never both play it. A keyboard
 * press claims a free letter, lets the rules decide and then settles the claim; a phone holds its
 * letter from pick until release. The game's events mark letters as in play, and a Prepare frees
 * the keyboard's. The letter tables are guarded by one mutex, which is let go before the callback
 * runs.
 */
#include "roster.h"

void Roster::onKeyboardChanged(std::function<void()> changed)
{
    m_keyboardChanged = std::move(changed);
}

void Roster::tellKeyboardChanged() const
{
    if (m_keyboardChanged)
        m_keyboardChanged();
}

Roster::Players Roster::players() const
{
    std::lock_guard lock(m_mutex);
    return m_players;
}

LetterSource Roster::source(int player) const
{
    if (!isLetter(player))
        return LetterSource::Nobody;
    std::lock_guard lock(m_mutex);
    return m_players[player].source;
}

int Roster::letterOf(const std::string &session) const
{
    if (session.empty())
        return 0;
    std::lock_guard lock(m_mutex);
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (m_players[n].source == LetterSource::Phone && m_players[n].session == session)
            return n;
    }
    return 0;
}

// The answer is a copy and may be out of date when it is used, so pick checks the letter again
// under the lock.
PerPlayer<bool> Roster::closedToPhones() const
{
    std::lock_guard lock(m_mutex);
    PerPlayer<bool> closed{};
    for (int n = 1; n <= kPlayerCount; ++n)
        closed[n] = m_players[n].source != LetterSource::Nobody || m_players[n].inPlay;
    return closed;
}

// Marks a claim only when the letter was free, so that a press the rules refuse gives back no
// letter the keyboard already held. The lock ends with this call, because the rules run next and
// their clockStarted event takes it again.
bool Roster::claimForKeyboard(int player)
{
    if (!isLetter(player))
        return true; // the rules say what a press of no letter is
    std::lock_guard lock(m_mutex);
    Player &letter = m_players[player];
    if (letter.source == LetterSource::Phone)
        return false;
    if (letter.source == LetterSource::Nobody) {
        letter.source = LetterSource::Keyboard;
        m_claimed[player] = true;
    }
    return true;
}

void Roster::keyboardPressDone(int player, bool acted)
{
    if (!isLetter(player))
        return;
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_claimed[player])
            return;
        m_claimed[player] = false;
        if (acted) {
            changed = true;
        } else {
            m_players[player].source = LetterSource::Nobody;
            // If the press did nothing, the letter is free again, and that matters only to a phone
            // that was refused during the claim; without such a refusal nobody saw a change.
            changed = m_refusedWhileClaimed[player];
        }
        m_refusedWhileClaimed[player] = false;
    }
    if (changed)
        tellKeyboardChanged();
}

bool Roster::pick(int player, const std::string &session)
{
    if (!isLetter(player) || session.empty())
        return false;
    std::lock_guard lock(m_mutex);
    Player &letter = m_players[player];
    if (letter.source != LetterSource::Nobody || letter.inPlay) {
        // Only a claim still under way can be undone within the press, so other refusals are not
        // noted.
        if (m_claimed[player])
            m_refusedWhileClaimed[player] = true;
        return false;
    }
    letter.source = LetterSource::Phone;
    letter.session = session;
    return true;
}

void Roster::release(const std::string &session)
{
    if (session.empty())
        return;
    std::lock_guard lock(m_mutex);
    for (Player &letter : m_players) {
        if (letter.source == LetterSource::Phone && letter.session == session) {
            letter.source = LetterSource::Nobody;
            letter.session.clear();
        }
    }
}

void Roster::roundPrepared(RoundStart)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        for (int n = 1; n <= kPlayerCount; ++n) {
            Player &letter = m_players[n];
            // Has to be read before the lines below clear what it looks at.
            changed = changed || letter.inPlay || letter.source == LetterSource::Keyboard;
            letter.inPlay = false;
            // A letter claimed by a press still under way is left for keyboardPressDone to settle.
            if (letter.source == LetterSource::Keyboard && !m_claimed[n])
                letter.source = LetterSource::Nobody;
        }
    }
    if (changed)
        tellKeyboardChanged();
}

// Every clock runs: those of letters no phone holds are the keyboard's to stop.
void Roster::commonStart(std::int64_t)
{
    {
        std::lock_guard lock(m_mutex);
        for (int n = 1; n <= kPlayerCount; ++n) {
            Player &letter = m_players[n];
            letter.inPlay = true;
            if (letter.source == LetterSource::Nobody)
                letter.source = LetterSource::Keyboard;
        }
    }
    tellKeyboardChanged();
}

void Roster::clockStarted(int player, std::int64_t)
{
    if (!isLetter(player))
        return;
    std::lock_guard lock(m_mutex);
    m_players[player].inPlay = true;
}
