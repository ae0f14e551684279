// Any text in the target box: the check never fails, and a number it accepts
// survives a round trip and surrounding spaces.

#include "target_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto seconds = parseWholeSeconds(text);
    if (!seconds)
        return 0;
    if (parseWholeSeconds(std::to_string(*seconds)) != seconds)
        std::abort();
    if (parseWholeSeconds(" \u3000" + text + "\u3000 ") != seconds)
        std::abort();
    if (text.find_first_of("0123456789") == std::string::npos && text.find("\xef\xbc") == std::string::npos)
        std::abort(); // a number needs a digit, ASCII or full-width
    return 0;
}
