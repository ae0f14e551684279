#pragma once

#include <QString>

// The window's own words; the game's words are in texts.h.
namespace window_texts {

inline const QString kTitle = QStringLiteral("ズンポコ");
inline const QString kHideResults = QStringLiteral("結果非表示");
inline const QString kRunningTime = QStringLiteral("Time表示");
inline const QString kColourPanels = QStringLiteral("BackColor");
inline const QString kSimultaneousStart = QStringLiteral("一斉同時");
inline const QString kTarget = QStringLiteral("挑戦時間設定");
inline const QString kTargetUnit = QStringLiteral("秒");
inline const QString kResults = QStringLiteral("結果");
// The marks of a panel played from a phone, in the corner of its frame.
inline const QString kPhoneMark = QStringLiteral("スマホ");
inline const QString kLateMark = QStringLiteral("遅");
inline const QString kPhoneTip = QStringLiteral("スマホで参加中");
inline const QString kLateTip = QStringLiteral("遅れて届いた押下を、届いた時刻から言える最も早い時刻で受け付けました");
inline const QString kSilenceMark = QStringLiteral("断");
inline const QString kSilenceTip
    = QStringLiteral("スマホからの通信が途絶えていた間の押下を、スマホが告げた押した時刻で受け付けました");

} // namespace window_texts
