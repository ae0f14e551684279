#pragma once

#include "screen_scene.h"

#include <QRegion>

#include <cstdint>

class QPainter;
class QrModules;

// Paints a scene of the room's screen: its parts up to a step of the
// results' reveal, running times as of a clock reading.
class ScreenPainter
{
public:
    // Each text at its size or smaller, never beyond its box.
    static void paint(QPainter &painter, const Scene &scene, int revealStep, std::int64_t now, const QrModules &qr,
                      const QRegion &exposed);
    // Only the fills and the code: what lies under the texts.
    static void paintUnderTexts(QPainter &painter, const Scene &scene, int revealStep, const QrModules &qr,
                                const QRegion &exposed);
    // The part of a text's box that changes from one text to the next (all
    // of it unless only the last characters of a right-aligned text change).
    static QRectF changedPart(const SceneText &item, const QString &before, const QString &after);
    // The text a scene's text shows at a clock reading.
    static QString textAt(const SceneText &text, std::int64_t now);
};
