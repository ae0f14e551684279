#pragma once

#include "glyph_cache.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QWidget>

#include <utility>
#include <vector>

// The lower lines of all panels, painted by one widget that lies over them:
// a running time changes every frame on all 26 lines, and one widget paints
// all the changes of a frame with one painter, where 26 widgets would take a
// painter and a paint pass each. Only the characters that changed are
// repainted and flushed. A text of digits and a point is drawn from the
// glyph cache's inks, copied onto the line's background; every other text,
// and every device the inks cannot match exactly, is drawn as a label draws
// it. The widget covers only the lines (its mask) and takes no mouse events.
//
// Drawing::Painter draws every text with the painter, as a label draws it,
// to the same pixels: the way back should copying into the backing image
// ever go wrong on some platform. The environment variable
// ZUNPOKO_PAINTED_LINES, set to 1, makes it the default.
class LowerLines : public QWidget
{
    Q_OBJECT

public:
    enum class Drawing {
        Inks,    // texts of digits copied from the glyph cache's inks
        Painter, // every text drawn with the painter
    };
    // Drawing::Painter when ZUNPOKO_PAINTED_LINES is 1, else Drawing::Inks.
    static Drawing defaultDrawing();

    // lines: the lines' places in the parent, all of one size, in rows from
    // the top and each row from the left; line n is lines[n - 1].
    explicit LowerLines(const QList<QRect> &lines, QWidget *parent = nullptr, Drawing drawing = defaultDrawing());

    Drawing drawing() const { return m_drawing; }

    void setText(int line, const QString &text);
    QString text(int line) const { return m_lines[std::size_t(line - 1)].text; }
    // The palette role a line's background takes.
    void setLineBackground(int line, QPalette::ColorRole role);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // An ink and the column, in device pixels from the line's left, it goes to.
    struct Placed
    {
        const GlyphCache::Ink *ink;
        int left;
        qsizetype character; // its place in the text
    };
    struct Line
    {
        QRect rect; // in this widget
        QString text;
        bool digits = false; // whether the text is made of characters the inks have
        QPalette::ColorRole background = QPalette::Window;
        // The text's inks as placed for the glyph cache's generation and
        // colours, for its first placedCharacters characters: a new text keeps
        // the places of the characters it begins with.
        std::vector<Placed> placed;
        qsizetype placedCharacters = 0;
        bool placedExactly = false; // false: two inks share a column
        quint64 placedGeneration = 0;
        std::pair<QRgb, QRgb> placedColours{0, 0};
    };

    static bool isDigits(const QString &text);
    bool drawsFromInks(const Line &line) { return line.digits && hasGlyphs(); }
    // Whether the font has the characters the inks are made of.
    bool hasGlyphs();
    // The part of a line, in its own pixels, where its text and a new one may differ.
    QRect changedPart(const Line &line, const QString &text, bool digits);
    void repaintChanged();
    // Places the line's characters from its first unplaced one on.
    void place(Line &line, int ratio, QRgb pen, QRgb background);
    // Copies a part of a line from inks into the image being painted, whose
    // origin is that of this widget (in device pixels); false where that
    // cannot be exactly what a label draws.
    bool drawInks(Line &line, const QRect &part, QImage &target, QPoint origin, int ratio, QRgb pen, QRgb background);
    void drawAsLabel(QPainter &painter, const Line &line, const QRect &part);

    Drawing m_drawing;
    std::vector<Line> m_lines;
    std::vector<QRect> m_changed; // what changed since the last repaint was asked for
    GlyphCache m_glyphs;
    bool m_glyphsChecked = false; // whether m_glyphs has this font
};
