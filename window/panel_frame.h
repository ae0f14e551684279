#pragma once

#include "press_taken.h"

#include <QGroupBox>

// A player's panel: one flat colour over the whole of it, an etched border
// and the player's letter set into the border's top edge, clear of the upper
// line. Drawn alike under every style: a style's own group box shades its
// inside apart from its lines and may set its title lower than the upper
// line's top.
class PanelFrame : public QGroupBox
{
    Q_OBJECT

public:
    // linesTop: where the panel's first line begins, which the letter stays above.
    PanelFrame(const QString &letter, int linesTop, QWidget *parent = nullptr);

    // A small mark in the border's top edge, at the right, clear of the
    // letter and of the lines: the panel is played from a phone, and how a
    // press of its was timed when not plainly at its touch. The tooltip says
    // what it means.
    void setPlayedFromPhone(bool fromPhone);
    void setTakenLate(PressTaken taken);
    QString mark() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void markChanged();

    int m_linesTop;
    bool m_fromPhone = false;
    PressTaken m_taken = PressTaken::AtTouch;
};
