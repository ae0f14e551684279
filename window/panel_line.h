#pragma once

#include <QByteArray>
#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QRawFont>

#include <array>
#include <utility>

// One line of a player panel. A running time changes every frame on all 26
// panels, so its cost is kept small: the line fills its own background with
// the painter it draws its text with (a label that fills its background takes
// a second painter for that), and a text of digits and a point is drawn from
// the font's glyphs rather than laid out and shaped at every paint, each glyph
// as a copy of itself already blended onto the background, which spares the
// blending of every glyph at every frame. Every other text paints as a label does.
class PanelLine : public QLabel
{
    Q_OBJECT

public:
    explicit PanelLine(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A glyph's ink as drawn on the background at one fraction of a pixel,
    // cropped to the columns it inks; left is from the glyph's whole pixel.
    struct Ink
    {
        bool made = false;
        QImage image;
        int left = 0;
    };
    // The inks of every character at every sixty-fourth of a pixel, for one
    // font, line height, pair of colours and device; the panels share them.
    struct InkSet
    {
        std::array<std::array<Ink, 64>, 11> inks;
    };

    bool prepareGlyphs();
    void drawGlyphRun(QPainter &painter, const QString &line);
    // Copies the glyphs' inks onto the background; false where it cannot be
    // exactly as drawing them would be (inks that share a column, a fractional
    // device pixel ratio, a device other than an image).
    bool drawInks(QPainter &painter, const QString &line, const QColor &pen);
    const Ink &inkOf(std::size_t character, int sixtyFourths);

    // Glyphs and advances of "0123456789." in the current font, made on first use.
    QRawFont m_rawFont;
    std::array<quint32, 11> m_glyphs{};
    std::array<qreal, 11> m_advances{};
    qreal m_ascent = 0;
    qreal m_height = 0;
    QGlyphRun m_run;

    // The ink set in use and what it was chosen for, with the line composed from it.
    InkSet *m_inkSet = nullptr;
    QRgb m_inkPen = 0;
    QRgb m_inkBackground = 0;
    QImage::Format m_inkFormat = QImage::Format_Invalid;
    int m_inkRatio = 0;
    QImage m_composed;  // the whole line, background and inks, painted in one copy
    QByteArray m_blankRow; // one row of m_composed's background
    std::pair<int, int> m_inkedColumns{0, 0}; // where the last text inked m_composed
};
