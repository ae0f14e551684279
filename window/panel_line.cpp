#include "panel_line.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr QStringView kStripText = u"0123456789.";

int stripIndex(QChar c)
{
    if (c == u'.')
        return 10;
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

} // namespace

PanelLine::PanelLine(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText); // never markup; also spares the check for it at every change
}

const PanelLine::Strip &PanelLine::strip()
{
    const QColor text = palette().color(foregroundRole());
    const QColor background = palette().color(backgroundRole());
    const qreal ratio = devicePixelRatioF();
    if (!m_strip.image.isNull() && m_strip.font == font() && m_strip.text == text && m_strip.background == background
        && m_strip.image.devicePixelRatio() == ratio)
        return m_strip;

    const QFontMetricsF metrics(font());
    m_strip.edges[0] = 0;
    for (int i = 0; i < kCharacters; ++i)
        m_strip.edges[i + 1] = m_strip.edges[i] + static_cast<int>(std::ceil(metrics.horizontalAdvance(kStripText[i])));
    const QSize size(m_strip.edges[kCharacters], height());
    m_strip.image = QImage(size * ratio, QImage::Format_RGB32);
    m_strip.image.setDevicePixelRatio(ratio);
    m_strip.image.fill(background);
    QPainter painter(&m_strip.image);
    painter.setFont(font());
    painter.setPen(text);
    for (int i = 0; i < kCharacters; ++i) {
        const QRect cell(m_strip.edges[i], 0, m_strip.edges[i + 1] - m_strip.edges[i], size.height());
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, QString(kStripText[i]));
    }
    m_strip.font = font();
    m_strip.text = text;
    m_strip.background = background;
    return m_strip;
}

void PanelLine::paintEvent(QPaintEvent *event)
{
    const QString line = text();
    const bool digitsOnly = !line.isEmpty() && std::all_of(line.begin(), line.end(), [](QChar c) { return stripIndex(c) >= 0; });
    // The strip is opaque, so it needs the label to paint its own background.
    if (!digitsOnly || !autoFillBackground() || !isEnabled() || contentsRect() != rect()
        || alignment() != (Qt::AlignLeft | Qt::AlignVCenter)) {
        QLabel::paintEvent(event);
        return;
    }
    const Strip &characters = strip();
    const qreal ratio = characters.image.devicePixelRatio();
    QPainter painter(this);
    int x = 0;
    for (const QChar c : line) {
        const int i = stripIndex(c);
        const int width = characters.edges[i + 1] - characters.edges[i];
        painter.drawImage(QRect(x, 0, width, height()), characters.image,
                          QRectF(characters.edges[i] * ratio, 0, width * ratio, height() * ratio));
        x += width;
    }
}
