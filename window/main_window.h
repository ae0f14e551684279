#pragma once

#include "form_widgets.h"

#include <QWidget>

#include <memory>

class KeyPressClock;
class Controls;
class GameState;
class QSlider;
class WidgetControls;

// The game's only window. It carries the controls, forwards their events to
// the game rules, and keeps its size fixed; the rules change the controls.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(KeyPressClock &clock, QWidget *parent = nullptr);
    ~MainWindow() override;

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
    QSlider *m_slider = nullptr;
    std::unique_ptr<WidgetControls> m_controls;
    std::unique_ptr<GameState> m_game;
};
