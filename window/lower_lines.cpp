#include "lower_lines.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr Qt::Alignment kAlignment = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

LowerLines::LowerLines(const QList<QRect> &lines, QWidget *parent)
    : QWidget(parent)
{
    QRect bounds;
    for (const QRect &line : lines)
        bounds |= line;
    setGeometry(bounds);
    QRegion mask;
    for (const QRect &line : lines) {
        Line each;
        each.rect = line.translated(-bounds.topLeft());
        mask += each.rect;
        m_lines.push_back(each);
    }
    setMask(mask);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void LowerLines::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange) {
        m_glyphs.clear();
        m_glyphsChecked = false;
        update();
    }
    QWidget::changeEvent(event);
}

bool LowerLines::drawsFromInks(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return GlyphCache::indexOf(c) >= 0; })
           && hasGlyphs();
}

bool LowerLines::hasGlyphs()
{
    if (!m_glyphsChecked) {
        m_glyphs.setFont(font(), m_lines.front().rect.height());
        m_glyphsChecked = true;
    }
    return m_glyphs.hasCharacters();
}

std::pair<int, int> LowerLines::changedColumns(const QString &before, const QString &after)
{
    const int width = m_lines.front().rect.width();
    if (!drawsFromInks(before) || !drawsFromInks(after))
        return {0, width};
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
    return {std::max(from, 0), std::min(to, width)};
}

void LowerLines::setText(int n, const QString &text)
{
    Line &line = m_lines[std::size_t(n - 1)];
    if (text == line.text)
        return;
    const auto [from, to] = changedColumns(line.text, text);
    line.text = text;
    if (to <= from)
        return;
    // The changes of a frame are handed to the repaint in one region.
    if (m_changed.empty())
        QMetaObject::invokeMethod(this, &LowerLines::repaintChanged, Qt::QueuedConnection);
    m_changed.emplace_back(line.rect.left() + from, line.rect.top(), to - from, line.rect.height());
}

void LowerLines::repaintChanged()
{
    QRegion region;
    region.setRects(m_changed.data(), int(m_changed.size()));
    m_changed.clear();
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

bool LowerLines::drawInks(const Line &line, const QRect &part, QImage &target, QPoint origin, int ratio, QRgb pen,
                          QRgb background)
{
    m_glyphs.setDevice(target.format(), ratio);
    // Where each ink goes, in device pixels from the line's left.
    struct Placed
    {
        const GlyphCache::Ink *ink;
        int left;
    };
    std::array<Placed, 32> placed{};
    const QString &text = line.text;
    if (text.size() > qsizetype(placed.size()))
        return false;
    qreal x = 0;
    int inked = INT_MIN; // the first column after the last ink placed
    for (qsizetype n = 0; n < text.size(); ++n) {
        const int i = GlyphCache::indexOf(text[n]);
        // In sixty-fourths of a device pixel, as glyph positions are kept.
        const long position = std::lround(x * ratio * 64);
        const GlyphCache::Ink &ink = m_glyphs.ink(i, static_cast<int>(position % 64), pen, background);
        const int left = static_cast<int>(position / 64) + ink.left;
        if (!ink.image.isNull()) {
            if (left < inked)
                return false; // two glyphs ink one column: only blending both gets it right
            inked = left + ink.image.width();
        }
        placed[std::size_t(n)] = {&ink, left};
        x += m_glyphs.advance(i);
    }

    // The part's rows: the background, then each ink's columns within it,
    // clipped to the line as a glyph would be.
    const int from = (part.left() - line.rect.left()) * ratio, to = (part.right() + 1 - line.rect.left()) * ratio;
    const int top = (part.top() - line.rect.top()) * ratio, rows = part.height() * ratio;
    const int bytesPerPixel = target.depth() / 8;
    const qsizetype stride = target.bytesPerLine();
    uchar *rowStart = target.bits() + (origin.y() + line.rect.top() * ratio + top) * stride
                      + (origin.x() + line.rect.left() * ratio) * bytesPerPixel;
    // An opaque colour is its own pixel in the usual 32-bit formats.
    const bool rgb32 = qAlpha(background) == 255
                       && (target.format() == QImage::Format_RGB32 || target.format() == QImage::Format_ARGB32
                           || target.format() == QImage::Format_ARGB32_Premultiplied);
    QImage blank;
    if (!rgb32) {
        blank = QImage(1, 1, target.format());
        blank.fill(QColor::fromRgba(background));
    }
    const uchar *blankPixel = blank.constBits();
    for (int y = 0; y < rows; ++y) {
        uchar *row = rowStart + y * stride;
        if (rgb32) {
            std::fill_n(reinterpret_cast<quint32 *>(row) + from, to - from, quint32(background));
        } else {
            for (int column = from; column < to; ++column)
                std::memcpy(row + column * bytesPerPixel, blankPixel, std::size_t(bytesPerPixel));
        }
    }
    for (qsizetype n = 0; n < text.size(); ++n) {
        const Placed &each = placed[std::size_t(n)];
        const QImage &image = each.ink->image;
        if (image.isNull())
            continue;
        const int start = std::max(from, each.left), end = std::min(to, each.left + image.width());
        if (start >= end)
            continue;
        const qsizetype sourceStride = image.bytesPerLine();
        const uchar *source = image.constBits() + top * sourceStride + (start - each.left) * bytesPerPixel;
        if (rgb32) {
            // A few pixels a row: a plain loop beats a call to memcpy.
            for (int y = 0; y < rows; ++y) {
                const auto *pixels = reinterpret_cast<const quint32 *>(source + y * sourceStride);
                auto *into = reinterpret_cast<quint32 *>(rowStart + y * stride) + start;
                for (int i = 0; i < end - start; ++i)
                    into[i] = pixels[i];
            }
            continue;
        }
        const auto bytes = std::size_t(end - start) * std::size_t(bytesPerPixel);
        for (int y = 0; y < rows; ++y)
            std::memcpy(rowStart + y * stride + start * bytesPerPixel, source + y * sourceStride, bytes);
    }
    return true;
}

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
    const bool copies = image && toDevice.type() <= QTransform::TxScale && ratio == toDevice.m22()
                        && ratio == std::round(ratio) && ratio >= 1 && origin == origin.toPoint()
                        && image->depth() % 8 == 0;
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
            if (copies && drawsFromInks(line.text)
                && drawInks(line, part, *image, origin.toPoint(), wholeRatio, pen, background))
                continue;
            if (line.text.isEmpty())
                painter.fillRect(part, palette().brush(line.background));
            else
                drawAsLabel(painter, line, part);
        }
    }
}
