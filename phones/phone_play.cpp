/*
 * Connects the game's window with the phones' server. The rules' writes arrive through the wrapped
 * controls and are posted to the room; presses and seats arrive on the server's thread and are
 * queued to this object's thread before they touch the window. The round and the panels are
 * recorded even while no server runs, so that openJoinWindow() can hand over the current state
 * when it starts one.
 */
#include "phone_play.h"

#include "game_state.h"
#include "join_window.h"
#include "local_addresses.h"
#include "main_window.h"
#include "phone_server.h"
#include "system_menu.h"

#include <QAction>
#include <QFile>
#include <QRandomGenerator>

namespace {

// 128 bits from the system's cryptographic source, as 32 hex digits.
std::string randomToken()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString hex;
    // Each word is padded to 8 digits, 0x1f becoming "0000001f", so the result has the 32
    // characters that the message parser demands of a session.
    for (const quint32 word : words)
        hex += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return hex.toStdString();
}

// Until the game's events reach phone play, the room's panel states are read
// from the panel's lines.
PhonePanel phonePanelOf(const PanelView &view)
{
    // An empty upper line or "準備" leaves the panel's default state. The last branch takes any
    // other words as a stopped time, so a new caption written to the upper line needs a branch of
    // its own.
    PhonePanel panel;
    panel.place = view.place;
    if (view.upper == "準備完了")
        panel.state = PanelState::Ready;
    else if (view.upper == "計算中")
        panel.state = PanelState::Running;
    else if (view.upper == "計測完了")
        panel.state = PanelState::Measured;
    else if (!view.upper.empty() && view.upper != "準備") {
        panel.state = PanelState::Stopped;
        panel.elapsed = view.upper;
        panel.diff = view.lower;
    }
    return panel;
}

} // namespace

PhonePlay::PhonePlay(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_presses(clock)
{
}

PhonePlay::~PhonePlay()
{
    // The server goes first because its thread calls into this object. The join window has no
    // parent and is deleted here; its QPointer is null if closing already deleted it.
    m_server.reset();
    delete m_joinWindow;
}

std::unique_ptr<Controls> PhonePlay::wrap(Controls &widgetControls)
{
    // The result refers to both widgetControls and this object, so it must not be used after
    // either is gone.
    return std::make_unique<PhoneControls>(widgetControls, *this);
}

void PhonePlay::attach(MainWindow &window)
{
    m_window = &window;
    m_joinAction = new QAction(QStringLiteral("スマホで参加…"), &window);
    m_joinAction->setObjectName(QStringLiteral("joinByPhone"));
    connect(m_joinAction, &QAction::triggered, this, &PhonePlay::openJoinWindow);
    window.addAction(m_joinAction);
    addToSystemMenu(window, m_joinAction);
    // playerForKey() gives 0 for a key that is no player's; the others are filtered while a phone
    // holds their letter.
    window.setKeyFilter([this](int keyCode) {
        const int player = playerForKey(keyCode);
        return player != 0 && m_held[player];
    });
}

void PhonePlay::openJoinWindow()
{
    // Done once: a reopened window shows the same token and addresses, so a code scanned earlier
    // stays valid.
    if (!m_server) {
        QFile page(QStringLiteral(":/phones/phone.html"));
        page.open(QIODevice::ReadOnly);
        m_token = QString::fromStdString(randomToken());
        m_server = std::make_unique<PhoneServer>(PhoneServerSetup{page.readAll().toStdString(), m_token.toStdString(),
                                                                  this, &m_clock, randomToken, PhoneServerLimits{}});
        // The port can differ from the one asked for, so the addresses are built only after this
        // call.
        const std::uint16_t port = m_server->listen(kDefaultPort);
        QStringList hosts = localAddresses();
        // Comes last, since the first address is the one put into the QR code and this one reaches
        // only the computer itself.
        hosts.append(QStringLiteral("127.0.0.1"));
        for (const QString &host : hosts)
            m_urls.append(QStringLiteral("http://%1:%2/%3").arg(host).arg(port).arg(m_token));
        // What the phones are to show so far.
        const std::uint64_t round = m_presses.round();
        const auto views = m_views;
        m_server->post([round, views](PhoneRoom &room) {
            room.showRound(round);
            for (int n = 1; n <= kPlayerCount; ++n)
                room.showPanel(n, phonePanelOf(views[n]));
        });
    }
    if (!m_joinWindow) {
        // Closing deletes the window and clears the QPointer, so the next opening builds a new one
        // and fills it from m_urls and m_seats.
        m_joinWindow = new JoinWindow;
        m_joinWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the game's window ends the program, this one open or not.
        m_joinWindow->setAttribute(Qt::WA_QuitOnClose, false);
        m_joinWindow->setAddresses(m_urls);
        m_joinWindow->setSeats(m_seats);
        connect(m_joinWindow, &JoinWindow::closed, this,
                [this] { m_server->post([](PhoneRoom &room) { room.setJoiningOpen(false); }); });
    }
    m_server->post([](PhoneRoom &room) { room.setJoiningOpen(true); });
    m_joinWindow->show();
    m_joinWindow->raise();
    m_joinWindow->activateWindow();
}

void PhonePlay::pressed(const PhonePress &press)
{
    QMetaObject::invokeMethod(
        this, [this, press] { applyPress(press); }, Qt::QueuedConnection);
}

void PhonePlay::seatsChanged(const std::vector<PhoneSeat> &seats)
{
    // However fast phones come and go, the window hears of the latest seats once per turn of its loop.
    std::lock_guard lock(m_seatsMutex);
    // A value here means a call is already queued. If three changes come before the loop turns,
    // the first queues the call, the next two replace the list, and applySeats() runs once with
    // the third.
    const bool posted = m_latestSeats.has_value();
    m_latestSeats = seats;
    if (!posted) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<PhoneSeat> latest;
                {
                    // Held only to take the list out, so the server's thread does not wait while
                    // the widgets are updated.
                    std::lock_guard held(m_seatsMutex);
                    latest = std::move(*m_latestSeats);
                    m_latestSeats.reset();
                }
                applySeats(latest);
            },
            Qt::QueuedConnection);
    }
}

void PhonePlay::roundPrepared()
{
    // Comes before the post, which reads the number of the new round.
    m_presses.roundPrepared();
    if (m_server)
        m_server->post([round = m_presses.round()](PhoneRoom &room) { room.showRound(round); });
}

void PhonePlay::panelChanged(int player, const PanelView &view)
{
    m_views[player] = view;
    if (m_server)
        m_server->post([player, view](PhoneRoom &room) { room.showPanel(player, phonePanelOf(view)); });
}

void PhonePlay::applyPress(const PhonePress &press)
{
    const auto time = m_presses.timeOf(press);
    if (!time || !m_window)
        return;
    // Player 1 gives kKeyCodeA itself, player 2 the code after it.
    m_window->pressKey(kKeyCodeA - 1 + press.player, time->micros);
    // A start stamp equal to this press's time shows that the press started the player; later
    // presses of the round are then measured from it.
    if (m_window->game().record().startStamp[press.player] == time->micros)
        m_presses.started(press, time->micros);
}

void PhonePlay::applySeats(const std::vector<PhoneSeat> &seats)
{
    m_seats = seats;
    // Rebuilt from nothing, so a freed letter returns to the keyboard. A phone that is only
    // disconnected is still in the list and keeps its letter.
    m_held.fill(false);
    for (const PhoneSeat &seat : seats)
        m_held[seat.player] = true;
    if (m_joinWindow)
        m_joinWindow->setSeats(seats);
    emit seatsChangedForTest();
}
