#pragma once

#include "push_button.h"

// The Prepare button, through which the players' keys reach the game: every
// key-down it receives while focused, automatic repeats included, is reported
// with its Windows key code and the platform's time of the event. Space, Enter and keypad Enter click it; no other
// key does anything to the button or the focus.
class PrepareButton : public PushButton
{
    Q_OBJECT

public:
    using PushButton::PushButton;

signals:
    void keyDown(int keyCode, quint64 timestamp);
    // The focus moved to another control of the window (not to another program).
    void focusLeft();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
