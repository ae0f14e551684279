/*
 * Holds each line's text and paints it, either by copying ready-made glyph images into the backing
 * image or by drawing it through the widget's style. setText works out the smallest rectangle that
 * may differ and collects it; one queued call then turns all the collected rectangles into a
 * single update, which comes back as paintEvent. There each line tries the copying path first and
 * falls back to the style when copying is not possible. Glyph places are kept per line between
 * paints and are valid only for the cache generation and colours they were made with.
 */
#include "lower_lines.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr Qt::Alignment kAlignment = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

// An unset variable or one that is not a number reads as 0, and so selects the inks.
LowerLines::Drawing LowerLines::defaultDrawing()
{
    return qEnvironmentVariableIntValue("ZUNPOKO_PAINTED_LINES") == 1 ? Drawing::Painter : Drawing::Inks;
}

LowerLines::LowerLines(const QList<QRect> &lines, QWidget *parent, Drawing drawing)
    : QWidget(parent)
    , m_drawing(drawing)
{
    // A null rectangle united with another gives the other, so the bounds start from the first
    // line.
    QRect bounds;
    for (const QRect &line : lines)
        bounds |= line;
    setGeometry(bounds);
    QRegion mask;
    for (const QRect &line : lines) {
        Line each;
        // Lines are kept relative to this widget: with the bounds at (10, 40), a line at (10, 90)
        // in the parent is held at (0, 50).
        each.rect = line.translated(-bounds.topLeft());
        mask += each.rect;
        m_lines.push_back(each);
    }
    setMask(mask);
    // Qt erases nothing beneath an opaque widget before a paint, so paintEvent must fill every
    // pixel of a line it is asked for, background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void LowerLines::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange) {
        // The inks have font and colours blended in, so none survives the change. Resetting the
        // flag makes hasGlyphs set the cache's font again at its next call.
        m_glyphs.clear();
        m_glyphsChecked = false;
        update();
    }
    QWidget::changeEvent(event);
}

bool LowerLines::isDigits(const QString &text)
{
    // all_of is true for an empty text, hence the separate test: an empty line is filled, not
    // drawn from inks.
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return GlyphCache::indexOf(c) >= 0; });
}

// Asks the cache about the font only once after each change of font, palette or style. The first
// line's height stands for all, which relies on the lines being of one size.
bool LowerLines::hasGlyphs()
{
    if (!m_glyphsChecked) {
        m_glyphs.setFont(font(), m_lines.front().rect.height());
        m_glyphsChecked = true;
    }
    return m_glyphs.hasCharacters();
}

// Going from "12.345" to "12.349", the first five characters are skipped by summing their
// advances, and the result spans the ink of both the old 5 and the new 9. The old text counts as
// well, since its ink has to be wiped. If either text is not made of digits, the whole line is
// returned.
QRect LowerLines::changedPart(const Line &line, const QString &after, bool digits)
{
    const QString &before = line.text;
    const int width = line.rect.width();
    if (!digits || !drawsFromInks(line))
        return {0, 0, width, line.rect.height()};
    // The characters before the first that differs stand where they stood;
    // from it on, any may have changed or moved.
    qsizetype first = 0;
    qreal x = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first])
        x += m_glyphs.advance(GlyphCache::indexOf(before[first++]));
    int from = width, to = 0;
    for (const QString *text : {&before, &after}) {
        qreal end = x;
        for (qsizetype i = first; i < text->size(); ++i) {
            const int character = GlyphCache::indexOf((*text)[i]);
            const auto [left, right] = m_glyphs.inkedColumns(character, end);
            from = std::min(from, left);
            to = std::max(to, right);
            end += m_glyphs.advance(character);
        }
    }
    // Characters wholly beyond the line's right edge leave an empty width here, and setText then
    // asks for no repaint.
    from = std::max(from, 0);
    to = std::min(to, width);
    const auto [top, bottom] = m_glyphs.inkedRows();
    return {from, top, std::max(to - from, 0), bottom - top};
}

void LowerLines::setText(int n, const QString &text)
{
    Line &line = m_lines[std::size_t(n - 1)];
    if (text == line.text)
        return;
    const bool digits = isDigits(text);
    const QRect changed = changedPart(line, text, digits);
    // Places stay valid for the common beginning only: from "12.34" to "12.40" that is 3
    // characters, so the next place() starts at the fourth. changedPart has to run before this,
    // while the line still holds its old text.
    const qsizetype same
        = std::mismatch(text.begin(), text.end(), line.text.begin(), line.text.end()).first - text.begin();
    line.placedCharacters = std::min(line.placedCharacters, same);
    line.text = text;
    line.digits = digits;
    if (changed.isEmpty())
        return;
    // The changes of a frame are handed to the repaint in one region.
    if (m_changed.empty())
        QMetaObject::invokeMethod(this, &LowerLines::repaintChanged, Qt::QueuedConnection);
    // Only the first change queues the call; later ones join the list until repaintChanged empties
    // it.
    m_changed.push_back(changed.translated(line.rect.topLeft()));
}

