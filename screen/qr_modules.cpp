/*
 * Encodes a text at medium error correction and copies the code's modules out row by row; an empty
 * text, or a build without the library, leaves size 0.
 */
#include "qr_modules.h"

#if defined(ZUNPOKO_SCREEN_QR)
#include <qrcodegen.hpp>
#endif

QrModules::QrModules(const std::string &text)
{
    if (text.empty())
        return;
#if defined(ZUNPOKO_SCREEN_QR)
    const auto code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    m_size = code.getSize();
    m_dark.assign(static_cast<std::size_t>(m_size * m_size), false);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x)
            m_dark[static_cast<std::size_t>(y * m_size + x)] = code.getModule(x, y);
    }
#endif
}
