#pragma once

#include <QString>

// The sound menu's words.
namespace sound_texts {
inline const QString kMenu = QStringLiteral("部屋の音");
inline const QString kPlay = QStringLiteral("鳴らす");
inline const QString kMute = QStringLiteral("消音");
inline const QString kVolume = QStringLiteral("音量 %1%");
} // namespace sound_texts
