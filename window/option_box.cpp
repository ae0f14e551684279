/*
 * Hit-tests the whole rectangle, so clicks beside the indicator count too.
 */
#include "option_box.h"

OptionBox::OptionBox(QWidget *parent)
    : QCheckBox(parent)
{
}

bool OptionBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}
