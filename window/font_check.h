#pragma once

// Whether any installed font can show Japanese text; without one every text
// of the window shows as boxes. Needs the application object.
bool hasJapaneseFont();
