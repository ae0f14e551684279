/*
 * Answers each change of the observed state with as little repainting as it can: a running time
 * repaints its changed characters, a colour its panel, and other changes lay the scene out anew.
 * stateChanged() and resizeEvent() renew m_scene through relayout(), while the reveal's ticks only
 * move its step. paintEvent() draws from these stored values and reads neither the state nor the
 * clock.
 */
#include "room_screen.h"

#include "clock.h"
#include "screen_layout.h"
#include "screen_painter.h"
#include "screen_texts.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>

RoomScreen::RoomScreen(const ScreenObserver &observer, Clock &clock, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowDoesNotAcceptFocus)
    , m_observer(observer)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("roomScreen"));
    setWindowTitle(screen_texts::kTitle);
    // The window keeps the keyboard: showing, moving or clicking this one
    // never activates it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Closing the game's window ends the program, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Everything is painted, each frame on its own background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMinimumSize(320, 180);
    resize(1280, 720);

    m_reveal.setInterval(kRevealPace);
    connect(&m_reveal, &QTimer::timeout, this, &RoomScreen::advanceReveal);
    relayout();
}

void RoomScreen::stateChanged(ScreenObserver::Change change, int player)
{
    // Paints use this reading until the next change, so a repaint in between shows the same times.
    m_shownAt = m_clock.now();
    if (change == ScreenObserver::Change::RunningTimes) {
        // Only the characters that change: most refreshes, the last two digits.
        m_runningShown.resize(m_scene.running.size());
        for (std::size_t k = 0; k < m_scene.running.size(); ++k) {
            const SceneText &text = m_scene.texts[m_scene.running[k]];
            QString shown = ScreenPainter::textAt(text, m_shownAt);
            // After a relayout the entry is null and the whole box is repainted; later refreshes
            // compare with the string kept below.
            const QRectF part
                = m_runningShown[k].isNull() ? text.box : ScreenPainter::changedPart(text, m_runningShown[k], shown);
            if (!part.isEmpty())
                update(part.toAlignedRect());
            m_runningShown[k] = std::move(shown);
        }
        return;
    }
    const ScreenState &state = m_observer.state();
    if (change == ScreenObserver::Change::Colour) {
        // Nothing moves: the panel's fill alone takes the colour.
        for (const SceneText &text : m_scene.texts) {
            if (text.player != player || text.role != SceneRole::Letter)
                continue;
            // The panel is found by geometry: its fill is the one that contains the letter's box.
            for (SceneFill &fill : m_scene.fills) {
                if (fill.box.contains(text.box)) {
                    fill.colour = ScreenLayout::panelFill(state.panels[player].colour);
                    update(fill.box.toAlignedRect());
                }
            }
        }
        return;
    }
    // While resultsShown stays the same, other changes leave the reveal at the step it has
    // reached.
    if (state.resultsOut && state.resultsShown != m_resultsSeen) {
        // A new reveal from its start.
        m_resultsSeen = state.resultsShown;
        m_revealStep = 0;
        m_reveal.start();
    } else if (!state.resultsOut) {
        m_revealStep = 0;
        m_reveal.stop();
    }
    if (change == ScreenObserver::Change::Panel && !state.resultsOut) {
        // A panel changes alone unless its texts outgrow the panels' widths.
        const Scene before = std::move(m_scene);
        relayout();
        // A ready panel has two texts, its letter and one line; running with its time shown, it
        // has three. Such a change of count repaints the whole window.
        if (m_scene.texts.size() == before.texts.size()) {
            bool sameBoxes = true;
            for (std::size_t k = 0; k < before.texts.size() && sameBoxes; ++k)
                sameBoxes = before.texts[k].box == m_scene.texts[k].box;
            if (sameBoxes) {
                repaintPlayer(player);
                return;
            }
        }
        update();
        return;
    }
    relayout();
    update();
}

void RoomScreen::repaintPlayer(int player)
{
    // The player's panel: the fill under its letter.
    for (const SceneText &text : m_scene.texts) {
        if (text.player != player || text.role != SceneRole::Letter)
            continue;
        for (const SceneFill &fill : m_scene.fills) {
            if (fill.box.contains(text.box))
                update(fill.box.toAlignedRect());
        }
    }
}

void RoomScreen::relayout()
{
    m_scene = ScreenLayout::scene(m_observer.state(), size());
    m_runningShown.clear(); // each drawn whole at the next paint
    m_runningShown.resize(m_scene.running.size());
    const std::string &address = m_observer.state().joining.address;
    // Layouts are remade at every resize and many state changes, the QR code only when the address
    // differs.
    if (address != m_qrText) {
        m_qrText = address;
        m_qr = QrModules(address);
    }
}

void RoomScreen::advanceReveal()
{
    ++m_revealStep;
    // At a pace of 1500 ms, step 1 comes 1.5 seconds after the reveal starts and step 2 after 3.
    // The last step then stays until the results go or new ones come.
    if (m_revealStep >= ScreenLayout::kRevealSteps)
        m_reveal.stop();
    update();
}

void RoomScreen::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    ScreenPainter::paint(painter, m_scene, m_revealStep, m_shownAt, m_qr, event->region());
}

void RoomScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void RoomScreen::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Hiding the window does not come through here, so it emits nothing.
    emit closed();
}

void RoomScreen::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    // The exclusive or flips the full-screen bit alone; a maximized window keeps its other state
    // bits.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}
