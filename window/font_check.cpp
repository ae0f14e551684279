/*
 * Asks Qt's font database for families that support Japanese, and words the advice for when there
 * are none. The hint is chosen at compile time by platform and replaces %1 in the sentence.
 */
#include "font_check.h"

#include <QFontDatabase>
#include <QStringList>

bool hasJapaneseFont()
{
    return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
}

QString missingFontNote()
{
#if defined(Q_OS_WIN)
    const QString hint = QStringLiteral("add the Japanese supplemental fonts in Settings, Apps, Optional features");
#elif defined(Q_OS_MACOS)
    const QString hint = QStringLiteral("macOS includes Hiragino; check that it has not been removed");
#else
    const QString hint = QStringLiteral("install one, for example the package fonts-ipafont-gothic or fonts-noto-cjk");
#endif
    return QStringLiteral("No Japanese font is installed, so every text of the window shows as boxes; %1.").arg(hint);
}
