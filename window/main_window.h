#pragma once

#include "form_widgets.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class KeyPressClock;
class Controls;
class GameState;
class TargetSlider;
class WidgetControls;

// The game's only window. It carries the controls, forwards their events to
// the game rules, and keeps its size fixed; the rules change the controls.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(KeyPressClock &clock, QWidget *parent = nullptr);
    // The rules act through what the wrapper makes of the widgets' controls,
    // so that others (the phones) see what the rules write.
    using ControlsWrapper = std::function<std::unique_ptr<Controls>(Controls &widgetControls)>;
    MainWindow(KeyPressClock &clock, const ControlsWrapper &wrapControls, QWidget *parent = nullptr);
    ~MainWindow() override;

    // A press from another source than the keyboard, stamped on the game's clock.
    void pressKey(int keyCode, std::int64_t pressTime);
    // Keyboard keys for which this says true are ignored (a phone holds the letter).
    void setKeyFilter(std::function<bool(int keyCode)> ignored);

    const GameState &game() const { return *m_game; }
    // The control operations on this window's widgets, as the rules use them.
    Controls &controls();

    // Sounds the system beep; the target box's filter and a refused target use it.
    void beep();

    // Has a screen reader say a text now, on behalf of a control.
    void announce(QWidget *control, const QString &text);

signals:
    void beeped();
    void announced(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Offers the window's actions, outside its controls.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildPanels();
    void buildOptions();
    void buildResults();
    void buildTargetEntry();
    void buildButtonsAndTimers();
    void setFocusOrder();
    void connectEvents();

    // Runs a game operation, then lets the running-time timer wake only while
    // it has a running clock to show.
    template<typename Operation>
    void run(Operation operation);
    void targetEdited(const QString &text);
    void announceResults();

    KeyPressClock &m_clock;
    FormWidgets m_widgets;
    TargetSlider *m_slider = nullptr;
    std::unique_ptr<WidgetControls> m_controls;
    std::unique_ptr<Controls> m_wrappedControls;
    std::function<bool(int keyCode)> m_keyIgnored;
    std::unique_ptr<GameState> m_game;
};
