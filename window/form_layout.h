#pragma once

#include <QRect>

// Where every control of the window sits, in twips (1/1440 inch). Fifteen
// twips make one device-independent pixel; Qt scales those on dense screens.
namespace form_layout {

constexpr int kTwipsPerPixel = 15;

constexpr QRect fromTwips(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

constexpr QSize kClientSize{12465 / kTwipsPerPixel, 5535 / kTwipsPerPixel};

// Player panels: ten to a row; the two middle columns are wider.
constexpr int kPanelsPerRow = 10;
constexpr int kPanelRowTops[] = {1080, 2160, 3240};
constexpr int kPanelColumnLefts[] = {120, 1320, 2520, 3720, 4920, 6240, 7560, 8760, 9960, 11160};
constexpr int kPanelHeight = 975;

constexpr QRect panel(int player)
{
    const int column = (player - 1) % kPanelsPerRow;
    const int width = column == 4 || column == 5 ? 1215 : 1095;
    return fromTwips(kPanelColumnLefts[column], kPanelRowTops[(player - 1) / kPanelsPerRow], width, kPanelHeight);
}

// Inside a panel; wide enough for "準備完了" and for a value such as 123.456.
constexpr QRect kUpperLine = fromTwips(120, 240, 855, 255);
constexpr QRect kLowerLine = fromTwips(120, 600, 855, 255);

constexpr QRect kFirstPlace = fromTwips(120, 120, 3135, 660);
constexpr QRect kSecondPlace = fromTwips(3360, 120, 975, 270);
constexpr QRect kThirdPlace = fromTwips(3360, 480, 975, 270);
constexpr QRect kRestPlaces = fromTwips(4440, 480, 8055, 270);

constexpr QRect kHideResultsBox = fromTwips(120, 840, 255, 255);
constexpr QRect kHideResultsLabel = fromTwips(480, 840, 1095, 255);
constexpr QRect kRunningTimeBox = fromTwips(1680, 840, 255, 255);
constexpr QRect kRunningTimeLabel = fromTwips(1920, 840, 855, 255);
constexpr QRect kColourPanelsBox = fromTwips(2880, 840, 255, 255);
constexpr QRect kColourPanelsLabel = fromTwips(3120, 840, 975, 255);
constexpr QRect kSimultaneousBox = fromTwips(4200, 840, 255, 255);
constexpr QRect kSimultaneousLabel = fromTwips(4440, 840, 855, 255);

constexpr QRect kBanner = fromTwips(7800, 3360, 3855, 735);
constexpr QRect kTargetLabel = fromTwips(840, 4440, 1335, 255);
constexpr QRect kTargetSlider = fromTwips(360, 4800, 2415, 615);
constexpr QRect kTargetBox = fromTwips(2880, 4920, 615, 375);
constexpr QRect kTargetUnit = fromTwips(3600, 5040, 495, 255);
constexpr QRect kPrepareButton = fromTwips(4920, 4680, 1695, 615);
constexpr QRect kResultsButton = fromTwips(7560, 4680, 1575, 615);

// Two notes that are no designed control, in pixels, each in space that no
// control uses: under the panels' last row, beside the target's caption and
// above the slider and box; and above the fourth-place box, right of the third.
constexpr QRect kTargetNote{150, 283, 672, 28};
constexpr QRect kFontNote{296, 2, 526, 29};

} // namespace form_layout
