#pragma once

class QString;
class QWidget;

// The window's own accessible interfaces: the main window is a frame, and a
// panel line is named by its text alone, so an empty line has an empty name
// (a label's default interface falls back on its panel's letter).
void installAccessibleInterfaces();

// Asks assistive technology to announce a text now, on behalf of a control.
void announce(QWidget *widget, const QString &text);
