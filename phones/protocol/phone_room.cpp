#include "phone_room.h"

#include "clock.h"

#include <algorithm>

namespace {

std::string connectionText(ConnectionId connection)
{
    return "phone connection " + std::to_string(connection) + ": ";
}

} // namespace

struct PhoneRoom::Session
{
    std::string id;
    int player = 0;                         // 0: no letter yet
    std::optional<ConnectionId> connection; // none while the phone is away
    std::int64_t awaySince = 0;
    std::int64_t lastHeard = 0;
    std::uint64_t acked = 0; // the last press answered for good
    PhonePresses presses;
};

PhoneRoom::PhoneRoom(PhoneTransport &transport, PhoneRoomEvents &events, Clock &clock,
                     std::function<std::string()> newSessionId, Log log)
    : m_transport(transport)
    , m_events(events)
    , m_clock(clock)
    , m_newSessionId(std::move(newSessionId))
    , m_log(std::move(log))
{
}

PhoneRoom::~PhoneRoom() = default;

void PhoneRoom::log(std::string_view text) const
{
    if (m_log)
        m_log(text);
}

void PhoneRoom::connected(ConnectionId connection, std::string /*guest*/)
{
    m_connections.emplace(connection, std::string());
}

bool PhoneRoom::welcomed(ConnectionId connection) const
{
    const auto it = m_connections.find(connection);
    return it != m_connections.end() && !it->second.empty();
}

bool PhoneRoom::holdsLetter(ConnectionId connection) const
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end() || it->second.empty())
        return false;
    const auto session = m_sessions.find(it->second);
    return session != m_sessions.end() && session->second->player != 0;
}

PhoneRoom::Session *PhoneRoom::sessionOf(ConnectionId connection)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end() || it->second.empty())
        return nullptr;
    const auto session = m_sessions.find(it->second);
    return session == m_sessions.end() ? nullptr : session->second.get();
}

PhoneRoom::Session *PhoneRoom::holder(int player)
{
    for (const auto &[id, session] : m_sessions) {
        if (session->player == player)
            return session.get();
    }
    return nullptr;
}

void PhoneRoom::received(ConnectionId connection, std::string_view text)
{
    if (!m_connections.contains(connection)) {
        log(connectionText(connection) + "ignored: the connection is no longer the room's");
        return;
    }
    Session *session = sessionOf(connection);
    if (session) {
        session->lastHeard = m_clock.now();
        session->presses.heard(session->lastHeard);
    }
    const PhoneMessage message = parsePhoneMessage(text);
    m_handlingType = messageType(message);
    m_handlingSeq.reset();
    if (const auto *bad = std::get_if<BadMessage>(&message))
        m_handlingSeq = bad->seq;
    else if (const auto *pressed = std::get_if<PressMessage>(&message))
        m_handlingSeq = pressed->seq;
    if (const auto *bad = std::get_if<BadMessage>(&message)) {
        refuse(connection, PhoneError::BadMessage, bad->reason);
        return;
    }
    if (const auto *hi = std::get_if<HelloMessage>(&message)) {
        hello(connection, *hi);
        return;
    }
    if (!session) {
        refuse(connection, PhoneError::OutOfOrder, "before hello");
        return;
    }
    if (const auto *picked = std::get_if<PickMessage>(&message))
        pick(*session, *picked);
    else if (const auto *request = std::get_if<ClockRequestMessage>(&message))
        clockRequest(*session, *request);
    else if (const auto *report = std::get_if<ClockReportMessage>(&message))
        clockReport(*session, *report);
    else if (const auto *pressed = std::get_if<PressMessage>(&message))
        press(*session, *pressed);
    else if (std::holds_alternative<LeaveMessage>(message))
        leave(*session);
}

