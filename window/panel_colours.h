#pragma once

#include "controls.h"

#include <QColor>
#include <QPalette>

// The panels' colours. Each part of a panel (its frame and both lines) carries
// all three in its palette from the start, so that a change of colour is only
// a change of background role: nothing propagates through the palettes at a
// start or a stop, which keeps the presses, and the common start's 26 stamps,
// close together.
namespace panel_colours {

inline const QColor kRunning(192, 255, 255);
inline const QColor kFinished(255, 224, 192);

// Neutral is the system's button face; the other two take roles that labels
// and group boxes do not otherwise paint with.
constexpr QPalette::ColorRole roleOf(PanelColour colour)
{
    switch (colour) {
    case PanelColour::Running:
        return QPalette::Base;
    case PanelColour::Finished:
        return QPalette::AlternateBase;
    case PanelColour::Neutral:
        break;
    }
    return QPalette::Button;
}

inline QPalette withPanelColours(QPalette palette)
{
    palette.setColor(roleOf(PanelColour::Running), kRunning);
    palette.setColor(roleOf(PanelColour::Finished), kFinished);
    return palette;
}

} // namespace panel_colours
