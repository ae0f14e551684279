#include "font_check.h"

#include <QFontDatabase>
#include <QStringList>

bool hasJapaneseFont()
{
    return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
}
