#pragma once

#include "room_screen.h"

#include <QObject>
#include <QPointer>

#include <memory>

class Clock;
class QAction;
class QActionGroup;
class QMenu;
class QScreen;
class QWidget;
class ScreenObserver;

// The room's screen's entries in the window's menu: open or close it, choose
// the screen it shows on, and show all 26 panels. With a second screen it
// opens full screen there; with one, as a window beside the game's.
class RoomScreenMenu final : public QObject
{
    Q_OBJECT

public:
    // The window is the game's, whose screen a second one is told from; all
    // three outlive the menu.
    RoomScreenMenu(ScreenObserver &observer, Clock &clock, QWidget &window, QObject *parent = nullptr);
    ~RoomScreenMenu() override;

    QList<QAction *> actions() const;
    QAction *openAction() const { return m_open; }
    QAction *everyoneAction() const { return m_everyone; }
    QMenu *screensMenu() const { return m_screens.get(); }

    // Opens the room's screen on a screen (full screen unless it is the game
    // window's), or moves it there.
    void showOn(QScreen *screen);
    void close();
    RoomScreen *screen() const { return m_screen; }

private:
    void listScreens();
    QScreen *defaultScreen() const;

    ScreenObserver &m_observer;
    Clock &m_clock;
    QWidget &m_window;
    QAction *m_open = nullptr;
    QAction *m_showOn = nullptr;
    QAction *m_everyone = nullptr;
    std::unique_ptr<QMenu> m_screens;
    QActionGroup *m_screenChoices = nullptr;
    QPointer<RoomScreen> m_screen;
};
