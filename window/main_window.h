#pragma once

#include "form_widgets.h"
#include "press_taken.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class KeyPressClock;
class Controls;
class GameState;
class PressSink;
class QLabel;
class TargetSlider;
class WidgetControls;

// The game's only window. It carries the controls, forwards their events to
// the game rules and the keyboard's presses to a press sink, and keeps its
// size fixed; the rules change the controls.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(KeyPressClock &clock, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The control operations on this window's widgets, as the rules use them.
    Controls &controls();
    // From now on the window's events go to the game and the players' keys,
    // as players' presses, to the sink; then the window has loaded (startUp).
    // Once only; both outlive the window.
    void play(GameState &game, PressSink &presses);
    // A key that went down on the keyboard's way in (the Prepare button, or a
    // menu that holds the keyboard while the button has the focus), with its
    // event's timestamp: a letter is its player's press.
    void keyDown(int keyCode, quint64 timestamp);

    // Marks a panel as played from a phone, and how a press of its was
    // timed when not plainly at its touch; neither mark moves a control.
    void showPlayedFromPhone(int player, bool fromPhone);
    void showTakenLate(int player, PressTaken taken);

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
    // Offers the window's actions, outside its controls.
    void contextMenuEvent(QContextMenuEvent *event) override;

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
    PressSink *m_presses = nullptr; // none until play()
};
