#include "push_button.h"

#include <QKeyEvent>

void PushButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Handled here so that Enter clicks whatever the platform theme's habit.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        break;
    default:
        QPushButton::keyPressEvent(event);
        break;
    }
}
