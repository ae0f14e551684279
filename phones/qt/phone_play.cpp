/*
 * Stands between the game and the phones' room. Round, phase and panels are kept here whether or
 * not a server exists, and each change is posted to the room as a task with its own copies; the
 * server, made when the join window first opens, is then given the current state in one go.
 * Presses come the other way, through m_bridge to applyPress, on to the press sink, and back to
 * the room as an outcome. Seats arrive likewise and are kept for a join window opened later.
 */
#include "phone_play.h"

#include "join_window.h"
#include "local_addresses.h"
#include "phone_log.h"
#include "phone_server.h"
#include "press_sink.h"
#include "room_token.h"
#include "roster.h"

#include <QAction>
#include <QFile>

namespace {

PhaseState phaseOf(RoundStart start)
{
    switch (start) {
    case RoundStart::Armed:
        return PhaseState::Armed;
    case RoundStart::CountingDown:
        return PhaseState::Countdown;
    case RoundStart::KeysOpen:
        break;
    }
    return PhaseState::Open;
}

PhonePanel panelIn(PanelState state)
{
    PhonePanel panel;
    panel.state = state;
    return panel;
}

// The seconds from a Prepare that starts the countdown to the common start.
constexpr int kCountdownSeconds = 5;

} // namespace

PhonePlay::PhonePlay(Clock &clock, PressSink &presses, Roster &roster, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sink(presses)
    , m_roster(roster)
    , m_joinAction(new QAction(QStringLiteral("スマホで参加…"), this))
    , m_bridge(*this, {[this](const PhonePress &press) { applyPress(press); },
                       [this](const std::vector<PhoneSeat> &seats) { applySeats(seats); }})
{
    m_joinAction->setObjectName(QStringLiteral("joinByPhone"));
    connect(m_joinAction, &QAction::triggered, this, &PhonePlay::openJoinWindow);
    m_roster.onKeyboardChanged([this] { tellLettersChanged(); });
}

PhonePlay::~PhonePlay()
{
    // The roster may outlive this object, and its callback captures this, so it is unhooked first.
    m_roster.onKeyboardChanged({});
    // The server holds pointers to m_bridge, the clock and the roster, so it goes while they still
    // exist.
    m_server.reset();
    delete m_joinWindow;
}

bool PhonePlay::holds(int player) const
{
    return m_roster.source(player) == LetterSource::Phone;
}

void PhonePlay::tellLettersChanged()
{
    // exchange returns the old value: true means a task is already waiting and will cover this
    // change too. Three changes before the room gets to run cost one task.
    if (!m_server || m_lettersOwed->exchange(true))
        return;
    post([owed = m_lettersOwed](PhoneRoom &room) {
        // Cleared before the call, so a change that comes during it posts a new task instead of
        // being lost.
        owed->store(false);
        room.lettersChanged();
    });
}

template<typename Task>
void PhonePlay::post(Task task)
{
    // Without a server the task is dropped; openJoinWindow later hands over the round, phase and
    // panels as they then stand.
    if (m_server)
        m_server->post(std::move(task));
}

void PhonePlay::openJoinWindow()
{
    // Closing the window leaves the server running, so a later opening finds it here and keeps the
    // same token.
    if (!m_server) {
        QFile page(QStringLiteral(":/phones/phone.html"));
        page.open(QIODevice::ReadOnly);
        m_token = QString::fromStdString(randomRoomToken());
        m_server = std::make_unique<PhoneServer>(PhoneServerSetup{page.readAll().toStdString(), m_token.toStdString(),
                                                                  &m_bridge, &m_clock, randomRoomToken,
                                                                  PhoneServerLimits{}, &m_roster});
        m_server->setLog(phoneLog());
        // The server opens its port again whenever phones may connect anew:
        // the join window follows where it listens, or says why it cannot.
        m_server->onListening([this](const PhoneListening &listening) {
            // Queued, so the members are touched on this object's thread whatever thread reports,
            // and not from within the server's own callback.
            QMetaObject::invokeMethod(
                this, [this, listening] { showListening(listening.port, listening.error); }, Qt::QueuedConnection);
        });
        std::string error;
        const std::optional<std::uint16_t> port = m_server->listen(kDefaultPort, &error);
        showListening(port, error);
        // What the phones are to show so far.
        post([round = m_round, panels = m_panels, phase = m_phase](PhoneRoom &room) {
            // A fresh room knows round 0 and default panels, while rounds may have been played
            // before the window first opened.
            room.showRound(round);
            room.showPhase(phase);
            for (int n = 1; n <= kPlayerCount; ++n)
                room.showPanel(n, panels[n]);
        });
    }
    if (!m_joinWindow) {
        m_joinWindow = new JoinWindow;
        m_joinWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the game's window ends the program, this one open or not.
        m_joinWindow->setAttribute(Qt::WA_QuitOnClose, false);
        m_joinWindow->setClock(m_clock);
        // showListening updates only a window that exists, so a new one takes the kept result.
        if (m_listenError.isEmpty())
            m_joinWindow->setAddresses(m_urls);
        else
            m_joinWindow->setListenError(m_listenError);
        m_joinWindow->setSeats(m_seats);
        connect(m_joinWindow, &JoinWindow::closed, this, [this] {
            post([](PhoneRoom &room) { room.setJoiningOpen(false); });
            m_joiningOpen = false;
            emit joiningChanged();
        });
        connect(m_joinWindow, &JoinWindow::freeLetterRequested, this, &PhonePlay::freeLetter);
    }
    post([](PhoneRoom &room) { room.setJoiningOpen(true); });
    m_joinWindow->show();
    m_joinWindow->raise();
    m_joinWindow->activateWindow();
    m_joiningOpen = true;
    emit joiningChanged();
}

void PhonePlay::showListening(std::optional<std::uint16_t> port, const std::string &error)
{
    m_urls.clear();
    m_listenError.clear();
    if (port) {
        // The loopback address goes last; the join window shows it only when
        // the computer has no other.
        QStringList hosts = localAddresses();
        hosts.append(QStringLiteral("127.0.0.1"));
        for (const QString &host : hosts)
            m_urls.append(QStringLiteral("http://%1:%2/%3").arg(host).arg(*port).arg(m_token));
    } else {
        m_listenError = QString::fromStdString(error);
    }
    emit joiningChanged();
    if (!m_joinWindow)
        return;
    if (port)
        m_joinWindow->setAddresses(m_urls);
    else
        m_joinWindow->setListenError(m_listenError);
}

void PhonePlay::freeLetter(int player)
{
    post([player](PhoneRoom &room) { room.freeLetter(player); });
}

void PhonePlay::setPanel(int player, const PhonePanel &panel)
{
    // Callers such as resultsShown set all players' panels in a loop; the comparison keeps the
    // unchanged ones from being posted.
    if (panel == m_panels[player])
        return;
    m_panels[player] = panel;
    post([player, panel](PhoneRoom &room) { room.showPanel(player, panel); });
}

void PhonePlay::setTaken(int player, PressTaken taken)
{
    if (taken == m_taken[player])
        return;
    m_taken[player] = taken;
    emit takenLateChanged(player, taken);
}

void PhonePlay::setPhase(const RoundPhase &phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    post([phase](PhoneRoom &room) { room.showPhase(phase); });
}

void PhonePlay::roundPrepared(RoundStart start)
{
    // Raised before anything is posted, so a press still on its way from the last round already
    // fails the round check in applyPress.
    ++m_round;
    post([round = m_round](PhoneRoom &room) { room.showRound(round); });
    setPhase({phaseOf(start), start == RoundStart::CountingDown ? kCountdownSeconds : 0});
    for (int n = 1; n <= kPlayerCount; ++n) {
        // A panel built anew drops the last round's late mark, place and times.
        setPanel(n, panelIn(PanelState::Ready));
        setTaken(n, PressTaken::AtTouch);
    }
}

void PhonePlay::countdownStep(int secondsLeft)
{
    setPhase({PhaseState::Countdown, secondsLeft});
}

void PhonePlay::commonStart(std::int64_t at)
{
    setPhase({PhaseState::Started, 0});
    for (int n = 1; n <= kPlayerCount; ++n)
        clockStarted(n, at);
}

void PhonePlay::clockStarted(int player, std::int64_t at)
{
    PhonePanel panel = panelIn(PanelState::Running);
    // The panel is built anew, so the late mark is carried over by hand; the place is not, since a
    // clock just started has none.
    panel.late = m_panels[player].late;
    panel.ticking = m_runningTimeShown;
    panel.startedMicros = at;
    setPanel(player, panel);
}

void PhonePlay::clockStopped(int player, const StoppedClock &shown)
{
    // A hidden stop sends no time or difference to the phone, only that it was measured.
    PhonePanel panel = panelIn(shown.hidden ? PanelState::Measured : PanelState::Stopped);
    panel.late = m_panels[player].late;
    panel.place = m_panels[player].place;
    if (!shown.hidden) {
        panel.elapsed = shown.elapsed;
        panel.diff = shown.difference;
        // A result shown clears the banner's 実行中.
        if (m_phase.state == PhaseState::Started)
            setPhase({PhaseState::Open, 0});
    }
    setPanel(player, panel);
}

void PhonePlay::resultsShown(const PerPlayer<int> &places)
{
    if (m_phase.state == PhaseState::Started)
        setPhase({PhaseState::Open, 0});
    for (int n = 1; n <= kPlayerCount; ++n) {
        PhonePanel panel = m_panels[n];
        panel.place = places[n];
        setPanel(n, panel);
    }
}

void PhonePlay::runningTimeShown()
{
    // clockStarted copies this into panels that start later; the loop turns on those running now.
    m_runningTimeShown = true;
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (m_panels[n].state != PanelState::Running)
            continue;
        PhonePanel panel = m_panels[n];
        panel.ticking = true;
        setPanel(n, panel);
    }
}

