#pragma once

#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>

#include <array>

// One line of a player panel. A running time changes every frame on all 26
// panels, so a text of digits and a point is drawn straight from the font's
// glyphs, sparing the text layout and shaping a label does at every paint.
// Every other text paints as a label does.
class PanelLine : public QLabel
{
    Q_OBJECT

public:
    explicit PanelLine(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool prepareGlyphs();

    // Glyphs and advances of "0123456789." in the current font, made on first use.
    QRawFont m_rawFont;
    std::array<quint32, 11> m_glyphs{};
    std::array<qreal, 11> m_advances{};
    qreal m_ascent = 0;
    qreal m_height = 0;
    QGlyphRun m_run;
};
