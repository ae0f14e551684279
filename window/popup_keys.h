#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

// Passes the letter keys that reach a popup (a menu opened over the window
// grabs the keyboard) on to the players' way in, each with its own event
// time, so that no press is lost while the popup is open. The popup never
// sees them; every other key is its own.
class PopupKeys final : public QObject
{
    Q_OBJECT

public:
    using KeyDown = std::function<void(int keyCode, quint64 timestamp)>;
    explicit PopupKeys(KeyDown keyDown, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyDown m_keyDown;
};
