#pragma once

#include <QLabel>

// One line of a player panel, as a label in plain text that fills its own
// background with the painter it draws its text with (a label that fills its
// background takes a second painter for that). The lower lines' labels carry
// their texts for screen readers; the lower lines are painted by LowerLines.
class PanelLine : public QLabel
{
    Q_OBJECT

public:
    explicit PanelLine(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
