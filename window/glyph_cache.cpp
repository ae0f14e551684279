/*
 * Turns the digits and the decimal point of one font into cropped images. setFont() and
 * setDevice() must come before ink(), which draws with the font, baseline, format and ratio they
 * store. A change in either discards the images and raises m_generation. ink() draws an image on
 * first request and keeps it by colour pair, character and 64th of a pixel.
 */
#include "glyph_cache.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr QStringView kCharacterList = u"0123456789.";

} // namespace

bool GlyphCache::setFont(const QFont &font, int lineHeight)
{
    // A refused font is remembered too: its raw font is invalid and m_hasCharacters is false, so
    // the two match and the lookup is not repeated.
    if (font.key() == m_fontKey && lineHeight == m_lineHeight && m_rawFont.isValid() == m_hasCharacters)
        return m_hasCharacters;
    clear();
    m_fontKey = font.key();
    m_lineHeight = lineHeight;
    m_rawFont = QRawFont::fromFont(font);
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(kCharacterList.toString());
    // Glyph index 0 stands for a missing character, so a font lacking even one of them is refused.
    m_hasCharacters = m_rawFont.isValid() && glyphs.size() == kCharacters && !glyphs.contains(0u);
    if (!m_hasCharacters) {
        m_rawFont = QRawFont();
        return false;
    }
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs);
    qreal top = 0, bottom = 0; // from the baseline
    for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
        m_glyphs[i] = glyphs[qsizetype(i)];
        m_advances[i] = advances[qsizetype(i)].x();
        const QRectF bounds = m_rawFont.boundingRect(m_glyphs[i]);
        m_bounds[i] = {bounds.left(), bounds.right()};
        top = std::min(top, bounds.top());
        bottom = std::max(bottom, bounds.bottom());
    }
    const QFontMetricsF metrics(font);
    // Centres the font's height in the line: with line height 17, height 13 and ascent 10, the
    // baseline is 2 + 10 = 12.
    m_baseline = (lineHeight - metrics.height()) / 2 + metrics.ascent();
    m_inkedRows = {std::max(static_cast<int>(std::floor(m_baseline + top)) - 2, 0),
                   std::min(static_cast<int>(std::ceil(m_baseline + bottom)) + 2, lineHeight)};
    return true;
}

void GlyphCache::setDevice(QImage::Format format, int ratio)
{
    if (format == m_format && ratio == m_ratio)
        return;
    m_inks.clear();
    // Points into m_inks, so it must be reset whenever the map is emptied.
    m_lastInks = nullptr;
    ++m_generation;
    m_format = format;
    m_ratio = ratio;
}

void GlyphCache::clear()
{
    m_inks.clear();
    m_lastInks = nullptr;
    ++m_generation;
    m_fontKey.clear();
    m_rawFont = QRawFont();
    m_hasCharacters = false;
}

std::pair<int, int> GlyphCache::inkedColumns(int character, qreal x) const
{
    // Floor and ceiling by truncation, which needs no call into the maths library.
    const auto floorOf = [](qreal v) {
        // The cast rounds towards zero, so only negative fractions need the step down: -2.3
        // becomes -2, then -3, while 2.3 stays 2.
        const int i = static_cast<int>(v);
        return i - (v < i ? 1 : 0);
    };
    const auto ceilOf = [](qreal v) {
        const int i = static_cast<int>(v);
        return i + (v > i ? 1 : 0);
    };
    const auto [left, right] = m_bounds[std::size_t(character)];
    return {floorOf(x + left) - 2, ceilOf(x + right) + 2};
}

const GlyphCache::Ink &GlyphCache::ink(int character, int sixtyFourths, QRgb pen, QRgb background)
{
    // Skips the map lookup while successive calls use the same two colours.
    if (!m_lastInks || m_lastColours != std::pair(pen, background)) {
        m_lastColours = {pen, background};
        m_lastInks = &m_inks[m_lastColours];
    }
    Ink &ink = (*m_lastInks)[std::size_t(character)][std::size_t(sixtyFourths)];
    if (ink.made)
        return ink;
    const int ratio = m_ratio;

    // The glyph drawn alone, with a glyph's room on either side, at the same
    // fraction of a pixel and the same baseline as in the line.
    const int room = static_cast<int>(std::ceil(m_advances[std::size_t(character)] * ratio)) + 2;
    QImage drawn(3 * room, m_lineHeight * ratio, m_format);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(QColor::fromRgba(background));
    // Read back from the image, because the format may store the background slightly differently
    // from the colour asked for.
    const QRgb blank = drawn.pixel(0, 0);
    {
        QPainter painter(&drawn);
        painter.setPen(QColor::fromRgba(pen));
        QGlyphRun run;
        run.setRawFont(m_rawFont);
        run.setGlyphIndexes({m_glyphs[std::size_t(character)]});
        // Painter positions are in logical pixels, hence the division: with room 12, 32
        // sixty-fourths and ratio 2, x is 6.25, which is device pixel 12.5.
        run.setPositions({QPointF((room + sixtyFourths / 64.0) / ratio, m_baseline)});
        painter.drawGlyphRun(QPointF(), run);
    }
    // The bounds start crossed, so a glyph that leaves no mark keeps last below first.
    int first = drawn.width(), last = -1;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != blank) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    // Set even when nothing was drawn, so that a blank glyph is not drawn again on each request.
    ink.made = true;
    if (last >= first) {
        ink.image = drawn.copy(first, 0, last - first + 1, drawn.height());
        ink.image.setDevicePixelRatio(ratio);
        // Offset in device pixels from the glyph's whole-pixel origin, negative when ink starts
        // before it: first 11 with room 12 gives -1.
        ink.left = first - room;
    }
    return ink;
}