void PhoneRoom::hello(ConnectionId connection, const HelloMessage &message)
{
    if (!m_connections.at(connection).empty()) {
        refuse(connection, PhoneError::OutOfOrder, "a second hello");
        return;
    }
    Session *session = nullptr;
    if (const auto known = m_sessions.find(message.session); !message.session.empty() && known != m_sessions.end()) {
        session = known->second.get();
        // The phone came back on a new connection, or another tab took the
        // session: the old connection no longer speaks for it.
        if (session->connection) {
            const ConnectionId old = *session->connection;
            m_transport.send(old, encodeError(PhoneError::InUse));
            m_connections.erase(old);
            m_transport.close(old);
            log(connectionText(old) + "closed: connection " + std::to_string(connection) + " took its session");
        }
        session->presses.useClock(message.clockOrigin);
    } else {
        const auto gone = std::find_if(m_gone.begin(), m_gone.end(),
                                       [&](const auto &entry) { return entry.first == message.session; });
        if (!message.session.empty() && gone != m_gone.end()) {
            m_transport.send(connection, encodeLeft(gone->second));
            m_gone.erase(gone);
        }
        if (!m_joiningOpen) {
            refuse(connection, PhoneError::JoiningClosed);
            return;
        }
        auto fresh = std::make_unique<Session>();
        fresh->id = m_newSessionId();
        fresh->presses.useClock(message.clockOrigin);
        session = fresh.get();
        m_sessions[fresh->id] = std::move(fresh);
    }
    session->connection = connection;
    session->lastHeard = m_clock.now();
    session->presses.heard(session->lastHeard);
    m_connections[connection] = session->id;

    m_transport.send(connection, encodeWelcome(session->id, session->acked, m_round, session->player));
    if (m_phase != RoundPhase{}) // a page starts as idle
        m_transport.send(connection, encodePhase(m_round, m_phase));
    if (session->player)
        sendPanel(*session);
    else
        sendLetters(connection);
    seatsChanged();
}

PerPlayer<bool> PhoneRoom::takenLetters() const
{
    PerPlayer<bool> taken = m_keyboardLetters;
    for (const auto &[id, session] : m_sessions)
        taken[session->player] = true;
    taken[0] = false;
    return taken;
}

void PhoneRoom::pick(Session &session, const PickMessage &message)
{
    const ConnectionId connection = *session.connection;
    if (session.player != 0) {
        refuse(connection, PhoneError::OutOfOrder, "holds a letter already");
        return;
    }
    if (!m_joiningOpen) {
        refuse(connection, PhoneError::JoiningClosed);
        return;
    }
    const auto taken = takenLetters();
    if (std::all_of(taken.begin() + 1, taken.end(), [](bool t) { return t; })) {
        refuse(connection, PhoneError::Full);
        sendLetters(connection);
        return;
    }
    if (taken[message.player]) {
        refuse(connection, PhoneError::LetterTaken, std::string(1, letterOf(message.player)));
        sendLetters(connection);
        return;
    }
    session.player = message.player;
    m_transport.send(connection, encodeJoined(session.player));
    sendPanel(session);
    sendLetters(std::nullopt);
    seatsChanged();
}

void PhoneRoom::clockRequest(Session &session, const ClockRequestMessage &message)
{
    const std::int64_t answered = session.presses.answer(message.sentMs, m_clock.now());
    m_transport.send(*session.connection, encodeClock(message.sentMs, answered));
}

void PhoneRoom::clockReport(Session &session, const ClockReportMessage &message)
{
    switch (session.presses.report(message, m_clock.now())) {
    case PhonePresses::Report::Refused:
        refuse(*session.connection, PhoneError::OutOfOrder, "a clock report of no answer, or of a slow one");
        break;
    case PhonePresses::Report::Restarted:
        log("a phone's clock no longer fits its exchanges: its estimate starts afresh");
        break;
    case PhonePresses::Report::Counted:
        break;
    }
}

void PhoneRoom::settle(Session &session, std::uint64_t seq, PhoneError error)
{
    session.acked = seq;
    session.presses.settled(seq);
    refuse(*session.connection, error, "press " + std::to_string(seq));
    m_transport.send(*session.connection, encodeAck(seq));
}

