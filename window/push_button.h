#pragma once

#include <QPushButton>

// A push button that Enter and keypad Enter click while it has the focus, as
// Space does, the way the push buttons of Windows behave. A held Enter key
// clicks once: its automatic repeats are ignored.
class PushButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
