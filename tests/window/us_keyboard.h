#pragma once

#include "window_fixture.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

// The key at a US keyboard's letter in each platform's own naming, written
// out from the keyboard's rows as the platforms document them.
inline std::uint32_t xkbCodeAt(char usLetter)
{
    const std::pair<const char *, std::uint32_t> rows[] = {{"QWERTYUIOP", 24}, {"ASDFGHJKL", 38}, {"ZXCVBNM", 52}};
    for (const auto &[letters, first] : rows) {
        if (const char *found = std::strchr(letters, usLetter))
            return first + static_cast<std::uint32_t>(found - letters);
    }
    return 0;
}

inline std::uint32_t macCodeAt(char usLetter)
{
    static const std::map<char, std::uint32_t> kCodes
        = {{'A', 0x00}, {'S', 0x01}, {'D', 0x02}, {'F', 0x03}, {'H', 0x04}, {'G', 0x05}, {'Z', 0x06},
           {'X', 0x07}, {'C', 0x08}, {'V', 0x09}, {'B', 0x0B}, {'Q', 0x0C}, {'W', 0x0D}, {'E', 0x0E},
           {'R', 0x0F}, {'Y', 0x10}, {'T', 0x11}, {'O', 0x1F}, {'U', 0x20}, {'I', 0x22}, {'P', 0x23},
           {'L', 0x25}, {'J', 0x26}, {'K', 0x28}, {'N', 0x2D}, {'M', 0x2E}};
    const auto found = kCodes.find(usLetter);
    return found == kCodes.end() ? 0xFFFF : found->second;
}

// The native codes this platform's key event carries for the key at a US letter.
inline NativeKey nativeKeyAt(char usLetter)
{
#if defined(Q_OS_WIN)
    return {0, static_cast<quint32>(usLetter)};
#elif defined(Q_OS_MACOS)
    return {0, macCodeAt(usLetter)};
#else
    return {xkbCodeAt(usLetter), 0};
#endif
}
