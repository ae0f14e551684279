#pragma once

#include "form_widgets.h"

#include <QWidget>

#include <memory>

class KeyPressClock;
class Controls;
class GameState;
class QLabel;
class TargetSlider;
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

    // Shows a note about the fonts in the window, where a host who started
    // the game from a menu sees it.
    void showFontNote(const QString &text);

signals:
    void beeped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildPanels();
    void buildOptions();
    void buildResults();
    void buildTargetEntry();
    void buildButtonsAndTimers();
    void buildNotes();
    void setFocusOrder();
    void connectEvents();

    void targetEdited(const QString &text);

    KeyPressClock &m_clock;
    FormWidgets m_widgets;
    TargetSlider *m_slider = nullptr;
    QLabel *m_fontNote = nullptr;
    std::unique_ptr<WidgetControls> m_controls;
    std::unique_ptr<GameState> m_game;
};
