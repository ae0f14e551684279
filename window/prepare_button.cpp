#include "prepare_button.h"

#include "key_codes.h"

#include <QKeyEvent>

void PrepareButton::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(windowsKeyCode(*event), event->timestamp());
    switch (event->key()) {
    case Qt::Key_Space: // clicks on release, like a mouse button
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PushButton::keyPressEvent(event);
        break;
    default:
        break; // the game has seen it; it goes no further
    }
}

void PrepareButton::focusOutEvent(QFocusEvent *event)
{
    PushButton::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit focusLeft();
}