void PhoneRoom::press(Session &session, const PressMessage &message)
{
    const ConnectionId connection = *session.connection;
    // A resend of a press answered already. A gap in the numbers is a press
    // the page lost: never a reason to refuse the next.
    if (message.seq <= session.acked) {
        m_transport.send(connection, encodeAck(message.seq));
        return;
    }
    if (session.player == 0 || message.player != session.player) {
        settle(session, message.seq, PhoneError::NotYourLetter);
        return;
    }
    if (message.round < m_round) {
        session.acked = message.seq;
        session.presses.settled(message.seq);
        m_transport.send(connection, encodeAck(message.seq));
        m_transport.send(connection, encodeDone(message.seq, PressResult::Ignored));
        return;
    }
    if (message.round > m_round) {
        settle(session, message.seq, PhoneError::OutOfOrder);
        return;
    }
    const PhonePresses::Decision decision = session.presses.decide(message, m_clock.now());
    switch (decision.verdict) {
    case PhonePresses::Verdict::ClockUnknown:
        refuse(connection, PhoneError::ClockUnknown); // sent again once an exchange vouches for the clock
        return;
    case PhonePresses::Verdict::FromTheFuture:
        settle(session, message.seq, PhoneError::PressFromTheFuture);
        return;
    case PhonePresses::Verdict::Taken:
        break;
    }
    session.acked = message.seq;
    m_handed.push_back({session.player, message.seq, session.id});
    if (m_handed.size() > kPressesKept)
        m_handed.pop_front();
    m_events.pressed({session.player, message.round, message.seq, decision.micros, decision.taken});
    m_transport.send(connection, encodeAck(message.seq));
}

void PhoneRoom::letGo(Session &session, LeftReason reason)
{
    session.player = 0;
    if (session.connection)
        m_transport.send(*session.connection, encodeLeft(reason));
    sendLetters(std::nullopt);
}

// The session ends; its phone, when it comes back, is told why.
void PhoneRoom::forget(std::string id, LeftReason reason) // a copy: the session owns the one it is given
{
    m_sessions.erase(id);
    m_gone.emplace_back(std::move(id), reason);
    if (m_gone.size() > kGoneKept)
        m_gone.pop_front();
}

void PhoneRoom::leave(Session &session)
{
    if (session.player == 0) {
        refuse(*session.connection, PhoneError::OutOfOrder, "leaves no letter");
        return;
    }
    letGo(session, LeftReason::GivenBack);
    seatsChanged();
}

void PhoneRoom::freeLetter(int player)
{
    Session *session = player >= 1 && player <= kPlayerCount ? holder(player) : nullptr;
    if (!session)
        return;
    log("letter " + std::string(1, letterOf(player)) + " freed by the host");
    letGo(*session, LeftReason::Freed);
    if (!session->connection)
        forget(session->id, LeftReason::Freed);
    seatsChanged();
}

void PhoneRoom::disconnected(ConnectionId connection)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    const std::string id = it->second;
    m_connections.erase(it);
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end())
        return;
    session->second->connection.reset();
    session->second->awaySince = m_clock.now();
    if (session->second->player == 0)
        m_sessions.erase(session);
    seatsChanged();
}

void PhoneRoom::tick()
{
    const std::int64_t now = m_clock.now();
    std::vector<std::string> expired;
    for (const auto &[id, session] : m_sessions) {
        if (!session->connection && now - session->awaySince >= kSeatHoldMicros)
            expired.push_back(id);
    }
    for (const std::string &id : expired) {
        log("letter " + std::string(1, letterOf(m_sessions.at(id)->player)) + " freed: its phone was away too long");
        forget(id, LeftReason::Away);
    }
    if (!expired.empty() || m_lettersOwed)
        sendLetters(std::nullopt);
    seatsChanged();
}

void PhoneRoom::setJoiningOpen(bool open)
{
    m_joiningOpen = open;
}

