#include "panel_line.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr QStringView kDigits = u"0123456789.";

int digitIndex(QChar c)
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

void PanelLine::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_rawFont = QRawFont();
    QLabel::changeEvent(event);
}

bool PanelLine::prepareGlyphs()
{
    if (m_rawFont.isValid())
        return true;
    QRawFont rawFont = QRawFont::fromFont(font());
    const QList<quint32> glyphs = rawFont.glyphIndexesForString(kDigits.toString());
    if (!rawFont.isValid() || glyphs.size() != qsizetype(m_glyphs.size()) || glyphs.contains(0u))
        return false; // the font lacks a digit: leave it to the label's fallback fonts
    const QList<QPointF> advances = rawFont.advancesForGlyphIndexes(glyphs);
    for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
        m_glyphs[i] = glyphs[qsizetype(i)];
        m_advances[i] = advances[qsizetype(i)].x();
    }
    const QFontMetricsF metrics(font());
    m_ascent = metrics.ascent();
    m_height = metrics.height();
    m_rawFont = rawFont;
    m_run.setRawFont(m_rawFont);
    return true;
}

void PanelLine::paintEvent(QPaintEvent *event)
{
    const QString line = text();
    const bool digitsOnly = !line.isEmpty() && std::all_of(line.begin(), line.end(), [](QChar c) { return digitIndex(c) >= 0; });
    if (!digitsOnly || contentsRect() != rect() || alignment() != (Qt::AlignLeft | Qt::AlignVCenter) || !prepareGlyphs()) {
        QLabel::paintEvent(event);
        return;
    }

    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(line.size());
    positions.reserve(line.size());
    // Where a label puts the baseline of a vertically centred line.
    const qreal baseline = (height() - m_height) / 2 + m_ascent;
    qreal x = 0;
    for (const QChar c : line) {
        const auto i = static_cast<std::size_t>(digitIndex(c));
        glyphs.append(m_glyphs[i]);
        positions.append(QPointF(x, baseline));
        x += m_advances[i];
    }
    m_run.setGlyphIndexes(glyphs);
    m_run.setPositions(positions);

    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawGlyphRun(QPointF(), m_run);
}
