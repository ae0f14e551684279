/*
 * Builds the whole CSV text in memory, in two blocks with an empty line between them: the results
 * round by round, then the table of totals. Both blocks pass their cells through addRow, which
 * leaves the quoting to field, so callers hand over plain text.
 */
#include "evening_csv.h"

#include <QStringList>

namespace {

// Quotes only a text holding a comma, a quote or a line break, and doubles the quotes inside: a"b
// becomes "a""b".
QString field(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void addRow(QString &csv, const QStringList &fields)
{
    QStringList quoted;
    for (const QString &text : fields)
        quoted.append(field(text));
    csv += quoted.join(u',') + QStringLiteral("\r\n");
}

QString letterText(int player)
{
    return QString(QLatin1Char(letterOf(player)));
}

} // namespace

namespace evening_csv {

QByteArray write(const Standings &standings, const PerPlayer<QString> &names)
{
    QString csv;
    addRow(csv, {QStringLiteral("回"), QStringLiteral("目標秒"), QStringLiteral("練習"), QStringLiteral("文字"),
                 QStringLiteral("名前"), QStringLiteral("経過時間"), QStringLiteral("差"), QStringLiteral("順位"),
                 QStringLiteral("得点")});
    int number = 0;
    for (const EveningRound &round : standings.rounds()) {
        // Counts from 1 over all rounds, practice ones included, so the numbers match the order of
        // play.
        ++number;
        // Worked out for the whole round at once, then looked up by player number for each row.
        const PerPlayer<int> points = Standings::pointsOf(round);
        // A place of 0 is written as an empty field, not as 0.
        for (const RoundEntry &entry : round.entries)
            addRow(csv,
                   {QString::number(number), QString::number(round.targetSec),
                    round.practice ? QStringLiteral("練習") : QString(), letterText(entry.player), names[entry.player],
                    QString::fromStdString(entry.elapsed), QString::fromStdString(entry.difference),
                    entry.place > 0 ? QString::number(entry.place) : QString(), QString::number(points[entry.player])});
    }
    csv += QStringLiteral("\r\n");
    addRow(csv, {QStringLiteral("総合順位"), QStringLiteral("文字"), QStringLiteral("名前"), QStringLiteral("得点"),
                 QStringLiteral("回数")});
    for (const StandingsRow &row : standings.table())
        addRow(csv, {QString::number(row.place), letterText(row.player), names[row.player], QString::number(row.points),
                     QString::number(row.rounds)});
    return QByteArrayLiteral("\xEF\xBB\xBF") + csv.toUtf8();
}

} // namespace evening_csv
