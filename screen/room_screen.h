#pragma once

#include "qr_modules.h"
#include "screen_observer.h"
#include "screen_scene.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <vector>

class Clock;

// The room's screen: the round drawn large for a whole party, on a TV or a
// projector. It follows the observer's state, repaints its running times
// when the window's running time refreshes (no timer of its own), never
// takes the keyboard (the players' keys keep reaching the game's window),
// and reveals the results one place at a time. A double click switches full
// screen on and off.
class RoomScreen final : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRevealPace{1500};

    // Both outlive the screen.
    RoomScreen(const ScreenObserver &observer, Clock &clock, QWidget *parent = nullptr);

    // The step of the results' reveal it has reached (ScreenLayout's steps).
    int revealStep() const { return m_revealStep; }
    // The clock reading the running times are drawn at: the latest refresh's.
    std::int64_t shownAt() const { return m_shownAt; }
    void setRevealPace(std::chrono::milliseconds pace) { m_reveal.setInterval(pace); }
    const Scene &scene() const { return m_scene; }
    // The reveal's timer, the only one, runs only during a reveal.
    bool isRevealing() const { return m_reveal.isActive(); }

    // Told by the observer.
    void stateChanged(ScreenObserver::Change change, int player);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void relayout();
    void advanceReveal();
    void repaintPlayer(int player);

    const ScreenObserver &m_observer;
    Clock &m_clock;
    Scene m_scene;
    QrModules m_qr;
    std::string m_qrText;
    QTimer m_reveal;
    int m_revealStep = 0;
    std::int64_t m_shownAt = 0;
    std::vector<QString> m_runningShown; // by Scene::running, as last drawn
    int m_resultsSeen = 0;
};
