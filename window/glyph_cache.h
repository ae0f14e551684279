#pragma once

#include <QFont>
#include <QImage>
#include <QRawFont>

#include <array>
#include <map>
#include <utility>

// The panel lines' digits and point as images, each glyph already blended onto
// a background at each sixty-fourth of a pixel, so that a running time is
// drawn by copying them rather than by blending every glyph at every frame.
// The inks are made on first use for one font and line height, one image
// format and device pixel ratio, and one pair of pen and background colours;
// a change of font, height, format or ratio starts afresh, as does clear(),
// which the owner calls when its colours change.
class GlyphCache
{
public:
    static constexpr int kCharacters = 11; // "0123456789."
    // The character's place among them, or -1.
    static int indexOf(QChar c)
    {
        if (c == u'.')
            return 10;
        return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
    }

    // A glyph's ink as drawn on the background at one fraction of a pixel,
    // cropped to the columns it inks; left is from the glyph's whole pixel.
    struct Ink
    {
        bool made = false;
        QImage image;
        int left = 0;
    };

    // The font and line height the inks are for; false when the font lacks
    // one of the characters, which must then be drawn as a label draws them
    // (from the fallback fonts).
    bool setFont(const QFont &font, int lineHeight);
    bool hasCharacters() const { return m_hasCharacters; }
    // The device the inks are copied onto.
    void setDevice(QImage::Format format, int ratio);
    void clear();

    // Changes whenever the inks made so far are dropped, so that whoever kept
    // one of them knows to ask again.
    quint64 generation() const { return m_generation; }

    qreal advance(int character) const { return m_advances[std::size_t(character)]; }
    // Where the character inks, from its pen position, in whole pixels with a
    // margin for smoothing and hinting.
    std::pair<int, int> inkedColumns(int character, qreal x) const;
    // The rows of a line any of the characters inks, likewise, within the
    // line: the rows above and below stay the background.
    std::pair<int, int> inkedRows() const { return m_inkedRows; }
    const Ink &ink(int character, int sixtyFourths, QRgb pen, QRgb background);

private:
    using Inks = std::array<std::array<Ink, 64>, kCharacters>;

    quint64 m_generation = 1;
    QString m_fontKey;
    int m_lineHeight = 0;
    bool m_hasCharacters = false;
    QRawFont m_rawFont;
    std::array<quint32, kCharacters> m_glyphs{};
    std::array<qreal, kCharacters> m_advances{};
    std::array<std::pair<qreal, qreal>, kCharacters> m_bounds{}; // ink's left and right from the pen
    qreal m_baseline = 0; // where a label puts the baseline of a vertically centred line
    std::pair<int, int> m_inkedRows{0, 0};
    QImage::Format m_format = QImage::Format_Invalid;
    int m_ratio = 0;
    std::map<std::pair<QRgb, QRgb>, Inks> m_inks; // by pen and background
    // The inks last asked for, which the next ask most likely wants again.
    std::pair<QRgb, QRgb> m_lastColours{0, 0};
    Inks *m_lastInks = nullptr;
};