void PhoneRoom::showRound(std::uint64_t round)
{
    if (round == m_round)
        return;
    m_round = round;
    // Each phone names the new round in its presses from now on, even where its panel reads as before.
    for (const auto &[id, session] : m_sessions) {
        if (session->player && session->connection)
            sendPanel(*session);
    }
    // The keyboard's letters of the round before are free again.
    if (std::any_of(m_keyboardLetters.begin(), m_keyboardLetters.end(), [](bool used) { return used; })) {
        m_keyboardLetters.fill(false);
        sendLetters(std::nullopt);
    }
}

void PhoneRoom::showPanel(int player, const PhonePanel &panel)
{
    if (player < 1 || player > kPlayerCount || m_panels[player] == panel)
        return;
    m_panels[player] = panel;
    if (const Session *session = holder(player); session && session->connection)
        sendPanel(*session);
}

void PhoneRoom::showPhase(const RoundPhase &phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    const std::string text = encodePhase(m_round, m_phase);
    for (const auto &[connection, id] : m_connections) {
        if (!id.empty())
            m_transport.send(connection, text);
    }
}

void PhoneRoom::setKeyboardLetters(const PerPlayer<bool> &used)
{
    if (used == m_keyboardLetters)
        return;
    bool freed = false;
    for (int n = 1; n <= kPlayerCount; ++n)
        freed = freed || (m_keyboardLetters[n] && !used[n]);
    m_keyboardLetters = used;
    // Letters the keyboard takes during a round reach the choosing phones at
    // the next tick, not at every key: a round of 26 keys would otherwise wake
    // every choosing phone 26 times beside the keyboard players. A pick of one
    // meanwhile is refused against the letters as they are.
    if (freed)
        sendLetters(std::nullopt);
    else
        m_lettersOwed = true;
}

void PhoneRoom::pressDone(int player, std::uint64_t seq, PressResult result, bool started)
{
    const auto handed = std::find_if(m_handed.begin(), m_handed.end(), [&](const HandedPress &press) {
        return press.player == player && press.seq == seq;
    });
    if (handed == m_handed.end())
        return;
    const auto session = m_sessions.find(handed->session);
    m_handed.erase(handed);
    if (session != m_sessions.end() && started)
        session->second->presses.started(seq);
    if (session != m_sessions.end() && session->second->connection)
        m_transport.send(*session->second->connection, encodeDone(seq, result));
}

void PhoneRoom::sendPanel(const Session &session)
{
    const PhonePanel &panel = m_panels[session.player];
    std::optional<double> since;
    if (panel.state == PanelState::Running && session.presses.clockKnown())
        since = session.presses.toPhone(panel.startedMicros);
    m_transport.send(*session.connection, encodePanel(session.player, m_round, panel, since));
}

void PhoneRoom::sendLetters(std::optional<ConnectionId> only)
{
    if (!only)
        m_lettersOwed = false;
    const std::string text = encodeLetters(takenLetters());
    for (const auto &[id, session] : m_sessions) {
        if (session->player == 0 && session->connection && (!only || *only == *session->connection))
            m_transport.send(*session->connection, text);
    }
}

void PhoneRoom::seatsChanged()
{
    std::vector<PhoneSeat> seats;
    for (const auto &[id, session] : m_sessions) {
        if (session->player)
            seats.push_back({session->player, session->connection.has_value(), session->lastHeard});
    }
    std::sort(seats.begin(), seats.end(), [](const PhoneSeat &a, const PhoneSeat &b) { return a.player < b.player; });
    if (seats == m_seats)
        return;
    m_seats = seats;
    m_events.seatsChanged(m_seats);
}

void PhoneRoom::refuse(ConnectionId connection, PhoneError error, std::string_view detail)
{
    m_transport.send(connection, encodeError(error, m_handlingType, m_handlingSeq));
    std::string text = connectionText(connection) + "refused " + (m_handlingType.empty() ? "a message" : m_handlingType)
                       + (m_handlingSeq ? " " + std::to_string(*m_handlingSeq) : "") + ", "
                       + std::string(phoneErrorText(error));
    if (!detail.empty())
        text += " (" + std::string(detail) + ")";
    log(text);
}
