#include "key_codes.h"

#include <QKeyEvent>

#include <array>

namespace {

#if defined(Q_OS_WIN)
constexpr KeyNaming kPlatformNaming = KeyNaming::WindowsVirtualKey;
#elif defined(Q_OS_MACOS)
constexpr KeyNaming kPlatformNaming = KeyNaming::MacVirtualKey;
#else
constexpr KeyNaming kPlatformNaming = KeyNaming::XkbKeyCode;
#endif

std::uint32_t nativeCodeOf(const QKeyEvent &event)
{
    return kPlatformNaming == KeyNaming::XkbKeyCode ? event.nativeScanCode() : event.nativeVirtualKey();
}

} // namespace

int usLetterAt(KeyNaming naming, std::uint32_t nativeCode)
{
    // macOS: kVK_ANSI_A is 0, kVK_ANSI_S 1, and so on.
    static constexpr std::array<char, 0x2F> kMacLetters = {
        'A', 'S', 'D', 'F', 'H', 'G', 'Z', 'X', 'C', 'V', 0,   'B', 'Q', 'W', 'E', 'R', 'Y', 'T', 0, 0, 0, 0,   0,  0,
        0,   0,   0,   0,   0,   0,   0,   'O', 'U', 0,   'I', 'P', 0,   'L', 'J', 0,   'K', 0,   0, 0, 0, 'N', 'M'};
    // XKB: from key code 24, the Q row, the A row and the Z row with the keys between them.
    static constexpr std::uint32_t kFirstXkbCode = 24;
    static constexpr std::array<char, 35> kXkbLetters
        = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0,   0,   0,   0,   'A', 'S', 'D', 'F',
           'G', 'H', 'J', 'K', 'L', 0,   0,   0,   0,   0,   'Z', 'X', 'C', 'V', 'B', 'N', 'M'};

    switch (naming) {
    case KeyNaming::WindowsVirtualKey:
        // The virtual-key code of a letter key already names its letter.
        return nativeCode >= 'A' && nativeCode <= 'Z' ? static_cast<int>(nativeCode) : 0;
    case KeyNaming::MacVirtualKey:
        return nativeCode < kMacLetters.size() ? kMacLetters[nativeCode] : 0;
    case KeyNaming::XkbKeyCode:
        return nativeCode >= kFirstXkbCode && nativeCode - kFirstXkbCode < kXkbLetters.size()
                   ? kXkbLetters[nativeCode - kFirstXkbCode]
                   : 0;
    }
    return 0;
}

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
    // Any other key in a letter's place, whatever it types (a Cyrillic letter,
    // Greek Q's ';', Hebrew Q's '/', a Thai vowel mark): the letter a US
    // keyboard has there.
    return usLetterAt(kPlatformNaming, nativeCodeOf(event));
}
