#include "prepare_button.h"

#include "key_codes.h"

#include <QKeyEvent>

void PrepareButton::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(windowsKeyCode(*event));
    switch (event->key()) {
    case Qt::Key_Space:
        QPushButton::keyPressEvent(event); // clicks on release, like a mouse button
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Handled here so that Enter clicks whatever the platform theme's habit.
        if (!event->isAutoRepeat())
            click();
        break;
    default:
        break; // the game has seen it; it goes no further
    }
}

void PrepareButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit focusLeft();
}
