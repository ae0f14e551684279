/*
 * Holds the Japanese wording of the evening's menu, questions, messages and table headings.
 * Callers fill %1 and %2 with arg(), so a changed text must keep its markers.
 */
#pragma once

#include <QString>

// The evening's words.
namespace evening_texts {

inline const QString kMenu = QStringLiteral("成績");
inline const QString kPractice = QStringLiteral("この回は練習（得点なし）");
inline const QString kTakeBack = QStringLiteral("最後の回の得点を取り消す…");
inline const QString kNewEvening = QStringLiteral("新しい夜を始める…");
inline const QString kExport = QStringLiteral("成績をCSVで保存…");
inline const QString kStandings = QStringLiteral("順位表…");
inline const QString kStandingsTitle = QStringLiteral("順位表");

// %1 is the number of rounds so far, which is also the number of the last one.
inline const QString kAskTakeBack = QStringLiteral("最後の回（%1回目）の得点を取り消しますか？");
inline const QString kAskNewEvening = QStringLiteral(
    "これまでの成績（%1回）を閉じて、新しい夜を始めますか？\nこれまでの記録は別のファイルに残します。");
// %1 is the reason and %2 the path the file was moved to; in the next text %2 is the path where it
// still lies.
inline const QString kRefused
    = QStringLiteral("前回の成績を読めませんでした（%1）。\nファイルは %2 として残してあります。");
inline const QString kRefusedUnmoved = QStringLiteral(
    "前回の成績を読めませんでした（%1）。\nファイル %2 はそのままにして、今夜の成績はファイルに残しません。");
inline const QString kNotSaved = QStringLiteral("成績を保存できませんでした（%1）。");
inline const QString kExportFailed = QStringLiteral("CSVを保存できませんでした（%1）。");

// The standings window's columns.
inline const QString kPlace = QStringLiteral("順位");
inline const QString kLetter = QStringLiteral("文字");
inline const QString kPoints = QStringLiteral("得点");
inline const QString kRounds = QStringLiteral("回数");
inline const QString kLastRound = QStringLiteral("最後の回");

} // namespace evening_texts
