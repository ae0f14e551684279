/*
 * Marks letters as pressed until a round is prepared, and hands on the whole set only when it has
 * changed.
 */
#include "keyboard_letters.h"

KeyboardLetters::KeyboardLetters(std::function<void(const Letters &)> changed)
    : m_changed(std::move(changed))
{
}

void KeyboardLetters::pressed(int player)
{
    if (m_used[player])
        return;
    m_used[player] = true;
    m_changed(m_used);
}

void KeyboardLetters::roundPrepared(RoundStart)
{
    if (m_used == Letters{})
        return;
    m_used.fill(false);
    m_changed(m_used);
}
