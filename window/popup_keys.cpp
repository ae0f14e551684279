/*
 * Filters key events before the watched object gets them, handing players' key presses to the
 * callback.
 */
#include "popup_keys.h"

#include "key_codes.h"
#include "players.h"

#include <QKeyEvent>

PopupKeys::PopupKeys(KeyDown keyDown, QObject *parent)
    : QObject(parent)
    , m_keyDown(std::move(keyDown))
{
}

bool PopupKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto &key = *static_cast<QKeyEvent *>(event);
        const int keyCode = windowsKeyCode(key);
        if (playerForKey(keyCode) != 0) {
            // Automatic repeats arrive as presses and are reported too; a release is swallowed
            // unreported.
            if (event->type() == QEvent::KeyPress)
                m_keyDown(keyCode, key.timestamp());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
