#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <utility>

// Small TrueType fonts made for the lines' tests: each shows one way a
// player's font can differ from the usual one.
namespace test_fonts {

inline void u16(QByteArray &out, quint32 value)
{
    out.append(char(value >> 8 & 0xFF));
    out.append(char(value & 0xFF));
}

inline void u32(QByteArray &out, quint32 value)
{
    u16(out, value >> 16);
    u16(out, value & 0xFFFF);
}

inline void zeros(QByteArray &out, int count)
{
    out.append(QByteArray(count, '\0'));
}

// A simple glyph: a filled rectangle, in font units.
struct Box
{
    int left, bottom, right, top;
};

// A font of one family whose characters first to first + boxes.size() - 1
// are the boxes, each advancing by advance; an empty list maps only the
// letter A, to an empty glyph.
inline QByteArray font(const QString &family, char16_t first, const QList<Box> &boxes, int advance)
{
    const bool empty = boxes.isEmpty();
    const auto glyphs = quint32(boxes.size() + (empty ? 2 : 1)); // .notdef first
    Box bounds{0, 0, 0, 0};
    for (const Box &box : boxes) {
        bounds.left = std::min(bounds.left, box.left);
        bounds.right = std::max(bounds.right, box.right);
        bounds.top = std::max(bounds.top, box.top);
    }

    QByteArray head;
    u32(head, 0x00010000); // version
    u32(head, 0x00010000); // revision
    u32(head, 0);          // checksum adjustment
    u32(head, 0x5F0F3CF5); // magic
    u16(head, 0);          // flags
    u16(head, 1000);       // units per em
    zeros(head, 16);       // created, modified
    for (const int value : {bounds.left, bounds.bottom, bounds.right, bounds.top})
        u16(head, quint32(quint16(value)));
    u16(head, 0); // style
    u16(head, 8); // smallest readable size
    u16(head, 2); // direction hint
    u16(head, 0); // short offsets
    u16(head, 0); // glyph data format

    QByteArray hhea;
    u32(hhea, 0x00010000);
    u16(hhea, 800);
    u16(hhea, quint16(-200));
    u16(hhea, 0);
    u16(hhea, quint32(advance)); // widest advance
    zeros(hhea, 6);
    u16(hhea, 1); // caret rise
    zeros(hhea, 4 + 8 + 2);
    u16(hhea, glyphs); // metrics

    QByteArray maxp;
    u32(maxp, 0x00010000);
    u16(maxp, glyphs);
    u16(maxp, empty ? 0 : 4); // points
    u16(maxp, empty ? 0 : 1); // contours
    zeros(maxp, 4);
    u16(maxp, 2); // zones
    zeros(maxp, 16);

    QByteArray hmtx;
    QByteArray glyf;
    QByteArray loca;
    u16(hmtx, quint32(advance)); // .notdef, empty
    u16(hmtx, 0);
    u16(loca, 0);
    u16(loca, 0);
    if (empty) {
        u16(hmtx, quint32(advance));
        u16(hmtx, 0);
        u16(loca, 0);
    }
    for (const Box &box : boxes) {
        u16(hmtx, quint32(advance));
        u16(hmtx, quint32(quint16(box.left)));
        u16(glyf, 1); // one contour
        for (const int value : {box.left, box.bottom, box.right, box.top})
            u16(glyf, quint32(quint16(value)));
        u16(glyf, 3); // its last point
        u16(glyf, 0); // no instructions
        for (int point = 0; point < 4; ++point)
            glyf.append(char(1)); // on the curve, coordinates as 16-bit deltas
        // Clockwise: up the left edge, along the top, down the right edge.
        for (const int dx : {box.left, 0, box.right - box.left, 0})
            u16(glyf, quint32(quint16(dx)));
        for (const int dy : {box.bottom, box.top - box.bottom, 0, box.bottom - box.top})
            u16(glyf, quint32(quint16(dy)));
        if (glyf.size() % 2)
            glyf.append('\0');
        u16(loca, quint32(glyf.size() / 2));
    }
    if (glyf.isEmpty())
        glyf = QByteArray(4, '\0');

    // Format 4: one segment for the characters, then the closing one.
    const char16_t last = empty ? u'A' : char16_t(first + boxes.size() - 1);
    const char16_t start = empty ? u'A' : first;
    QByteArray cmap;
    u16(cmap, 0);
    u16(cmap, 1);
    u16(cmap, 3); // Windows, Unicode
    u16(cmap, 1);
    u32(cmap, 12);
    for (const quint32 value : {4u, 32u, 0u, 4u, 4u, 1u, 0u, quint32(last), 0xFFFFu, 0u, quint32(start), 0xFFFFu,
                                (1u - start) & 0xFFFFu, 1u, 0u, 0u})
        u16(cmap, value);

    const QList<std::pair<int, QString>> names
        = {{1, family}, {2, QStringLiteral("Regular")}, {4, family}, {6, family}};
    QByteArray strings;
    QByteArray name;
    u16(name, 0);
    u16(name, quint32(names.size()));
    u16(name, quint32(6 + 12 * names.size()));
    for (const auto &[id, text] : names) {
        QByteArray utf16;
        for (const QChar c : text)
            u16(utf16, c.unicode());
        for (const quint32 value : {3u, 1u, 0x409u, quint32(id), quint32(utf16.size()), quint32(strings.size())})
            u16(name, value);
        strings += utf16;
    }
    name += strings;

    QByteArray post;
    u32(post, 0x00030000);
    zeros(post, 28);

    const QList<std::pair<QByteArray, QByteArray>> tables
        = {{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
           {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
    QByteArray font;
    u32(font, 0x00010000);
    u16(font, quint32(tables.size()));
    u16(font, 128); // search range for 9 tables
    u16(font, 3);
    u16(font, quint32(tables.size() * 16 - 128));
    QByteArray data;
    const int dataStart = 12 + 16 * int(tables.size());
    for (auto [tag, table] : tables) {
        while (table.size() % 4)
            table.append('\0');
        quint32 sum = 0;
        for (int i = 0; i < table.size(); i += 4)
            sum += qFromBigEndian<quint32>(table.constData() + i);
        font += tag;
        u32(font, sum);
        u32(font, quint32(dataStart + data.size()));
        u32(font, quint32(table.size()));
        data += table;
    }
    return font + data;
}

} // namespace test_fonts

// A font that maps only the letter A (to an empty glyph), so that any text of
// digits must come from fallback fonts: what a player's system font without
// Latin digits would be.
inline QByteArray fontWithoutDigits(const QString &family)
{
    return test_fonts::font(family, u'A', {}, 500);
}

// A font whose point and digits each ink well beyond their advance on both
// sides, each to its own height, so that neighbours ink the same columns and
// only blending both shows each: what a tight or slanted font does at its
// edges.
inline QByteArray fontWithOverlappingDigits(const QString &family)
{
    QList<test_fonts::Box> boxes;
    for (int character = 0; character < 13; ++character) // "./0123456789"
        boxes.append({-200, 0, 700, 150 + 45 * character});
    return test_fonts::font(family, u'.', boxes, 500);
}
