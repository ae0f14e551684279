#pragma once

#include <QImage>
#include <QLabel>

#include <array>

// One line of a player panel. A running time changes every frame on all 26
// panels, so a text of digits and a point is copied from a strip of those
// characters rendered once on the panel's colour, which costs a fraction of
// laying the text out and blending its glyphs at every paint. Every other
// text paints as a label does.
class PanelLine : public QLabel
{
    Q_OBJECT

public:
    explicit PanelLine(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kCharacters = 11; // "0123456789."

    struct Strip
    {
        QImage image;
        std::array<int, kCharacters + 1> edges{}; // character i spans edges[i] to edges[i + 1]
        QFont font;
        QColor text;
        QColor background;
    };

    const Strip &strip();

    Strip m_strip;
};
