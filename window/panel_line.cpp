#include "panel_line.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace {

constexpr QStringView kDigits = u"0123456789.";

int digitIndex(QChar c)
{
    if (c == u'.')
        return 10;
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// font, line height, pen, background, image format, device pixel ratio
using InkSetKey = std::tuple<QString, int, QRgb, QRgb, QImage::Format, int>;

} // namespace

PanelLine::PanelLine(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText); // never markup; also spares the check for it at every change
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelLine::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_rawFont = QRawFont();
        m_inkSet = nullptr;
    }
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

void PanelLine::drawGlyphRun(QPainter &painter, const QString &line)
{
    // Where a label puts the baseline of a vertically centred line.
    const qreal baseline = (height() - m_height) / 2 + m_ascent;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(line.size());
    positions.reserve(line.size());
    qreal x = 0;
    for (const QChar c : line) {
        const auto i = static_cast<std::size_t>(digitIndex(c));
        glyphs.append(m_glyphs[i]);
        positions.append(QPointF(x, baseline));
        x += m_advances[i];
    }
    m_run.setGlyphIndexes(glyphs);
    m_run.setPositions(positions);
    painter.drawGlyphRun(QPointF(), m_run);
}

const PanelLine::Ink &PanelLine::inkOf(std::size_t character, int sixtyFourths)
{
    Ink &ink = m_inkSet->inks[character][std::size_t(sixtyFourths)];
    if (ink.made)
        return ink;
    const int ratio = m_inkRatio;
    const QColor background = QColor::fromRgba(m_inkBackground);

    // The glyph drawn alone, with a glyph's room on either side, at the same
    // fraction of a pixel and the same baseline as in the line.
    const int room = static_cast<int>(std::ceil(m_advances[character] * ratio)) + 2;
    QImage drawn(3 * room, height() * ratio, m_inkFormat);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(background);
    const QRgb blank = drawn.pixel(0, 0);
    {
        QPainter painter(&drawn);
        painter.setPen(QColor::fromRgba(m_inkPen));
        QGlyphRun run;
        run.setRawFont(m_rawFont);
        run.setGlyphIndexes({m_glyphs[character]});
        const qreal baseline = (height() - m_height) / 2 + m_ascent;
        run.setPositions({QPointF((room + sixtyFourths / 64.0) / ratio, baseline)});
        painter.drawGlyphRun(QPointF(), run);
    }
    int first = drawn.width(), last = -1;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != blank) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    ink.made = true;
    if (last >= first) {
        ink.image = drawn.copy(first, 0, last - first + 1, drawn.height());
        ink.image.setDevicePixelRatio(ratio);
        ink.left = first - room;
    }
    return ink;
}

bool PanelLine::drawInks(QPainter &painter, const QString &line, const QColor &penColour)
{
    const QPaintDevice *device = painter.paintEngine()->paintDevice();
    const qreal ratio = device->devicePixelRatioF();
    if (device->devType() != QInternal::Image || ratio != std::round(ratio) || !painter.transform().isIdentity())
        return false;
    const QImage::Format format = static_cast<const QImage *>(device)->format();
    if (static_cast<const QImage *>(device)->depth() % 8 != 0)
        return false;
    const QRgb pen = penColour.rgba();
    const QRgb background = palette().color(backgroundRole()).rgba();
    const int wholeRatio = static_cast<int>(ratio);
    const QSize size = this->size() * wholeRatio;
    if (!m_inkSet || pen != m_inkPen || background != m_inkBackground || format != m_inkFormat
        || wholeRatio != m_inkRatio || size != m_composed.size()) {
        static std::map<InkSetKey, InkSet> sets;
        m_inkSet = &sets[InkSetKey(font().key(), height(), pen, background, format, wholeRatio)];
        m_inkPen = pen;
        m_inkBackground = background;
        m_inkFormat = format;
        m_inkRatio = wholeRatio;
        m_composed = QImage(size, format);
        m_composed.setDevicePixelRatio(wholeRatio);
        m_composed.fill(QColor::fromRgba(background));
        m_blankRow = QByteArray(reinterpret_cast<const char *>(m_composed.constScanLine(0)), m_composed.bytesPerLine());
        m_inkedColumns = {0, 0};
    }

    struct Placed
    {
        const Ink *ink;
        int left;
    };
    std::array<Placed, 64> placed{};
    if (line.size() > qsizetype(placed.size()))
        return false;
    qreal x = 0;
    int inked = INT_MIN; // the first column after the last ink placed
    for (qsizetype n = 0; n < line.size(); ++n) {
        const auto i = static_cast<std::size_t>(digitIndex(line[n]));
        // In sixty-fourths of a device pixel, as glyph positions are kept.
        const long position = std::lround(x * wholeRatio * 64);
        const Ink &ink = inkOf(i, static_cast<int>(position % 64));
        const int left = static_cast<int>(position / 64) + ink.left;
        if (!ink.image.isNull()) {
            if (left < inked)
                return false; // two glyphs ink one column: only blending both gets it right
            inked = left + ink.image.width();
        }
        placed[std::size_t(n)] = {&ink, left};
        x += m_advances[i];
    }
    const int bytesPerPixel = m_composed.depth() / 8;
    uchar *composed = m_composed.bits();
    const qsizetype composedStride = m_composed.bytesPerLine();
    // Only the columns the last text inked differ from the background.
    const auto [wasFrom, wasTo] = m_inkedColumns;
    for (int y = 0; wasTo > wasFrom && y < size.height(); ++y) {
        std::memcpy(composed + y * composedStride + wasFrom * bytesPerPixel,
                    m_blankRow.constData() + wasFrom * bytesPerPixel, std::size_t(wasTo - wasFrom) * bytesPerPixel);
    }
    m_inkedColumns = {size.width(), 0};
    for (qsizetype n = 0; n < line.size(); ++n) {
        const Placed &each = placed[std::size_t(n)];
        const QImage &image = each.ink->image;
        // Clipped to the line, as the glyph would be.
        const int from = std::max(0, -each.left);
        const int to = std::min(image.width(), size.width() - each.left);
        if (image.isNull() || from >= to)
            continue;
        const uchar *source = image.constBits() + from * bytesPerPixel;
        const qsizetype sourceStride = image.bytesPerLine();
        uchar *target = composed + (each.left + from) * bytesPerPixel;
        const auto bytes = std::size_t(to - from) * bytesPerPixel;
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(target + y * composedStride, source + y * sourceStride, bytes);
        m_inkedColumns.first = std::min(m_inkedColumns.first, each.left + from);
        m_inkedColumns.second = std::max(m_inkedColumns.second, each.left + to);
    }
    painter.drawImage(QPointF(), m_composed);
    return true;
}

void PanelLine::paintEvent(QPaintEvent *event)
{
    const QString line = text();
    const bool digitsOnly = !line.isEmpty() && std::all_of(line.begin(), line.end(), [](QChar c) { return digitIndex(c) >= 0; });
    const bool drawsGlyphs = digitsOnly && contentsRect() == rect()
                             && alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && prepareGlyphs();

    const QColor pen = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
    QPainter painter(this);
    if (drawsGlyphs && drawInks(painter, line, pen))
        return;
    painter.fillRect(event->rect(), palette().brush(backgroundRole()));
    if (drawsGlyphs) {
        painter.setPen(pen);
        drawGlyphRun(painter, line);
        return;
    }
    painter.end();
    QLabel::paintEvent(event);
}
