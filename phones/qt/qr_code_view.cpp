/*
 * Encodes a text as a QR code and paints it centred, in the largest whole-pixel modules that fit.
 * setText keeps the modules row by row, and painting reads that copy, so a resize needs no new
 * encoding.
 */
#include "qr_code_view.h"

#include <QPainter>

#include <qrcodegen.hpp>

#include <algorithm>

namespace {

constexpr int kQuietZone = 4; // modules of white around the code, as readers need

} // namespace

QrCodeView::QrCodeView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("参加用のQRコード"));
}

void QrCodeView::setText(const QString &text)
{
    // A text too long for a QR code throws here, before the code shown so far is touched.
    const auto code = qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    m_size = code.getSize();
    m_dark.assign(static_cast<std::size_t>(m_size * m_size), false);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x)
            m_dark[static_cast<std::size_t>(y * m_size + x)] = code.getModule(x, y);
    }
    setAccessibleDescription(text);
    update();
}

QSize QrCodeView::sizeHint() const
{
    return {480, 480};
}

QSize QrCodeView::minimumSizeHint() const
{
    const int side = (m_size + 2 * kQuietZone) * 3;
    return {side, side};
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_size == 0)
        return;
    const int total = m_size + 2 * kQuietZone;
    // Whole pixels keep the modules equal: a 29-module code is 37 with its margins, so 480 pixels
    // give 12 each, and the 36 left over are split between the two sides.
    const int module = std::max(1, std::min(width(), height()) / total);
    const int left = (width() - module * total) / 2 + kQuietZone * module;
    const int top = (height() - module * total) / 2 + kQuietZone * module;
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (isDark(x, y))
                painter.fillRect(left + x * module, top + y * module, module, module, Qt::black);
        }
    }
}
