/*
 * Keeps the phones' sessions and answers their messages. A connection leads to a session id, empty
 * until its hello, and the id to a session that can outlive the connection, so a phone that drops
 * can come back to its letter. received() passes everything but a hello on only when the
 * connection has a session, which is why the handlers use session.connection without a check.
 * Replies go out through the transport, presses and seat changes through the events.
 */
#include "phone_room.h"

#include "clock.h"
#include "texts.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using nlohmann::json;

// One guest, found again by the id the phone repeats in its hello. While connection is set,
// m_connections maps that connection to this id; the two must change together.
struct PhoneRoom::Session
{
    std::string id;
    int player = 0;                         // 0: no letter yet
    std::optional<ConnectionId> connection; // none while the phone is away
    std::int64_t awaySince = 0;
    // Presses are numbered 1, 2, 3 and so on within a session, and this survives a reconnection.
    std::uint64_t acked = 0; // the last press acted on
    double clockOrigin = 0;
    // Goes up when the page's clock starts anew, so that PhonePresses does not measure between
    // presses read from two different clocks.
    std::uint64_t clockEpoch = 0;
    ClockEstimator estimator;
    std::optional<ClockExchange> pending; // the game's answer to the last request, awaiting its report
};

namespace {

std::string letterText(int player)
{
    return std::string(1, letterOf(player));
}

} // namespace

PhoneRoom::PhoneRoom(PhoneTransport &transport, PhoneRoomEvents &events, Clock &clock,
                     std::function<std::string()> newSessionId)
    : m_transport(transport)
    , m_events(events)
    , m_clock(clock)
    , m_newSessionId(std::move(newSessionId))
{
}

PhoneRoom::~PhoneRoom() = default;

void PhoneRoom::connected(ConnectionId connection)
{
    // The empty id marks a connection that has not said hello.
    m_connections.emplace(connection, std::string());
}

PhoneRoom::Session *PhoneRoom::sessionOf(ConnectionId connection)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end() || it->second.empty())
        return nullptr;
    const auto session = m_sessions.find(it->second);
    return session == m_sessions.end() ? nullptr : session->second.get();
}

