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

} // namespace window_texts
