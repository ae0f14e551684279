#pragma once

#include <QCheckBox>

// An option's check box: it shows no text, and the whole of it takes the
// click, not only the indicator a style draws in it (smaller than the box).
class OptionBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit OptionBox(QWidget *parent = nullptr);

protected:
    bool hitButton(const QPoint &pos) const override;
};
