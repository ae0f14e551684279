#include "key_codes.h"

#include <QKeyEvent>

#include <array>
#include <cstdint>

namespace {

// The US layout's letters by physical key.
#if defined(Q_OS_WIN)
// Windows: the virtual-key code already names the letter.
int letterAtKey(const QKeyEvent &event)
{
    const auto vk = static_cast<int>(event.nativeVirtualKey());
    return vk >= 'A' && vk <= 'Z' ? vk : 0;
}
#elif defined(Q_OS_MACOS)
// macOS: virtual key codes are positions on an ANSI keyboard.
int letterAtKey(const QKeyEvent &event)
{
    static constexpr std::array<char, 0x2F> kLetters = {
        'A', 'S', 'D', 'F', 'H', 'G', 'Z', 'X', 'C', 'V', 0,   'B', 'Q', 'W', 'E', 'R',
        'Y', 'T', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   'O',
        'U', 0,   'I', 'P', 0,   'L', 'J', 0,   'K', 0,   0,   0,   0,   'N', 'M'};
    const std::uint32_t key = event.nativeVirtualKey();
    return key < kLetters.size() ? kLetters[key] : 0;
}
#else
// X11 and Wayland: XKB key codes, which are the Linux input codes plus 8.
int letterAtKey(const QKeyEvent &event)
{
    static constexpr int kFirstCode = 24;
    static constexpr std::array<char, 35> kLetters = {
        'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0, 0, 0, 0, 'A', 'S', 'D', 'F',
        'G', 'H', 'J', 'K', 'L', 0,   0,   0,   0,   0,   'Z', 'X', 'C', 'V', 'B', 'N', 'M'};
    const std::uint32_t code = event.nativeScanCode();
    return code >= kFirstCode && code - kFirstCode < kLetters.size() ? kLetters[code - kFirstCode] : 0;
}
#endif

} // namespace

int windowsKeyCode(const QKeyEvent &event)
{
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 'A';
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0 + '0';
    switch (key) {
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    default:
        break;
    }
    // Keys that carry no Latin letter in the current layout, such as Cyrillic ones.
    if (!event.text().isEmpty() && event.text().at(0).isLetter())
        return letterAtKey(event);
    return 0;
}
