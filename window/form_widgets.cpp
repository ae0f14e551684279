/*
 * Gathers one player's panel widgets; player must lie within 1 to kPlayerCount.
 */
#include "form_widgets.h"

#include <QGroupBox>
#include <QLabel>

std::array<QWidget *, 3> FormWidgets::panelParts(int player) const
{
    return {panels[player], upperLines[player], lowerLines[player]};
}
