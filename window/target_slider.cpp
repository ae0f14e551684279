#include "target_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

TargetSlider::TargetSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
}

void TargetSlider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        triggerAction(SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        triggerAction(SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        triggerAction(SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        triggerAction(SliderPageStepAdd);
        break;
    default:
        QSlider::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TargetSlider::mouseReleaseEvent(QMouseEvent *event)
{
    // The release comes here only after a press here.
    const bool click = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    QSlider::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

void TargetSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);

    // The groove and the ticks as they look with the thumb at the minimum,
    // where a style that fills the groove up to the thumb (Fusion) fills none
    // of it; then the thumb in its place.
    QStyleOptionSlider track = option;
    track.subControls = QStyle::SC_SliderGroove;
    if (tickPosition() != NoTicks)
        track.subControls |= QStyle::SC_SliderTickmarks;
    track.activeSubControls = QStyle::SC_None;
    track.sliderPosition = track.sliderValue = minimum();
    track.upsideDown = false;
    style()->drawComplexControl(QStyle::CC_Slider, &track, &painter, this);

    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
