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
    const int length
        = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWCH>(character.utf16()),
                              static_cast<int>(character.size()), bytes, sizeof bytes, nullptr, &usedDefault);
    return usedDefault || length <= 0 ? kUnencodable : codeOf(bytes, static_cast<std::size_t>(length));
}

#else

namespace {

// One pair of converters for the program's life; used on the GUI thread only.
// glibc's CP932 also takes characters that Windows' code page 932 maps only by
// a best fit (U+00AC ¬ and U+301C 〜 become the bytes of U+FFE2 ￢ and U+FF5E ～);
// a character counts as encodable only when its bytes decode back to it, as
// Windows' conversion without best-fit characters does.
class Converter
{
public:
    Converter()
        : m_encoder(iconv_open("CP932", "UTF-8"))
        , m_decoder(iconv_open("UTF-8", "CP932"))
    {
    }
    ~Converter()
    {
        for (iconv_t handle : {m_encoder, m_decoder}) {
            if (handle != kNoHandle)
                iconv_close(handle);
        }
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool isValid() const { return m_encoder != kNoHandle && m_decoder != kNoHandle; }

    std::int16_t encode(QStringView character)
    {
        QByteArray utf8 = character.toUtf8();
        char bytes[8];
        const std::size_t length
            = convert(m_encoder, utf8.data(), static_cast<std::size_t>(utf8.size()), bytes, sizeof bytes);
        if (length == 0)
            return kUnencodable;
        char decoded[16];
        const std::size_t decodedLength = convert(m_decoder, bytes, length, decoded, sizeof decoded);
        if (QByteArrayView(decoded, static_cast<qsizetype>(decodedLength)) != QByteArrayView(utf8))
            return kUnencodable;
        return codeOf(bytes, length);
    }

private:
    static inline const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

    // The length of the whole conversion, or 0 when any of it fails or is approximate.
    static std::size_t convert(iconv_t handle, char *in, std::size_t inLeft, char *out, std::size_t outSize)
    {
        std::size_t outLeft = outSize;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        const std::size_t result = iconv(handle, &in, &inLeft, &out, &outLeft);
        if (result == static_cast<std::size_t>(-1) || result > 0 || inLeft != 0)
            return 0;
        return outSize - outLeft;
    }

    iconv_t m_encoder;
    iconv_t m_decoder;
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