void PhoneRoom::received(ConnectionId connection, std::string_view text)
{
    // Drops what still arrives from a connection already removed, for instance one that hello()
    // replaced.
    if (!m_connections.contains(connection))
        return;
    const PhoneMessage message = parsePhoneMessage(text);
    if (const auto *bad = std::get_if<BadMessage>(&message)) {
        refuse(connection, bad->reason);
        return;
    }
    if (const auto *hi = std::get_if<HelloMessage>(&message)) {
        hello(connection, *hi);
        return;
    }
    Session *session = sessionOf(connection);
    if (!session) {
        refuse(connection, "out of order");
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
    // at() finds the entry because received() has checked for it. A second hello on one connection
    // is refused.
    if (!m_connections.at(connection).empty()) {
        refuse(connection, "out of order");
        return;
    }
    Session *session = nullptr;
    // An unknown id is not an error: the phone gets a new session if joining is open, as after its
    // old one expired.
    if (const auto known = m_sessions.find(message.session); !message.session.empty() && known != m_sessions.end()) {
        session = known->second.get();
        // The phone came back on a new connection before its old one was seen to drop.
        if (session->connection) {
            // Removed before closing, so that a later disconnected() for the old connection finds
            // nothing and does not mark the returned phone as away.
            m_connections.erase(*session->connection);
            m_transport.close(*session->connection);
        }
        // Exchanges made on the earlier clock would map the new one's times wrongly, so the
        // estimate starts again from none.
        if (session->clockOrigin != message.clockOrigin) {
            session->estimator.reset();
            session->pending.reset();
            ++session->clockEpoch;
        }
    } else {
        // Applies to new guests only; a known session may return while joining is closed.
        if (!m_joiningOpen) {
            refuse(connection, "joining closed");
            return;
        }
        auto fresh = std::make_unique<Session>();
        fresh->id = m_newSessionId();
        session = fresh.get();
        // Only the owning pointer moves; the session stays where it is, so the raw pointer taken
        // above remains valid.
        m_sessions[fresh->id] = std::move(fresh);
    }
    session->clockOrigin = message.clockOrigin;
    session->connection = connection;
    m_connections[connection] = session->id;

    // The acked number tells a returning phone which of its presses were already acted on.
    json welcome = {{"type", "welcome"}, {"session", session->id}, {"acked", session->acked}, {"round", m_round}};
    welcome["letter"] = session->player ? json(letterText(session->player)) : json(nullptr);
    m_transport.send(connection, welcome.dump());
    if (session->player)
        sendPanel(*session);
    else
        sendLetters(connection);
    seatsChanged();
}

void PhoneRoom::pick(Session &session, const PickMessage &message)
{
    const ConnectionId connection = *session.connection;
    if (session.player != 0) {
        refuse(connection, "out of order");
        return;
    }
    if (!m_joiningOpen) {
        refuse(connection, "joining closed");
        return;
    }
    // Sessions of phones that are away count too, so their letters stay reserved until tick()
    // drops them.
    const bool taken = std::any_of(m_sessions.begin(), m_sessions.end(),
                                   [&](const auto &entry) { return entry.second->player == message.player; });
    if (taken) {
        refuse(connection, "letter taken");
        // The phone's list was evidently out of date, so it gets the current one to choose from
        // again.
        sendLetters(connection);
        return;
    }
    // Set before the sends below: sendLetters() then counts the letter as taken and leaves this
    // phone out of its receivers.
    session.player = message.player;
    m_transport.send(connection, json{{"type", "joined"}, {"letter", letterText(session.player)}}.dump());
    sendPanel(session);
    sendLetters(std::nullopt);
    seatsChanged();
}

void PhoneRoom::clockRequest(Session &session, const ClockRequestMessage &message)
{
    // Replaces an earlier answer still awaiting its report; that report would no longer match and
    // be refused.
    session.pending = ClockExchange{message.sentMs, m_clock.now(), 0};
    m_transport.send(*session.connection,
                     json{{"type", "clock"}, {"t0", message.sentMs}, {"g", session.pending->gameMicros}}.dump());
}

void PhoneRoom::clockReport(Session &session, const ClockReportMessage &message)
{
    // Only the answer the game gave last counts, once.
    const bool matches = session.pending && session.pending->sentMs == message.sentMs
                         && session.pending->gameMicros == message.gameMicros;
    // The times are compared for equality, so the phone must repeat both exactly as they were
    // sent. A round trip of just kMaxRoundTripMs is still accepted.
    if (!matches || message.receivedMs < message.sentMs || message.receivedMs - message.sentMs > kMaxRoundTripMs) {
        refuse(*session.connection, "out of order");
        return;
    }
    session.estimator.add({message.sentMs, message.gameMicros, message.receivedMs});
    session.pending.reset();
}

void PhoneRoom::press(Session &session, const PressMessage &message)
{
    const ConnectionId connection = *session.connection;
    if (session.player == 0 || message.player != session.player) {
        refuse(connection, "not your letter");
        return;
    }
    const json ack = {{"type", "ack"}, {"seq", message.seq}};
    // With acked at 4, presses 3 and 4 are only acknowledged again, 5 goes on, and 6 is refused
    // because 5 is missing. A lost acknowledgement therefore never makes one touch count twice.
    if (message.seq <= session.acked) {
        m_transport.send(connection, ack.dump()); // a resend of a press acted on already
        return;
    }
    // A round ahead of the room's is refused; an older one passes and is acknowledged, and
    // PhonePresses::timeOf() then gives it no time.
    if (message.seq != session.acked + 1 || message.round > m_round) {
        refuse(connection, "out of order");
        return;
    }
    // toGame() needs at least one exchange to map from.
    if (!session.estimator.ready()) {
        refuse(connection, "clock unknown");
        return;
    }
    const std::int64_t now = m_clock.now();
    std::int64_t at = session.estimator.toGame(message.phoneMs);
    // An estimate slightly past now is tolerated and cut back to now below; only a larger excess
    // is refused.
    if (at > now + kFutureToleranceMicros) {
        refuse(connection, "press from the future");
        return;
    }
    // The touch came before its message: a mapping past now is the estimate's error.
    at = std::max<std::int64_t>(std::min(at, now), 2);
    // Set only after the last refusal, so a refused press can be sent again under the same number.
    session.acked = message.seq;
    m_events.pressed({session.player, message.round, message.phoneMs, at, session.estimator.rate(), session.clockEpoch,
                      session.estimator.boundMicros(message.phoneMs)});
    m_transport.send(connection, ack.dump());
}

void PhoneRoom::leave(Session &session)
{
    if (session.player == 0) {
        refuse(*session.connection, "out of order");
        return;
    }
    // The session stays, without a letter, so the phone receives the list below and can pick
    // again.
    session.player = 0;
    m_transport.send(*session.connection, json{{"type", "left"}}.dump());
    sendLetters(std::nullopt);
    seatsChanged();
}

void PhoneRoom::disconnected(ConnectionId connection)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    // Copied, because erasing the entry destroys the string it holds.
    const std::string id = it->second;
    m_connections.erase(it);
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end())
        return;
    session->second->connection.reset();
    session->second->awaySince = m_clock.now();
    // Without a letter there is nothing to hold, so the session ends at once; with one it waits
    // for the phone's return or for tick().
    if (session->second->player == 0)
        m_sessions.erase(session);
    seatsChanged();
}

