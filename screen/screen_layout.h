#pragma once

#include "screen_scene.h"
#include "screen_state.h"

#include <QSizeF>

// Where everything of the room's screen goes at a size (logical pixels):
// the panels in play in a grid as large as fits, the banner, the results'
// podium and list, and the joining column while phones may join. Every text
// is placed with the size it is drawn at, and its ink fits its box.
class ScreenLayout
{
public:
    // The reveal's steps: the podium from third place up, then the rest.
    static constexpr int kThirdStep = 1;
    static constexpr int kSecondStep = 2;
    static constexpr int kFirstStep = 3;
    static constexpr int kRestStep = 4;
    static constexpr int kRevealSteps = 4;

    // A line's box and its baseline, in ems of its font.
    static constexpr qreal kLine = 1.04;
    static constexpr qreal kBaseline = 0.87;

    static Scene scene(const ScreenState &state, const QSizeF &size);
    // A panel's fill in a colour.
    static QColor panelFill(PanelColour colour);
};
