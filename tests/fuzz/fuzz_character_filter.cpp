// Any character typed into the target box: the filter keeps exactly the
// digits, the control characters and the double-byte characters of the
// Japanese code page, and never fails on what a platform can deliver.

#include "ansi_code.h"
#include "target_edit.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        char16_t units[2] = {static_cast<char16_t>(data[i] | data[i + 1] << 8), 0};
        qsizetype length = 1;
        if (QChar::isHighSurrogate(units[0]) && i + 3 < size) {
            units[1] = static_cast<char16_t>(data[i + 2] | data[i + 3] << 8);
            length = QChar::isLowSurrogate(units[1]) ? 2 : 1;
        }
        const QStringView character(units, length);
        const std::int16_t code = ansiCharCode(character);
        const bool control = length == 1 && QChar(units[0]).category() == QChar::Other_Control;
        const bool expected = control || code < 32 || (code >= '0' && code <= '9');
        if (TargetEdit::isAccepted(character) != expected)
            std::abort();
        // ASCII is its own code; everything beyond the Basic Multilingual Plane is unencodable.
        if (length == 1 && units[0] < 0x80 && code != units[0])
            std::abort();
        if (length == 2 && code != '?')
            std::abort();
        if (length == 1 && units[0] >= '0' && units[0] <= '9' && !TargetEdit::isAccepted(character))
            std::abort();
        if (length == 1 && units[0] >= 0x20 && units[0] < 0x7F && !(units[0] >= '0' && units[0] <= '9')
            && TargetEdit::isAccepted(character))
            std::abort();
    }
    return 0;
}
