#pragma once

// Player n (1 to 26) owns the letter key whose Windows virtual-key code is 64 + n
// and the panel captioned with that letter.

#include <array>

inline constexpr int kPlayerCount = 26;

// A value for each player, indexed by player number; slot 0 stands for no player.
template<typename T>
using PerPlayer = std::array<T, kPlayerCount + 1>;
inline constexpr int kKeyCodeA = 65;
inline constexpr int kKeyCodeZ = kKeyCodeA + kPlayerCount - 1;

// 0 when the key is no player's.
constexpr int playerForKey(int keyCode)
{
    return keyCode >= kKeyCodeA && keyCode <= kKeyCodeZ ? keyCode - kKeyCodeA + 1 : 0;
}

constexpr char letterOf(int player)
{
    return static_cast<char>('A' + player - 1);
}
