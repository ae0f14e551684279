#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <utility>

// A TrueType font of one family that maps only the letter A (to an empty
// glyph), so that any text of digits must come from fallback fonts: what a
// player's system font without Latin digits would be.
inline QByteArray fontWithoutDigits(const QString &family)
{
    auto u16 = [](QByteArray &out, quint32 value) {
        out.append(char(value >> 8 & 0xFF));
        out.append(char(value & 0xFF));
    };
    auto u32 = [&u16](QByteArray &out, quint32 value) {
        u16(out, value >> 16);
        u16(out, value & 0xFFFF);
    };
    auto zeros = [](QByteArray &out, int count) { out.append(QByteArray(count, '\0')); };

    QByteArray head;
    u32(head, 0x00010000); // version
    u32(head, 0x00010000); // revision
    u32(head, 0);          // checksum adjustment
    u32(head, 0x5F0F3CF5); // magic
    u16(head, 0);          // flags
    u16(head, 1000);       // units per em
    zeros(head, 16);       // created, modified
    zeros(head, 8);        // bounds
    u16(head, 0);          // style
    u16(head, 8);          // smallest readable size
    u16(head, 2);          // direction hint
    u16(head, 0);          // short offsets
    u16(head, 0);          // glyph data format

    QByteArray hhea;
    u32(hhea, 0x00010000);
    u16(hhea, 800);
    u16(hhea, quint16(-200));
    u16(hhea, 0);
    u16(hhea, 500); // widest advance
    zeros(hhea, 6);
    u16(hhea, 1); // caret rise
    zeros(hhea, 4 + 8 + 2);
    u16(hhea, 2); // metrics

    QByteArray maxp;
    u32(maxp, 0x00010000);
    u16(maxp, 2); // glyphs: .notdef and A, both empty
    zeros(maxp, 12);
    u16(maxp, 2); // zones
    zeros(maxp, 12);

    QByteArray hmtx;
    for (int glyph = 0; glyph < 2; ++glyph) {
        u16(hmtx, 500);
        u16(hmtx, 0);
    }
    QByteArray loca;
    for (int i = 0; i < 3; ++i)
        u16(loca, 0);
    QByteArray glyf(4, '\0');

    QByteArray cmap;
    u16(cmap, 0);
    u16(cmap, 1);
    u16(cmap, 3); // Windows, Unicode
    u16(cmap, 1);
    u32(cmap, 12);
    for (const quint32 value :
         {4u, 32u, 0u, 4u, 4u, 1u, 0u, 0x41u, 0xFFFFu, 0u, 0x41u, 0xFFFFu, (1u - 0x41u) & 0xFFFFu, 1u, 0u, 0u})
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