void LowerLines::repaintChanged()
{
    // Made from rectangles in rows, each row from left to right, no two
    // touching: a line changed twice gives one rectangle.
    std::sort(m_changed.begin(), m_changed.end(), [](const QRect &a, const QRect &b) {
        return std::pair(a.top(), a.left()) < std::pair(b.top(), b.left());
    });
    std::vector<QRect> rects;
    for (const QRect &rect : m_changed) {
        // right() is the last column inside, so a rectangle ending at column 99 and one starting
        // at 100 touch and are joined.
        if (!rects.empty() && rects.back().top() == rect.top() && rects.back().right() + 1 >= rect.left())
            rects.back() |= rect;
        else
            rects.push_back(rect);
    }
    m_changed.clear();
    // Rectangles of one height lie in bands, as setRects needs them; lines
    // changed in full beside lines changed in their inked rows do not.
    QRegion region;
    if (std::all_of(rects.begin(), rects.end(),
                    [&](const QRect &rect) { return rect.height() == rects.front().height(); })) {
        region.setRects(rects.data(), int(rects.size()));
    } else {
        for (const QRect &rect : rects)
            region += rect;
    }
    update(region);
}

void LowerLines::setLineBackground(int n, QPalette::ColorRole role)
{
    Line &line = m_lines[std::size_t(n - 1)];
    if (role == line.background)
        return;
    line.background = role;
    update(line.rect);
}

void LowerLines::place(Line &line, int ratio, QRgb pen, QRgb background)
{
    // Inks of another generation may be gone, so their pointers must not be followed. With the
    // count at 0, the loop below drops every place without looking at its ink.
    if (line.placedGeneration != m_glyphs.generation() || line.placedColours != std::pair(pen, background))
        line.placedCharacters = 0;
    // Characters without ink have no entry, so entries are matched by their place in the text, not
    // by their number.
    while (!line.placed.empty() && line.placed.back().character >= line.placedCharacters)
        line.placed.pop_back();
    // Worked out again for the places kept, since an overlap may have involved a character that
    // has just been dropped.
    line.placedExactly = true;
    qreal x = 0;
    for (qsizetype n = 0; n < line.placedCharacters; ++n)
        x += m_glyphs.advance(GlyphCache::indexOf(line.text[n]));
    int inked = INT_MIN; // the first column after the last ink placed
    for (const Placed &each : line.placed) {
        line.placedExactly = line.placedExactly && each.left >= inked;
        inked = each.left + each.ink->image.width();
    }
    for (qsizetype n = line.placedCharacters; n < line.text.size(); ++n) {
        const int i = GlyphCache::indexOf(line.text[n]);
        // In sixty-fourths of a device pixel, as glyph positions are kept.
        const long position = std::lround(x * ratio * 64);
        // With x at 7.25 and a ratio of 2, position is 928: whole pixel 14 and fraction 32, half a
        // pixel. Rounding from the running sum each time keeps errors from adding up along the
        // text.
        const GlyphCache::Ink &ink = m_glyphs.ink(i, static_cast<int>(position % 64), pen, background);
        x += m_glyphs.advance(i);
        if (ink.image.isNull())
            continue;
        const int left = static_cast<int>(position / 64) + ink.left;
        // Two glyphs that ink one column: only blending both gets it right.
        line.placedExactly = line.placedExactly && left >= inked;
        inked = left + ink.image.width();
        line.placed.push_back({&ink, left, n});
    }
    line.placedCharacters = line.text.size();
    line.placedGeneration = m_glyphs.generation();
    line.placedColours = {pen, background};
}

