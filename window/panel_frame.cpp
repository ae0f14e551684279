/*
 * Paints a group box entirely by itself: an etched border, the title set into its top edge at the
 * left and, when there is one, a short mark at the right. The setters store state and, on a real
 * change, go through markChanged(), which rebuilds the tooltip and schedules a repaint.
 * paintEvent() then asks mark() for the text afresh, so no copy of it can go stale.
 */
#include "panel_frame.h"

#include "window_texts.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kCaptionLeft = 6;
constexpr int kCaptionPadding = 2;
constexpr int kMarkPixelSize = 9;
constexpr int kMarkRight = 4; // from the frame's right edge, inside the border

} // namespace

PanelFrame::PanelFrame(const QString &letter, int linesTop, QWidget *parent)
    : QGroupBox(letter, parent)
    , m_linesTop(linesTop)
{
}

void PanelFrame::setPlayedFromPhone(bool fromPhone)
{
    if (fromPhone == m_fromPhone)
        return;
    m_fromPhone = fromPhone;
    markChanged();
}

void PanelFrame::setTakenLate(PressTaken taken)
{
    if (taken == m_taken)
        return;
    m_taken = taken;
    markChanged();
}

QString PanelFrame::mark() const
{
    QString text;
    if (m_fromPhone)
        text += window_texts::kPhoneMark;
    // At most one timing mark follows the phone mark; AtTouch adds none.
    if (m_taken == PressTaken::Late)
        text += window_texts::kLateMark;
    else if (m_taken == PressTaken::AfterSilence)
        text += window_texts::kSilenceMark;
    return text;
}

void PanelFrame::markChanged()
{
    QStringList tips;
    if (m_fromPhone)
        tips.append(window_texts::kPhoneTip);
    if (m_taken == PressTaken::Late)
        tips.append(window_texts::kLateTip);
    else if (m_taken == PressTaken::AfterSilence)
        tips.append(window_texts::kSilenceTip);
    // With no tips the join is empty, which clears an earlier tooltip.
    setToolTip(tips.join(QLatin1Char('\n')));
    setAccessibleDescription(toolTip());
    update();
}

void PanelFrame::paintEvent(QPaintEvent *)
{
    // The background is the widget's own fill, in its background role.
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // A capital letter ends on its baseline, which must lie above the upper line.
    const int baseline = std::min(metrics.ascent(), m_linesTop - 1);
    // The border runs through the middle of the capitals: baseline 12 and cap height 8 put it at
    // 8.
    const int borderTop = std::max(0, baseline - metrics.capHeight() / 2);

    // Etched, as a Windows frame: a shadow line with a light line just inside it.
    const QRect border = rect().adjusted(0, borderTop, -2, -2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(border);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(border.translated(1, 1));

    const QString letter = title();
    const int width = metrics.horizontalAdvance(letter) + 2 * kCaptionPadding;
    // Erases the border behind the letter, so it must come between the two.
    painter.fillRect(QRect(kCaptionLeft, 0, width, std::min(metrics.height(), m_linesTop)),
                     palette().color(backgroundRole()));
    // Naming the Active group keeps the letter from changing colour when the window is inactive.
    // The mark below uses this pen too.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QPoint(kCaptionLeft + kCaptionPadding, baseline), letter);

    const QString marked = mark();
    if (marked.isEmpty())
        return;
    QFont small = font();
    small.setPixelSize(kMarkPixelSize);
    const QFontMetrics markMetrics(small);
    const int markWidth = markMetrics.horizontalAdvance(marked) + 2 * kCaptionPadding;
    const QRect markArea(rect().width() - kMarkRight - markWidth, 0, markWidth, std::min(metrics.height(), m_linesTop));
    painter.fillRect(markArea, palette().color(backgroundRole()));
    painter.setFont(small);
    painter.drawText(markArea, Qt::AlignCenter, marked);
}
