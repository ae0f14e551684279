#pragma once

#include <QString>

// Whether any installed font can show Japanese text; without one every text
// of the window shows as boxes. Needs the application object.
bool hasJapaneseFont();

// What to tell the host then, in English, which any font can show: what is
// wrong and how to mend it on this platform.
QString missingFontNote();
