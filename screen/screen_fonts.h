#pragma once

#include <QFont>

// The room's screen's faces: narrow Latin digits and letters, read from
// afar, and a Japanese gothic for the words.
namespace screen_fonts {

inline QFont face(bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Bahnschrift SemiCondensed"),
                      QStringLiteral("Arial Narrow"), QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Hiragino Kaku Gothic ProN"), QStringLiteral("MS PGothic")});
    font.setBold(bold);
    // Sizes scale in proportion, so that a text measured at one size fits at another.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

inline QFont sized(QFont font, qreal pixels)
{
    font.setPixelSize(std::max(1, static_cast<int>(pixels)));
    return font;
}

} // namespace screen_fonts