void PhonePlay::applyPress(const PhonePress &press)
{
    // A press of a round that is over is no press; the room timed the rest.
    PressResult result = PressResult::Ignored;
    bool started = false;
    // A press numbered for round 3 while round 4 is on stays Ignored, yet is still answered below.
    if (press.round == m_round && press.player >= 1 && press.player <= kPlayerCount) {
        const std::optional<PressOutcome> outcome = m_sink.press(PressSource::Phone, press.player, press.micros);
        started = outcome == PressOutcome::Started;
        if (started)
            result = PressResult::Started;
        else if (outcome == PressOutcome::Stopped)
            result = PressResult::Stopped;
        // Late replaces Started or Stopped as the result, which is why started is kept apart: the
        // room still needs to know that the clock began.
        if (result != PressResult::Ignored && press.taken != PressTaken::AtTouch) {
            if (press.taken == PressTaken::Late) {
                result = PressResult::Late;
                PhonePanel panel = m_panels[press.player];
                panel.late = true;
                setPanel(press.player, panel);
            }
            // Once Late, the mark stays until roundPrepared resets it, even if the player's next
            // press was taken otherwise.
            if (m_taken[press.player] != PressTaken::Late)
                setTaken(press.player, press.taken);
        }
    }
    post([player = press.player, seq = press.seq, result, started](PhoneRoom &room) {
        room.pressDone(player, seq, result, started);
    });
}

void PhonePlay::applySeats(const std::vector<PhoneSeat> &seats)
{
    m_seats = seats;
    if (m_joinWindow)
        m_joinWindow->setSeats(seats);
    emit lettersHeldChanged();
}
