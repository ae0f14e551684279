// Any character typed into the target box: the filter keeps exactly the
// digits, the control characters and the double-byte characters of the
// Japanese code page, and never fails on what a platform can deliver.

#include "ansi_code.h"
#include "target_edit.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool within(char16_t unit, char16_t first, char16_t last)
{
    return unit >= first && unit <= last;
}

// Blocks the code page holds whole as double-byte characters, and blocks it
// holds none of, or only as single bytes.
bool wholeInTheCodePage(char16_t unit)
{
    return within(unit, u'ぁ', u'ん') || within(unit, u'ァ', u'ヶ') || within(unit, u'０', u'９')
           || within(unit, u'Ａ', u'Ｚ') || within(unit, u'ａ', u'ｚ');
}

bool noDoubleByteCharacter(char16_t unit)
{
    const bool latin1Letter = within(unit, u'À', u'ÿ') && unit != u'×' && unit != u'÷';
    const bool halfWidthKatakana = within(unit, u'｡', u'ﾟ');
    const bool hangul = within(unit, u'가', u'힣');
    return latin1Letter || halfWidthKatakana || hangul || QChar::isSurrogate(unit);
}

// A code page 932 double-byte code: a lead byte of 81-9F or E0-FC, a trail byte of 40-FC but 7F.
bool isDoubleByteCode(std::int16_t code)
{
    const auto bytes = static_cast<std::uint16_t>(code);
    const unsigned lead = bytes >> 8;
    const unsigned trail = bytes & 0xFF;
    return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && trail >= 0x40 && trail <= 0xFC
           && trail != 0x7F;
}

} // namespace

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
        const bool accepted = TargetEdit::isAccepted(character);
        const std::int16_t code = ansiCharCode(character);
        const bool control = length == 1 && QChar(units[0]).category() == QChar::Other_Control;
        if (control && !accepted)
            std::abort();
        // ASCII is its own code, kept only as a digit or a control character.
        if (length == 1 && units[0] < 0x80) {
            if (code != units[0])
                std::abort();
            if (accepted != (control || within(units[0], u'0', u'9')))
                std::abort();
        }
        // Nothing beyond the Basic Multilingual Plane is in the code page.
        if (length == 2 && (code != '?' || accepted))
            std::abort();
        if (length == 1 && wholeInTheCodePage(units[0]) && !accepted)
            std::abort();
        if (length == 1 && noDoubleByteCharacter(units[0]) && accepted)
            std::abort();
        // What is kept beyond ASCII, but for control characters, has a double-byte code.
        if (accepted && !control && !(length == 1 && units[0] < 0x80) && !isDoubleByteCode(code))
            std::abort();
    }
    return 0;
}
