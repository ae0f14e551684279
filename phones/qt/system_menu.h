#pragma once

#include <QtGlobal>

#include <functional>

class QAction;
class QWidget;

// Adds an action to a top-level window's system menu (the menu behind its
// title bar's icon), where the platform gives the program one: on Windows.
// Elsewhere the window manager owns that menu, and this does nothing. While
// that menu is open it holds the keyboard: a letter key pressed meanwhile,
// which no item of the menu answers to, goes to keyDown with its Windows key
// code and its message's time, as the window's own key events would.
using MenuKeyDown = std::function<void(int keyCode, quint64 timestamp)>;
void addToSystemMenu(QWidget &window, QAction *action, MenuKeyDown keyDown);
