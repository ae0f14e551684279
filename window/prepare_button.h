#pragma once

#include <QPushButton>

// The Prepare button, through which the players' keys reach the game: every
// key-down it receives while focused, automatic repeats included, is reported
// with its Windows key code. Space, Enter and keypad Enter click it.
class PrepareButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

signals:
    void keyDown(int keyCode);
    // The focus moved to another control of the window (not to another program).
    void focusLeft();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