bool LowerLines::drawInks(Line &line, const QRect &part, QImage &target, QPoint origin, int ratio, QRgb pen,
                          QRgb background)
{
    // Must come before the generation is compared, as a new format or ratio drops the inks and
    // changes it.
    m_glyphs.setDevice(target.format(), ratio);
    if (line.placedGeneration != m_glyphs.generation() || line.placedColours != std::pair(pen, background)
        || line.placedCharacters < line.text.size())
        place(line, ratio, pen, background);
    // Nothing has been written to the image yet, so the caller can still draw the line as a label.
    if (!line.placedExactly)
        return false;

    // Each row of the part: the inks' columns copied, the columns between them
    // the background, clipped to the line as a glyph would be.
    const int from = (part.left() - line.rect.left()) * ratio, to = (part.right() + 1 - line.rect.left()) * ratio;
    // Device pixels from the line's corner: at ratio 2, a part covering columns 110 to 119 of a
    // line starting at 100 gives from 20 and to 40.
    const int top = (part.top() - line.rect.top()) * ratio, rows = part.height() * ratio;
    const int bytesPerPixel = target.depth() / 8;
    const qsizetype stride = target.bytesPerLine();
    // Points at the line's left edge but the part's first row, so columns index it directly while
    // y counts from the part's top.
    uchar *rowStart = target.bits() + (origin.y() + line.rect.top() * ratio + top) * stride
                      + (origin.x() + line.rect.left() * ratio) * bytesPerPixel;
    // The inks' parts within the part's columns, from its first row.
    struct Piece
    {
        const uchar *source;
        qsizetype stride;
        int start, end;
    };
    std::array<Piece, 32> pieces;
    std::size_t count = 0;
    for (const Placed &each : line.placed) {
        const QImage &image = each.ink->image;
        // An ink at column 36, 10 wide, in a part from 20 to 40 is cut to columns 36 to 40.
        const int start = std::max(from, each.left), end = std::min(to, each.left + image.width());
        if (start >= end || count == pieces.size())
            continue;
        const qsizetype inkStride = image.bytesPerLine();
        pieces[count++]
            = {image.constBits() + top * inkStride + (start - each.left) * bytesPerPixel, inkStride, start, end};
    }
    // An opaque colour is its own pixel in the usual 32-bit formats.
    const QImage::Format format = target.format();
    if (qAlpha(background) == 255
        && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
            || format == QImage::Format_ARGB32_Premultiplied)) {
        const auto pixel = quint32(background);
        for (int y = 0; y < rows; ++y) {
            auto *row = reinterpret_cast<quint32 *>(rowStart + y * stride);
            int column = from;
            // One sweep is enough because the pieces run from left to right without overlapping,
            // which placedExactly has established.
            for (std::size_t n = 0; n < count; ++n) {
                const Piece &piece = pieces[n];
                for (; column < piece.start; ++column)
                    row[column] = pixel;
                std::memcpy(row + piece.start, piece.source + y * piece.stride,
                            std::size_t(piece.end - piece.start) * sizeof(quint32));
                column = piece.end;
            }
            for (; column < to; ++column)
                row[column] = pixel;
        }
        return true;
    }
    // For other formats, filling one pixel lets Qt convert the colour, and its bytes are then
    // repeated.
    QImage blank(1, 1, format);
    blank.fill(QColor::fromRgba(background));
    const uchar *blankPixel = blank.constBits();
    auto fill = [&](uchar *row, int start, int end) {
        for (int column = start; column < end; ++column)
            std::memcpy(row + column * bytesPerPixel, blankPixel, std::size_t(bytesPerPixel));
    };
    for (int y = 0; y < rows; ++y) {
        uchar *row = rowStart + y * stride;
        int column = from;
        for (std::size_t n = 0; n < count; ++n) {
            const Piece &piece = pieces[n];
            fill(row, column, piece.start);
            std::memcpy(row + piece.start * bytesPerPixel, piece.source + y * piece.stride,
                        std::size_t(piece.end - piece.start) * std::size_t(bytesPerPixel));
            column = piece.end;
        }
        fill(row, column, to);
    }
    return true;
}

// The text is laid out in the whole line and merely clipped to the part, so it stands in the same
// place whichever part is repainted. Restoring the painter lifts the clip before the next line is
// drawn.
void LowerLines::drawAsLabel(QPainter &painter, const Line &line, const QRect &part)
{
    painter.save();
    painter.setClipRect(part);
    painter.fillRect(part, palette().brush(line.background));
    style()->drawItemText(&painter, line.rect, kAlignment, palette(), isEnabled(), line.text, QPalette::WindowText);
    painter.restore();
}

void LowerLines::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Inks are copied exactly only into an image, at whole device pixels. The
    // copy goes straight into the image: the painter clips to this widget's
    // region to repaint, which holds every part copied.
    QPaintDevice *device = painter.paintEngine()->paintDevice();
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    const QPointF origin = toDevice.map(QPointF());
    auto *image = device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    // Rules out rotation, shearing, unequal or fractional scales such as 1.5, origins between
    // pixels and formats whose pixels are not whole bytes; drawInks counts in whole pixels and
    // bytes.
    const bool copies = m_drawing == Drawing::Inks && image && toDevice.type() <= QTransform::TxScale
                        && ratio == toDevice.m22() && ratio == std::round(ratio) && ratio >= 1
                        && origin == origin.toPoint() && image->depth() % 8 == 0;
    const int wholeRatio = static_cast<int>(ratio);
    const QRgb pen = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText).rgba();

    for (const QRect &dirty : event->region()) {
        for (Line &line : m_lines) {
            // Most lines miss most rectangles: tested before any QRect is made.
            if (dirty.right() < line.rect.left() || dirty.left() > line.rect.right() || dirty.bottom() < line.rect.top()
                || dirty.top() > line.rect.bottom())
                continue;
            const QRect part = dirty & line.rect;
            const QRgb background = palette().color(line.background).rgba();
            if (copies && drawsFromInks(line)
                && drawInks(line, part, *image, origin.toPoint(), wholeRatio, pen, background))
                continue;
            if (line.text.isEmpty())
                painter.fillRect(part, palette().brush(line.background));
            else
                drawAsLabel(painter, line, part);
        }
    }
}
