#include "phone_play.h"

#include "join_window.h"
#include "local_addresses.h"
#include "phone_log.h"
#include "phone_server.h"
#include "press_sink.h"
#include "seconds_format.h"

#include <QAction>
#include <QFile>
#include <QRandomGenerator>

#include <cmath>

namespace {

// 128 bits from the system's cryptographic source, as 32 hex digits.
std::string randomToken()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString hex;
    for (const quint32 word : words)
        hex += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return hex.toStdString();
}

// The stopped panel's lower line from the two numbers the game tells: the
// target is the whole number that lies diffSec from the elapsed time, on one
// side or the other (where both sides are whole, either gives the same line).
std::string shownDifference(float elapsedSec, float diffSec)
{
    const double above = static_cast<double>(elapsedSec) + diffSec;
    const double below = static_cast<double>(elapsedSec) - diffSec;
    const double target = std::abs(above - std::round(above)) <= std::abs(below - std::round(below))
                              ? std::round(above)
                              : std::round(below);
    return formatShownDifference(static_cast<std::int32_t>(target), elapsedSec);
}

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

PhonePlay::PhonePlay(Clock &clock, PressSink &presses, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sink(presses)
    , m_presses(clock)
    , m_joinAction(new QAction(QStringLiteral("スマホで参加…"), this))
{
    m_joinAction->setObjectName(QStringLiteral("joinByPhone"));
    connect(m_joinAction, &QAction::triggered, this, &PhonePlay::openJoinWindow);
}

PhonePlay::~PhonePlay()
{
    m_server.reset();
    delete m_joinWindow;
}

template<typename Task>
void PhonePlay::post(Task task)
{
    if (m_server)
        m_server->post(std::move(task));
}

void PhonePlay::openJoinWindow()
{
    if (!m_server) {
        QFile page(QStringLiteral(":/phones/phone.html"));
        page.open(QIODevice::ReadOnly);
        m_token = QString::fromStdString(randomToken());
        m_server = std::make_unique<PhoneServer>(PhoneServerSetup{page.readAll().toStdString(), m_token.toStdString(),
                                                                  this, &m_clock, randomToken, PhoneServerLimits{}});
        m_server->setLog(phoneLog());
        // The server opens its port again whenever phones may connect anew:
        // the join window follows where it listens, or says why it cannot.
        m_server->onListening([this](const PhoneListening &listening) {
            QMetaObject::invokeMethod(
                this, [this, listening] { showListening(listening.port, listening.error); }, Qt::QueuedConnection);
        });
        std::string error;
        const std::optional<std::uint16_t> port = m_server->listen(kDefaultPort, &error);
        showListening(port, error);
        // What the phones are to show so far.
        post([round = m_presses.round(), panels = m_panels, phase = m_phase,
              keyboard = m_keyboardLetters](PhoneRoom &room) {
            room.showRound(round);
            room.showPhase(phase);
            room.setKeyboardLetters(keyboard);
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

void PhonePlay::setKeyboardLetters(const Letters &used)
{
    m_keyboardLetters = used;
    post([used](PhoneRoom &room) { room.setKeyboardLetters(used); });
}

void PhonePlay::freeLetter(int player)
{
    post([player](PhoneRoom &room) { room.freeLetter(player); });
}

void PhonePlay::setPanel(int player, const PhonePanel &panel)
{
    if (panel == m_panels[player])
        return;
    const bool lateChanged = panel.late != m_panels[player].late;
    m_panels[player] = panel;
    post([player, panel](PhoneRoom &room) { room.showPanel(player, panel); });
    if (lateChanged)
        emit takenLateChanged(player, panel.late);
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
    m_presses.roundPrepared();
    post([round = m_presses.round()](PhoneRoom &room) { room.showRound(round); });
    setPhase({phaseOf(start), start == RoundStart::CountingDown ? kCountdownSeconds : 0});
    for (int n = 1; n <= kPlayerCount; ++n)
        setPanel(n, panelIn(PanelState::Ready));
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
    panel.late = m_panels[player].late;
    panel.ticking = m_runningTimeShown;
    panel.startedMicros = at;
    setPanel(player, panel);
}

void PhonePlay::clockStopped(int player, float elapsedSec, float diffSec, bool hidden)
{
    PhonePanel panel = panelIn(hidden ? PanelState::Measured : PanelState::Stopped);
    panel.late = m_panels[player].late;
    panel.place = m_panels[player].place;
    if (!hidden) {
        panel.elapsed = formatSeconds(elapsedSec);
        panel.diff = shownDifference(elapsedSec, diffSec);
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
    m_runningTimeShown = true;
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (m_panels[n].state != PanelState::Running)
            continue;
        PhonePanel panel = m_panels[n];
        panel.ticking = true;
        setPanel(n, panel);
    }
}

void PhonePlay::pressed(const PhonePress &press)
{
    QMetaObject::invokeMethod(
        this, [this, press] { applyPress(press); }, Qt::QueuedConnection);
}

void PhonePlay::seatsChanged(const std::vector<PhoneSeat> &seats)
{
    // However fast phones come and go, the game's thread hears of the latest seats once per turn of its loop.
    std::lock_guard lock(m_seatsMutex);
    const bool posted = m_latestSeats.has_value();
    m_latestSeats = seats;
    if (!posted) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<PhoneSeat> latest;
                {
                    std::lock_guard held(m_seatsMutex);
                    latest = std::move(*m_latestSeats);
                    m_latestSeats.reset();
                }
                applySeats(latest);
            },
            Qt::QueuedConnection);
    }
}

void PhonePlay::applyPress(const PhonePress &press)
{
    PressResult result = PressResult::Ignored;
    if (const auto time = m_presses.timeOf(press)) {
        const std::optional<PressOutcome> outcome = m_sink.press(PressSource::Phone, press.player, time->micros);
        if (outcome == PressOutcome::Started) {
            m_presses.started(press, time->micros);
            result = PressResult::Started;
        } else if (outcome == PressOutcome::Stopped) {
            result = PressResult::Stopped;
        }
        if (result != PressResult::Ignored && time->late) {
            result = PressResult::Late;
            PhonePanel panel = m_panels[press.player];
            panel.late = true;
            setPanel(press.player, panel);
        }
    }
    post([player = press.player, seq = press.seq, result](PhoneRoom &room) { room.pressDone(player, seq, result); });
}

void PhonePlay::applySeats(const std::vector<PhoneSeat> &seats)
{
    m_seats = seats;
    Letters held{};
    for (const PhoneSeat &seat : seats) {
        if (seat.player >= 1 && seat.player <= kPlayerCount)
            held[seat.player] = true;
    }
    if (m_joinWindow)
        m_joinWindow->setSeats(seats);
    if (held != m_held) {
        m_held = held;
        emit lettersHeldChanged();
    }
}
