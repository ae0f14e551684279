#pragma once

#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QWidget>

// The colour a panel part shows where nothing is drawn on it, read from the
// window as painted: a frame just inside its left border, a line at its
// top right corner, which no text reaches.
inline QColor shownBackground(QWidget &part)
{
    const bool frame = qobject_cast<QGroupBox *>(&part) != nullptr;
    const QPoint spot = frame ? QPoint(3, part.height() / 2) : QPoint(part.width() - 1, 0);
    QWidget *window = part.window();
    const QImage painted = window->grab().toImage();
    const QPoint at = part.mapTo(window, spot) * painted.devicePixelRatio();
    return painted.pixelColor(at);
}
