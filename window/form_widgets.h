#pragma once

#include "players.h"

#include <array>

class Announcer;
class PrepareButton;
class LowerLines;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class TargetEdit;

// The window's controls that the game rules act on; index 0 of the panel
// arrays is unused so that player n is at index n.
struct FormWidgets
{
    // The frame and both lines of player n's panel, which share its colour.
    std::array<QWidget *, 3> panelParts(int player) const;

    PerPlayer<QGroupBox *> panels{};
    PerPlayer<QLabel *> upperLines{};
    PerPlayer<QLabel *> lowerLines{}; // their texts for screen readers
    LowerLines *lowerLineSurface = nullptr;              // what the lower lines show
    PrepareButton *prepareButton = nullptr;
    QPushButton *resultsButton = nullptr;
    TargetEdit *targetBox = nullptr;
    std::array<QLineEdit *, 4> resultBoxes{}; // in the order of ResultBox
    QLabel *banner = nullptr;
    QCheckBox *hideResults = nullptr;
    QCheckBox *colourPanels = nullptr;
    QCheckBox *runningTime = nullptr;
    QCheckBox *simultaneousStart = nullptr;
    QTimer *runningTimer = nullptr;
    QTimer *countdownTimer = nullptr;
    QLabel *targetNote = nullptr; // why the target was refused
    Announcer *announcer = nullptr;
};
