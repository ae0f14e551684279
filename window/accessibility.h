#pragma once

struct QMetaObject;

// The window's own accessible interfaces: a widget of windowClass is a frame,
// an announcer's notifications are notifications, and a panel line is named by its text alone,
// so an empty line has an empty name (a label's default interface falls back
// on its panel's letter).
void installAccessibleInterfaces(const QMetaObject &windowClass);
