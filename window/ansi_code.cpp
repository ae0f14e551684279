#include "ansi_code.h"

#include <QByteArray>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#else
#include <iconv.h>
#endif

namespace {

constexpr std::int16_t kUnencodable = '?';

std::int16_t codeOf(const char *bytes, std::size_t length)
{
    if (length == 1)
        return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[0]));
    if (length == 2)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8
                                                                    | static_cast<unsigned char>(bytes[1])));
    return kUnencodable;
}

} // namespace

#if defined(Q_OS_WIN)

std::int16_t ansiCharCode(QStringView character)
{
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWCH>(character.utf16()),
                                           static_cast<int>(character.size()), bytes, sizeof bytes, nullptr,
                                           &usedDefault);
    return usedDefault || length <= 0 ? kUnencodable : codeOf(bytes, static_cast<std::size_t>(length));
}

#else

namespace {

// One converter for the program's life; it is only used on the GUI thread.
class Converter
{
public:
    Converter()
        : m_handle(iconv_open("CP932", "UTF-8"))
    {
    }
    ~Converter()
    {
        if (isValid())
            iconv_close(m_handle);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool isValid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    std::int16_t encode(QStringView character)
    {
        QByteArray utf8 = character.toUtf8();
        char *in = utf8.data();
        std::size_t inLeft = static_cast<std::size_t>(utf8.size());
        char bytes[8];
        char *out = bytes;
        std::size_t outLeft = sizeof bytes;
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        const std::size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
        if (result == static_cast<std::size_t>(-1) || result > 0 || inLeft != 0)
            return kUnencodable; // unencodable, or encoded only by an approximation
        return codeOf(bytes, sizeof bytes - outLeft);
    }

private:
    iconv_t m_handle;
};

} // namespace

std::int16_t ansiCharCode(QStringView character)
{
    static Converter converter;
    if (!converter.isValid()) {
        // Without the code page, a character outside ASCII counts as double-byte.
        const char16_t first = character.isEmpty() ? u'?' : character.front().unicode();
        return first < 0x80 ? static_cast<std::int16_t>(first) : std::int16_t{-1};
    }
    return converter.encode(character);
}

#endif
