#pragma once

class QAction;
class QWidget;

// Adds an action to a top-level window's system menu (the menu behind its
// title bar's icon), where the platform gives the program one: on Windows.
// Elsewhere the window manager owns that menu, and this does nothing.
void addToSystemMenu(QWidget &window, QAction *action);
