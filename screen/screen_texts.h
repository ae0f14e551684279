#pragma once

#include <QString>

// The words the room's screen writes beyond the game's own.
namespace screen_texts {

// The platform adds the program's name: "部屋の画面 — ズンポコ".
inline const QString kTitle = QStringLiteral("部屋の画面");
inline const QString kResults = QStringLiteral("結果");
inline const QString kNobodyRanked = QStringLiteral("順位なし");
inline const QString kJoinHeading = QStringLiteral("スマホで参加");
inline const QString kSameWifi = QStringLiteral("このパソコンと同じWi-Fiにつないでから読み取ってください");
inline const QString kJoined = QStringLiteral("参加中: ");
inline const QString kNobodyJoined = QStringLiteral("まだだれも参加していません");

// The menu's entries.
inline const QString kOpen = QStringLiteral("部屋の画面を表示");
inline const QString kShowOn = QStringLiteral("部屋の画面を映す画面");
inline const QString kEveryone = QStringLiteral("部屋の画面に26人全員を表示");
inline const QString kThisScreen = QStringLiteral("この画面 (ウィンドウで表示)");

// The place's label on the podium and in the list: "1位", "2位", ...
inline QString placeLabel(int place)
{
    return QStringLiteral("%1位").arg(place);
}

} // namespace screen_texts
