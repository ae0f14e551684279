#include "panel_line.h"

#include <QPaintEvent>
#include <QPainter>

PanelLine::PanelLine(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText); // never markup; also spares the check for it at every change
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelLine::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().brush(backgroundRole()));
    }
    QLabel::paintEvent(event);
}
