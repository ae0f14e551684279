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
    painter.fillRect(box, Qt::white);
    const int total = qr.size() + 2 * kQuietZone;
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

void paintText(QPainter &painter, const SceneText &item, const QString &text)
{
    if (text.isEmpty())
        return;
    painter.setPen(item.colour);
    if (item.align & Qt::TextWordWrap) {
        painter.setFont(item.font);
        // The width the layout measured it in, in the middle: room for ink
        // beyond the first and last advances.
        const QRectF box(item.box.left() + item.box.width() * (1 - kFit) / 2, item.box.top(), item.box.width() * kFit,
                         item.box.height());
        painter.drawText(box, static_cast<int>(item.align), text);
        return;
    }
    QFont font = item.font;
    qreal width = QFontMetricsF(font).horizontalAdvance(text);
    const qreal room = item.box.width() * kFit;
    if (width > room && width > 0) {
        // A running time longer than its box was made for.
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * room / width)));
        width = QFontMetricsF(font).horizontalAdvance(text);
    }
    painter.setFont(font);
    qreal x = item.box.left() + (item.box.width() - width) / 2;
    if (item.align & Qt::AlignLeft)
        x = item.box.left() + item.box.width() * (1 - kFit) / 2;
    else if (item.align & Qt::AlignRight)
        x = item.box.right() - item.box.width() * (1 - kFit) / 2 - width;
    painter.drawText(QPointF(x, item.box.top() + item.baseline), text);
}

} // namespace

QString ScreenPainter::textAt(const SceneText &text, std::int64_t now)
{
    if (!text.runningSince)
        return text.text;
    const double seconds = static_cast<double>(now - *text.runningSince) / 1'000'000.0;
    return QString::fromStdString(formatSeconds(static_cast<float>(seconds)));
}

void ScreenPainter::paintUnderTexts(QPainter &painter, const Scene &scene, int revealStep, const QrModules &qr,
                                    const QRectF &exposed)
{
    for (const SceneFill &fill : scene.fills) {
        if (fill.revealStep <= revealStep && fill.box.intersects(exposed))
            painter.fillRect(fill.box, fill.colour);
    }
    if (scene.qrBox.intersects(exposed))
        paintQr(painter, scene.qrBox, qr);
}

void ScreenPainter::paint(QPainter &painter, const Scene &scene, int revealStep, std::int64_t now, const QrModules &qr,
                          const QRectF &exposed)
{
    painter.fillRect(exposed, scene.background);
    paintUnderTexts(painter, scene, revealStep, qr, exposed);
    for (const SceneText &text : scene.texts) {
        if (text.revealStep <= revealStep && text.box.intersects(exposed))
            paintText(painter, text, textAt(text, now));
    }
}