void PhoneRoom::tick()
{
    const std::int64_t now = m_clock.now();
    // Collected first, since erasing inside the loop would invalidate its iterator.
    std::vector<std::string> expired;
    for (const auto &[id, session] : m_sessions) {
        if (!session->connection && now - session->awaySince >= kSeatHoldMicros)
            expired.push_back(id);
    }
    if (expired.empty())
        return;
    for (const std::string &id : expired)
        m_sessions.erase(id);
    // Tells the phones still choosing that letters have become free.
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
}

void PhoneRoom::showPanel(int player, const PhonePanel &view)
{
    // The range check guards the index, and an unchanged panel is not sent again.
    if (player < 1 || player > kPlayerCount || m_views[player] == view)
        return;
    m_views[player] = view;
    for (const auto &[id, session] : m_sessions) {
        if (session->player == player && session->connection)
            sendPanel(*session);
    }
}

void PhoneRoom::showPhase(const RoundPhase &) { }

void PhoneRoom::setKeyboardLetters(const std::array<bool, kPlayerCount + 1> &) { }

void PhoneRoom::freeLetter(int) { }

void PhoneRoom::pressDone(int, std::uint64_t, PressResult) { }

// Needs a session with a connection, which the callers make sure of. Only a stopped panel sends
// its elapsed and diff texts; the other states send a fixed word and an empty lower line.
void PhoneRoom::sendPanel(const Session &session)
{
    // The page of today reads the panel's two lines; a running time is never sent.
    const PhonePanel &view = m_views[session.player];
    std::string upper;
    switch (view.state) {
    case PanelState::Idle:
        upper = texts::kIdle;
        break;
    case PanelState::Ready:
        upper = texts::kReady;
        break;
    case PanelState::Running:
        upper = texts::kRunning;
        break;
    case PanelState::Measured:
        upper = texts::kMeasured;
        break;
    case PanelState::Stopped:
        upper = view.elapsed;
        break;
    }
    m_transport.send(*session.connection, json{{"type", "panel"},
                                               {"letter", letterText(session.player)},
                                               {"round", m_round},
                                               {"upper", upper},
                                               {"lower", view.state == PanelState::Stopped ? view.diff : ""},
                                               {"place", view.place}}
                                              .dump());
}

// Goes only to connected phones without a letter: to all of them, or to the one given.
void PhoneRoom::sendLetters(std::optional<ConnectionId> only)
{
    json taken = json::array();
    for (int n = 1; n <= kPlayerCount; ++n) {
        const bool held = std::any_of(m_sessions.begin(), m_sessions.end(),
                                      [n](const auto &entry) { return entry.second->player == n; });
        if (held)
            taken.push_back(letterText(n));
    }
    const std::string text = json{{"type", "letters"}, {"taken", taken}}.dump();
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
            seats.push_back({session->player, session->connection.has_value()});
    }
    // Sorted by player, so that the comparison with the last list does not depend on the order of
    // the session ids.
    std::sort(seats.begin(), seats.end(), [](const PhoneSeat &a, const PhoneSeat &b) { return a.player < b.player; });
    // Lets callers report after any change: a guest without a letter, for instance, alters no seat
    // and raises no event.
    if (seats == m_seats)
        return;
    m_seats = seats;
    m_events.seatsChanged(m_seats);
}

void PhoneRoom::refuse(ConnectionId connection, std::string_view reason)
{
    // The connection stays open, so the phone can go on after a refusal.
    m_transport.send(connection, json{{"type", "error"}, {"error", reason}}.dump());
}
