/*
 * Turns the evening's rounds into JSON and back. decode works from the outside in: the JSON
 * itself, the format name, the version, then each round and each result in it. The first check
 * that fails ends it with a Refusal, so a caller gets all the rounds or none. Whatever encode
 * starts to write differently, decode's checks must follow, or the program refuses its own files.
 */
#include "evening_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kFormat = QStringLiteral("zunpoko-evening");

// A shown number of seconds: "#0.000", never negative.
bool isShownSeconds(const QString &text)
{
    // 12.345 matches, while 12.34, .500 and -1.000 do not. Being static, the pattern is built only
    // once.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+\\.[0-9]{3}$"));
    return pattern.match(text).hasMatch();
}

// Gives 1 for A up to 26 for Z, and 0 for anything else, which decode refuses. Lower-case letters
// are not accepted.
int playerOf(const QString &letter)
{
    if (letter.size() != 1 || letter[0] < u'A' || letter[0] > u'Z')
        return 0;
    return letter[0].unicode() - u'A' + 1;
}

} // namespace

namespace evening_file {

QByteArray encode(const std::vector<EveningRound> &rounds)
{
    QJsonArray roundsJson;
    for (const EveningRound &round : rounds) {
        QJsonArray results;
        // The times are kept as the text that was shown, not as JSON numbers, so they come back
        // digit for digit.
        for (const RoundEntry &entry : round.entries)
            results.append(QJsonObject{{QStringLiteral("player"), QString(QLatin1Char(letterOf(entry.player)))},
                                       {QStringLiteral("elapsed"), QString::fromStdString(entry.elapsed)},
                                       {QStringLiteral("difference"), QString::fromStdString(entry.difference)},
                                       {QStringLiteral("place"), entry.place}});
        roundsJson.append(QJsonObject{{QStringLiteral("target"), round.targetSec},
                                      {QStringLiteral("practice"), round.practice},
                                      {QStringLiteral("results"), results}});
    }
    const QJsonObject evening{{QStringLiteral("format"), kFormat},
                              {QStringLiteral("version"), kVersion},
                              {QStringLiteral("rounds"), roundsJson}};
    return QJsonDocument(evening).toJson(QJsonDocument::Indented);
}

std::variant<std::vector<EveningRound>, Refusal> decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Refusal{QStringLiteral("壊れています")};
    const QJsonObject evening = document.object();
    // A missing format, or one that is no string, reads as an empty text and is refused here too.
    // Testing this before the version keeps unrelated JSON from being reported as another version.
    if (evening.value(QStringLiteral("format")).toString() != kFormat)
        return Refusal{QStringLiteral("ズンポコの記録ではありません")};
    const QJsonValue version = evening.value(QStringLiteral("version"));
    // toInt gives 0 for a number that is not whole, so a version of 1.5 is refused as well.
    if (!version.isDouble() || version.toInt() != kVersion)
        return Refusal{QStringLiteral("別の版の記録です")};
    const QJsonValue roundsJson = evening.value(QStringLiteral("rounds"));
    if (!roundsJson.isArray())
        return Refusal{QStringLiteral("壊れています")};

    std::vector<EveningRound> rounds;
    for (const QJsonValue &roundValue : roundsJson.toArray()) {
        // A value of the wrong type gives an empty object here, so the fields can be read first
        // and the types checked together below.
        const QJsonObject roundJson = roundValue.toObject();
        const QJsonValue target = roundJson.value(QStringLiteral("target"));
        const QJsonValue practice = roundJson.value(QStringLiteral("practice"));
        const QJsonValue results = roundJson.value(QStringLiteral("results"));
        // The fallback of 0.5 is not whole, so a missing target fails the comparison below too. A
        // target of 30 passes; 30.5 is cut to 30 by the cast, no longer matches and is refused.
        const double targetNumber = target.toDouble(0.5);
        if (!roundValue.isObject() || !target.isDouble() || targetNumber != static_cast<std::int32_t>(targetNumber)
            || !practice.isBool() || !results.isArray())
            return Refusal{QStringLiteral("壊れています")};
        EveningRound round{static_cast<std::int32_t>(targetNumber), practice.toBool(), {}};
        // Starts afresh for each round: a player may appear in many rounds but only once in each.
        PerPlayer<bool> seen{};
        for (const QJsonValue &resultValue : results.toArray()) {
            const QJsonObject result = resultValue.toObject();
            const int player = playerOf(result.value(QStringLiteral("player")).toString());
            const QString elapsed = result.value(QStringLiteral("elapsed")).toString();
            const QString difference = result.value(QStringLiteral("difference")).toString();
            const QJsonValue place = result.value(QStringLiteral("place"));
            // A place that is missing or not whole becomes -1 and fails the range check. 0 is
            // allowed and means no place, which the CSV and the standings window leave blank.
            const int placeNumber = place.toInt(-1);
            if (player == 0 || seen[player] || !isShownSeconds(elapsed) || !isShownSeconds(difference)
                || !place.isDouble() || placeNumber < 0 || placeNumber > kPlayerCount)
                return Refusal{QStringLiteral("壊れています")};
            seen[player] = true;
            round.entries.push_back(RoundEntry{player, elapsed.toStdString(), difference.toStdString(), placeNumber});
        }
        rounds.push_back(std::move(round));
    }
    return rounds;
}

} // namespace evening_file
