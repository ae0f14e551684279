/*
 * Creates the room's screen when it is first shown, places it, and deletes it when it is closed,
 * keeping the open entry's check mark in step. On another screen it goes full screen; on the game
 * window's own it takes the largest space beside that window. The observer's listener holds a
 * plain pointer to the room's screen, so close(), the closed signal's handler and the destructor
 * each clear the listener too.
 */
#include "room_screen_menu.h"

#include "room_screen.h"
#include "screen_observer.h"
#include "screen_texts.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

RoomScreenMenu::RoomScreenMenu(ScreenObserver &observer, Clock &clock, QWidget &window, QObject *parent)
    : QObject(parent)
    , m_observer(observer)
    , m_clock(clock)
    , m_window(window)
    , m_open(new QAction(screen_texts::kOpen, this))
    , m_showOn(new QAction(screen_texts::kShowOn, this))
    , m_everyone(new QAction(screen_texts::kEveryone, this))
    , m_screens(std::make_unique<QMenu>())
    , m_screenChoices(new QActionGroup(this))
{
    m_open->setObjectName(QStringLiteral("roomScreenOpen"));
    m_open->setCheckable(true);
    // setChecked() does not emit triggered, so the calls in showOn() and close() do not run this
    // again.
    connect(m_open, &QAction::triggered, this, [this](bool open) {
        if (open)
            showOn(defaultScreen());
        else
            close();
    });
    m_showOn->setObjectName(QStringLiteral("roomScreenShowOn"));
    m_showOn->setMenu(m_screens.get());
    connect(m_screens.get(), &QMenu::aboutToShow, this, &RoomScreenMenu::listScreens);
    m_everyone->setObjectName(QStringLiteral("roomScreenEveryone"));
    m_everyone->setCheckable(true);
    connect(m_everyone, &QAction::toggled, this, [this](bool everyone) { m_observer.setEveryone(everyone); });
    // Listed once now, and again whenever the list is about to show, as screens come and go.
    listScreens();
}

RoomScreenMenu::~RoomScreenMenu()
{
    m_observer.setListener({});
    delete m_screen;
}

QList<QAction *> RoomScreenMenu::actions() const
{
    return {m_open, m_showOn, m_everyone};
}

void RoomScreenMenu::listScreens()
{
    // actions() returns a copy of the list, so the loop goes on while each deleted choice leaves
    // its group and menu.
    for (QAction *choice : m_screenChoices->actions())
        delete choice;
    const QScreen *current = m_screen && m_screen->isVisible() ? m_screen->screen() : nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        QString name = QStringLiteral("%1 (%2×%3)").arg(screen->name()).arg(geometry.width()).arg(geometry.height());
        if (screen == m_window.screen())
            name = screen_texts::kThisScreen + QStringLiteral(" ") + name;
        QAction *choice = m_screens->addAction(name);
        choice->setCheckable(true);
        choice->setChecked(screen == current);
        m_screenChoices->addAction(choice);
        // A screen may be unplugged while it is listed. Its pointer is then null and the choice
        // does nothing, where showOn() would take null for the game window's screen.
        connect(choice, &QAction::triggered, this, [this, screen = QPointer<QScreen>(screen)] {
            if (screen)
                showOn(screen);
        });
    }
}

QScreen *RoomScreenMenu::defaultScreen() const
{
    // A second screen (the TV or the projector) when there is one.
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != m_window.screen())
            return screen;
    }
    return m_window.screen();
}

namespace {

// The smallest room's screen worth opening beside the game's window.
constexpr QSize kSmallest(320, 180);
constexpr int kFrameRoom = 40;

} // namespace

void RoomScreenMenu::showOn(QScreen *screen)
{
    if (!m_screen) {
        m_screen = new RoomScreen(m_observer, m_clock);
        m_observer.setListener([screen = m_screen.data()](ScreenObserver::Change change, int player) {
            screen->stateChanged(change, player);
        });
        connect(m_screen, &RoomScreen::closed, this, [this] {
            m_open->setChecked(false);
            // Deleted later, because this runs inside the room's screen's own closeEvent().
            if (m_screen)
                m_screen->deleteLater();
            m_observer.setListener({});
        });
        // The constructor only laid the scene out; this also takes a clock reading and starts the
        // reveal if results are already out.
        m_screen->stateChanged(ScreenObserver::Change::All, 0);
    }
    m_open->setChecked(true);
    if (screen == nullptr)
        screen = m_window.screen();
    const bool elsewhere = screen != m_window.screen();
    // Moved hidden: a screen of another X screen needs a window of its own.
    if (m_screen->screen() != screen) {
        m_screen->hide();
        m_screen->setScreen(screen);
    }
    // Full screen is left first, so that a window coming back from another screen can take an
    // ordinary size and place.
    m_screen->setWindowState(Qt::WindowNoState);
    const QRect available = screen->availableGeometry();
    if (elsewhere) {
        // Not showFullScreen(), which would activate it.
        m_screen->setGeometry(screen->geometry());
        // Comes after the geometry, which has put the window on the screen it is to fill.
        m_screen->setWindowState(Qt::WindowFullScreen);
        m_screen->show();
    } else {
        // Where it covers none of the game's window, which the host still
        // works with the mouse: the largest 16:9 space beside it.
        const QRect window = m_window.frameGeometry();
        // Above, below, left and right of the window. QRect's bottom() and right() are the last
        // pixels inside, hence the + 1 where the next space begins.
        const QRect spaces[] = {
            QRect(available.left(), available.top(), available.width(), window.top() - available.top()),
            QRect(available.left(), window.bottom() + 1, available.width(), available.bottom() - window.bottom()),
            QRect(available.left(), available.top(), window.left() - available.left(), available.height()),
            QRect(window.right() + 1, available.top(), available.right() - window.right(), available.height()),
        };
        QRect best;
        for (QRect space : spaces) {
            // Room for either window's frame, which not every platform counts in its geometry.
            space.adjust(kFrameRoom, kFrameRoom, -kFrameRoom, -kFrameRoom);
            // With 1920×1040 available and an 800×600 window at its top left, the right space is
            // 1120×1040, less 40 a side 1040×960, which fits 1040×585. Below, 1920×440 fits only
            // 640×360, so the right wins. A space with nothing left gets a width of zero or less
            // and cannot beat the empty best.
            const QSize fitted = QSize(16, 9).scaled(space.size(), Qt::KeepAspectRatio);
            if (fitted.width() > best.width())
                best = QRect(space.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        }
        // Too small a space: half the screen, in a corner.
        if (best.width() < kSmallest.width())
            best = QRect(available.topLeft(), available.size() / 2);
        m_screen->resize(best.size());
        m_screen->move(best.topLeft());
        m_screen->show();
    }
}

// Hides rather than closes, so the closed signal's handler does not run. m_screen is emptied at
// once, though the window lives until the event loop deletes it, and the next showOn() makes a new
// one.
void RoomScreenMenu::close()
{
    m_open->setChecked(false);
    if (m_screen) {
        m_observer.setListener({});
        m_screen->hide();
        m_screen->deleteLater();
        m_screen = nullptr;
    }
}
