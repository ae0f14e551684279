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
        for (Line &line : m_lines)
            line.composedText.clear();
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
    // A character is unchanged where the same one stands at the same place.
    int from = INT_MAX, to = INT_MIN;
    qreal xBefore = 0, xAfter = 0;
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
        const int b = i < before.size() ? GlyphCache::indexOf(before[i]) : -1;
        const int a = i < after.size() ? GlyphCache::indexOf(after[i]) : -1;
        if (a != b || xBefore != xAfter) {
            for (const auto &[character, x] : {std::pair(b, xBefore), std::pair(a, xAfter)}) {
                if (character < 0)
                    continue;
                const auto [left, right] = m_glyphs.inkedColumns(character, x);
                from = std::min(from, left);
                to = std::max(to, right);
            }
        }
        xBefore += b >= 0 ? m_glyphs.advance(b) : 0;
        xAfter += a >= 0 ? m_glyphs.advance(a) : 0;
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
    if (to > from)
        update(line.rect.left() + from, line.rect.top(), to - from, line.rect.height());
}

void LowerLines::setLineBackground(int n, QPalette::ColorRole role)
{
    Line &line = m_lines[std::size_t(n - 1)];
    if (role == line.background)
        return;
    line.background = role;
    update(line.rect);
}

bool LowerLines::compose(Line &line, QImage::Format format, int ratio, QRgb pen, QRgb background)
{
    const QSize size = line.rect.size() * ratio;
    if (line.composedText == line.text && line.composedPen == pen && line.composedBackground == background
        && line.composed.format() == format && line.composed.size() == size)
        return true;
    m_glyphs.setDevice(format, ratio);
    if (line.composed.format() != format || line.composed.size() != size || line.composedBackground != background
        || line.composedPen != pen) {
        line.composed = QImage(size, format);
        line.composed.setDevicePixelRatio(ratio);
        line.composed.fill(QColor::fromRgba(background));
        line.blankRow = QByteArray(reinterpret_cast<const char *>(line.composed.constScanLine(0)), line.composed.bytesPerLine());
        line.placed.clear();
    }
    line.composedText.clear();

    const QString &text = line.text;
    std::vector<Placed> &placed = m_placing;
    placed.resize(std::size_t(text.size()));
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

    // Only the inks that moved or changed are blanked and copied anew; no two
    // inks share a column, so each can be blanked alone.
    const int bytesPerPixel = line.composed.depth() / 8;
    uchar *composed = line.composed.bits();
    const qsizetype stride = line.composed.bytesPerLine();
    auto columns = [&size](const Placed &each) {
        const int width = each.ink->image.isNull() ? 0 : each.ink->image.width();
        return std::pair(std::max(0, each.left), std::min(size.width(), each.left + width));
    };
    for (std::size_t n = 0; n < line.placed.size(); ++n) {
        if (n < placed.size() && placed[n] == line.placed[n])
            continue;
        const auto [from, to] = columns(line.placed[n]);
        for (int y = 0; from < to && y < size.height(); ++y)
            std::memcpy(composed + y * stride + from * bytesPerPixel, line.blankRow.constData() + from * bytesPerPixel,
                        std::size_t(to - from) * bytesPerPixel);
    }
    for (std::size_t n = 0; n < placed.size(); ++n) {
        if (n < line.placed.size() && placed[n] == line.placed[n])
            continue;
        const Placed &each = placed[n];
        const auto [from, to] = columns(each);
        if (from >= to)
            continue;
        // Clipped to the line, as the glyph would be.
        const QImage &image = each.ink->image;
        const uchar *source = image.constBits() + (from - each.left) * bytesPerPixel;
        const qsizetype sourceStride = image.bytesPerLine();
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(composed + y * stride + from * bytesPerPixel, source + y * sourceStride,
                        std::size_t(to - from) * bytesPerPixel);
    }
    line.placed.swap(placed);
    line.composedText = text;
    line.composedPen = pen;
    line.composedBackground = background;
    return true;
}

void LowerLines::copy(const Line &line, const QRect &part, QImage &target, QPoint origin, int ratio)
{
    const QRect source((part.topLeft() - line.rect.topLeft()) * ratio, part.size() * ratio);
    const QPoint at = origin + part.topLeft() * ratio;
    const int bytesPerPixel = target.depth() / 8;
    const auto bytes = std::size_t(source.width()) * std::size_t(bytesPerPixel);
    const qsizetype targetStride = target.bytesPerLine(), sourceStride = line.composed.bytesPerLine();
    uchar *to = target.bits() + at.y() * targetStride + at.x() * bytesPerPixel;
    const uchar *from = line.composed.constBits() + source.y() * sourceStride + source.x() * bytesPerPixel;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(to + y * targetStride, from + y * sourceStride, bytes);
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
    const QImage::Format format = copies ? image->format() : QImage::Format_Invalid;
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
            if (copies && drawsFromInks(line.text) && compose(line, format, wholeRatio, pen, background))
                copy(line, part, *image, origin.toPoint(), wholeRatio);
            else if (line.text.isEmpty())
                painter.fillRect(part, palette().brush(line.background));
            else
                drawAsLabel(painter, line, part);
        }
    }
}
