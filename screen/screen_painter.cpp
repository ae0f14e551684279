/*
 * Draws a laid-out scene from back to front: background, fills, QR code, then texts, leaving out
 * what lies outside the exposed region or belongs to a later reveal step. A running time's words
 * are worked out from the clock reading at each painting. The repaint area for a changed text
 * comes from the same placement as its drawing, so the two agree on where the characters stand.
 */
#include "screen_painter.h"

#include "qr_modules.h"
#include "seconds_format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kQuietZone = 4; // modules of white round the code, as readers need
constexpr qreal kFit = 0.97;  // as the layout: room for ink beyond a text's advance

void paintQr(QPainter &painter, const QRectF &box, const QrModules &qr)
{
    if (box.isEmpty() || qr.size() == 0)
        return;
    // The white goes down before the size check, so a box too small for the code still turns
    // white.
    painter.fillRect(box, Qt::white);
    const int total = qr.size() + 2 * kQuietZone;
    // Rounded down to a whole number, so modules are equally wide and meet without gaps. A code of
    // 25 modules in a box of 200 has a total of 33, so each is 6 wide and the first starts 1 + 24
    // = 25 from the edge.
    const qreal module = std::floor(std::min(box.width(), box.height()) / total);
    if (module < 1)
        return;
    const qreal left = box.left() + std::floor((box.width() - module * total) / 2) + kQuietZone * module;
    const qreal top = box.top() + std::floor((box.height() - module * total) / 2) + kQuietZone * module;
    for (int y = 0; y < qr.size(); ++y) {
        for (int x = 0; x < qr.size(); ++x) {
            if (qr.isDark(x, y))
                painter.fillRect(QRectF(left + x * module, top + y * module, module, module), Qt::black);
        }
    }
}

// A one-line text's font and left edge in its box.
struct Placed
{
    QFont font;
    qreal left = 0;
    qreal width = 0;
    bool shrunk = false;
};

Placed placedIn(const SceneText &item, const QString &text)
{
    Placed placed{item.font, 0, QFontMetricsF(item.font).horizontalAdvance(text), false};
    const qreal room = item.box.width() * kFit;
    // The size is cut down, not rounded, and kept at 1 or more. At 100 px, a text 500 wide in a
    // box of 400 has room for 388 and gets 77 px. The font must be sized in pixels, since
    // pixelSize() gives -1 for one sized in points.
    if (placed.width > room && placed.width > 0) {
        // A running time longer than its box was made for.
        placed.font.setPixelSize(std::max(1, static_cast<int>(placed.font.pixelSize() * room / placed.width)));
        // Measured again, because widths need not scale exactly with the pixel size.
        placed.width = QFontMetricsF(placed.font).horizontalAdvance(text);
        placed.shrunk = true;
    }
    placed.left = item.box.left() + (item.box.width() - placed.width) / 2;
    if (item.align & Qt::AlignLeft)
        placed.left = item.box.left() + item.box.width() * (1 - kFit) / 2;
    else if (item.align & Qt::AlignRight)
        placed.left = item.box.right() - item.box.width() * (1 - kFit) / 2 - placed.width;
    return placed;
}

void paintText(QPainter &painter, const SceneText &item, const QString &text)
{
    if (text.isEmpty())
        return;
    painter.setPen(item.colour);
    // Wrapped text is placed by Qt from its alignment: it is never shrunk and its baseline is not
    // used.
    if (item.align & Qt::TextWordWrap) {
        painter.setFont(item.font);
        // The width the layout measured it in, in the middle: room for ink
        // beyond the first and last advances.
        const QRectF box(item.box.left() + item.box.width() * (1 - kFit) / 2, item.box.top(), item.box.width() * kFit,
                         item.box.height());
        painter.drawText(box, static_cast<int>(item.align), text);
        return;
    }
    const Placed placed = placedIn(item, text);
    painter.setFont(placed.font);
    // Drawing at a point takes y as the baseline, not the top of the text.
    painter.drawText(QPointF(placed.left, item.box.top() + item.baseline), text);
}

} // namespace

QRectF ScreenPainter::changedPart(const SceneText &item, const QString &before, const QString &after)
{
    const Placed was = placedIn(item, before);
    const Placed is = placedIn(item, after);
    // The same left edge means the same width, so the unchanged leading characters have not moved.
    // The equal length also keeps before.at() in range in the loop below.
    if (before.size() != after.size() || was.shrunk || is.shrunk || was.left != is.left
        || !(item.align & Qt::AlignRight))
        return item.box;
    qsizetype first = 0;
    // From 12.34 to 12.39 this stops at 4, so just the last digit and its margin are repainted.
    while (first < after.size() && before.at(first) == after.at(first))
        ++first;
    // The texts are the same, so the empty rectangle means nothing to repaint.
    if (first == after.size())
        return {};
    // Right-aligned: the changed characters and all after them, with room
    // for their ink either side.
    const qreal tail = std::max(QFontMetricsF(is.font).horizontalAdvance(after.mid(first)),
                                QFontMetricsF(was.font).horizontalAdvance(before.mid(first)));
    const qreal room = 0.1 * is.font.pixelSize();
    const qreal left = std::max(item.box.left(), is.left + is.width - tail - room);
    return QRectF(left, item.box.top(), item.box.right() - left, item.box.height());
}

QString ScreenPainter::textAt(const SceneText &text, std::int64_t now)
{
    if (!text.runningSince)
        return text.text;
    // Clock readings are in microseconds: a difference of 2,500,000 gives 2.5. Subtracting as
    // integers first keeps the digits that a float of a large reading would lose.
    const double seconds = static_cast<double>(now - *text.runningSince) / 1'000'000.0;
    return QString::fromStdString(formatSeconds(static_cast<float>(seconds)));
}

void ScreenPainter::paintUnderTexts(QPainter &painter, const Scene &scene, int revealStep, const QrModules &qr,
                                    const QRegion &exposed)
{
    // Only what the exposed parts show: a refresh of the running times
    // exposes their boxes alone.
    for (const SceneFill &fill : scene.fills) {
        // toAlignedRect rounds outwards, so a partly covered pixel counts. The fill is drawn
        // whole, so the painter must be clipped to the exposed parts, or it would cover texts that
        // are not drawn again.
        if (fill.revealStep <= revealStep && exposed.intersects(fill.box.toAlignedRect()))
            painter.fillRect(fill.box, fill.colour);
    }
    if (exposed.intersects(scene.qrBox.toAlignedRect()))
        paintQr(painter, scene.qrBox, qr);
}

void ScreenPainter::paint(QPainter &painter, const Scene &scene, int revealStep, std::int64_t now, const QrModules &qr,
                          const QRegion &exposed)
{
    for (const QRect &part : exposed)
        painter.fillRect(part, scene.background);
    paintUnderTexts(painter, scene, revealStep, qr, exposed);
    // Texts come last, over the fills. Step 0 is always out, and at step 2 the parts of steps 0 to
    // 2 show.
    for (const SceneText &text : scene.texts) {
        if (text.revealStep <= revealStep && exposed.intersects(text.box.toAlignedRect()))
            paintText(painter, text, textAt(text, now));
    }
}
