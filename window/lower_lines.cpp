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
        for (Line &line : m_lines)
            line.composedText.clear();
        update();
    }
    QWidget::changeEvent(event);
}

bool LowerLines::drawsFromInks(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return GlyphCache::indexOf(c) >= 0; })
           && m_glyphs.setFont(font(), m_lines.front().rect.height());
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
    if (line.composed.format() != format || line.composed.size() != size || line.composedBackground != background) {
        line.composed = QImage(size, format);
        line.composed.setDevicePixelRatio(ratio);
        line.composed.fill(QColor::fromRgba(background));
        line.blankRow = QByteArray(reinterpret_cast<const char *>(line.composed.constScanLine(0)), line.composed.bytesPerLine());
        line.inkedColumns = {0, 0};
    }
    line.composedText.clear();

    struct Placed
    {
        const GlyphCache::Ink *ink;
        int left;
    };
    std::array<Placed, 64> placed{};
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
    const int bytesPerPixel = line.composed.depth() / 8;
    uchar *composed = line.composed.bits();
    const qsizetype stride = line.composed.bytesPerLine();
    // Only the columns the last text inked differ from the background.
    const auto [wasFrom, wasTo] = line.inkedColumns;
    for (int y = 0; wasTo > wasFrom && y < size.height(); ++y) {
        std::memcpy(composed + y * stride + wasFrom * bytesPerPixel, line.blankRow.constData() + wasFrom * bytesPerPixel,
                    std::size_t(wasTo - wasFrom) * bytesPerPixel);
    }
    line.inkedColumns = {size.width(), 0};
    for (qsizetype n = 0; n < text.size(); ++n) {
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
            std::memcpy(target + y * stride, source + y * sourceStride, bytes);
        line.inkedColumns.first = std::min(line.inkedColumns.first, each.left + from);
        line.inkedColumns.second = std::max(line.inkedColumns.second, each.left + to);
    }
    line.composedText = text;
    line.composedPen = pen;
    line.composedBackground = background;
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
    // Inks are copied exactly only onto an image at a whole device pixel ratio.
    const QPaintDevice *device = painter.paintEngine()->paintDevice();
    const qreal ratio = device->devicePixelRatioF();
    const bool image = device->devType() == QInternal::Image && ratio == std::round(ratio)
                       && painter.transform().isIdentity()
                       && static_cast<const QImage *>(device)->depth() % 8 == 0;
    const QImage::Format format = image ? static_cast<const QImage *>(device)->format() : QImage::Format_Invalid;
    const int wholeRatio = static_cast<int>(ratio);
    const QRgb pen = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText).rgba();

    for (const QRect &dirty : event->region()) {
        for (Line &line : m_lines) {
            const QRect part = dirty & line.rect;
            if (part.isEmpty())
                continue;
            const QRgb background = palette().color(line.background).rgba();
            if (image && drawsFromInks(line.text) && compose(line, format, wholeRatio, pen, background)) {
                const QRect source((part.topLeft() - line.rect.topLeft()) * wholeRatio, part.size() * wholeRatio);
                painter.drawImage(part, line.composed, source);
            } else if (line.text.isEmpty()) {
                painter.fillRect(part, palette().brush(line.background));
            } else {
                drawAsLabel(painter, line, part);
            }
        }
    }
}
