#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What a text on the room's screen is, for its tests and its updates.
enum class SceneRole {
    Letter,       // a panel's letter
    Main,         // a panel's time or words
    Sub,          // a panel's second line: the difference, or 計算中 beside a running time
    Banner,       // the countdown, or 実行中
    Heading,      // 結果, スマホで参加
    PodiumPlace,  // 1位, 2位, 3位
    PodiumLetter, // the letter on the podium
    PodiumNumber, // its time or difference
    RestLine,     // fourth place onward: place, letter, time and difference
    Joining,      // the address, the Wi-Fi line and the letters joined
};

// One text, drawn with its baseline at the given height inside its box: its
// ink stays inside the box.
struct SceneText
{
    SceneRole role;
    QRectF box;
    QString text;
    QFont font;
    QColor colour;
    Qt::Alignment align;
    qreal baseline = 0; // from the box's top
    int player = 0;     // whose it is, 0 for nobody's
    // A running time counts from this clock reading; then text is empty.
    std::optional<std::int64_t> runningSince;
    // The podium's and the list's parts come out in this step of the reveal.
    int revealStep = 0;
};

struct SceneFill
{
    QRectF box;
    QColor colour;
    int revealStep = 0;
};

// The room's screen as drawn at one size: fills under texts, and the QR code.
struct Scene
{
    QColor background;
    std::vector<SceneFill> fills;
    std::vector<SceneText> texts;
    QRectF qrBox; // empty when no code is shown
    // The running times (indices into texts), to repaint at each refresh.
    std::vector<std::size_t> running;
};
