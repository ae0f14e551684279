/*
 * Draws four 32-bit words and pads each to eight hex digits, so small values do not shorten the
 * token.
 */
#include "room_token.h"

#include <QRandomGenerator>
#include <QString>

#include <array>

std::string randomRoomToken()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString hex;
    for (const quint32 word : words)
        hex += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return hex.toStdString();
}
