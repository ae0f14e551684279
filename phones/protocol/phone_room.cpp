/*
 * Seats phones at the letters of a game and turns their messages into presses for it. A connection
 * is bound to a session by its hello; the session, not the connection, holds the letter in the
 * roster, so a phone that drops and returns in time with its session id finds its letter and its
 * last answered press again. received() parses a message and hands it to one handler; a press goes
 * out through the events and its result comes back through pressDone(). tick() has to run
 * regularly to free the letters of phones that stay away.
 */
#include "phone_room.h"

#include "clock.h"
#include "roster.h"

#include <algorithm>

namespace {

std::string connectionText(ConnectionId connection)
{
    return "phone connection " + std::to_string(connection) + ": ";
}

} // namespace

// Lives on while its phone is away, provided it holds a letter or was sent away; disconnected()
// drops the others at once.
struct PhoneRoom::Session
{
    // The name the roster knows the letter's holder by, and the one a returning page gives in its
    // hello.
    std::string id;
    std::string guest;                      // the one that made it, whatever address it comes back from
    bool sentAway = false;                  // the host freed its letter: it picks no more
    std::optional<ConnectionId> connection; // none while the phone is away
    // Set when the connection is lost, and of meaning only while there is none: tick() measures
    // the seat's hold from it.
    std::int64_t awaySince = 0;
    std::int64_t lastHeard = 0;
    std::uint64_t acked = 0; // the last press answered for good
    // Kept with the session rather than the connection, so that a phone coming back with the same
    // clock origin can find its estimate again.
    PhonePresses presses;
};

// What the room keeps of one guest while it has a connection or a session,
// or for good once the host sent it away.
struct PhoneRoom::Guest
{
    bool sentAway = false;
    double picks = kPicksAtOnce; // its allowance of picks and leaves
    std::int64_t refilledAt = 0;

    // Adds one pick per kPickRefillMicros, in fractions, up to kPicksAtOnce. As fractions are
    // kept, refilling often loses nothing: 0.5 left and half of kPickRefillMicros gone by makes 1,
    // enough to spend.
    void refill(std::int64_t now)
    {
        picks = std::min<double>(kPicksAtOnce, picks + static_cast<double>(now - refilledAt) / kPickRefillMicros);
        refilledAt = now;
    }
    // Spends a pick or leave; false when none was left.
    bool spend(std::int64_t now)
    {
        refill(now);
        // Less than a whole pick spends nothing, so a refused try does not push the allowance
        // further down.
        if (picks < 1)
            return false;
        picks -= 1;
        return true;
    }
};

PhoneRoom::PhoneRoom(PhoneTransport &transport, PhoneRoomEvents &events, Roster &roster, Clock &clock,
                     std::function<std::string()> newSessionId, Log log)
    : m_transport(transport)
    , m_events(events)
    , m_roster(roster)
    , m_clock(clock)
    , m_newSessionId(std::move(newSessionId))
    , m_log(std::move(log))
{
}

// Defined here, where Session and Guest are complete: the sessions are held by unique_ptr, which
// needs the full type to destroy them.
PhoneRoom::~PhoneRoom() = default;

void PhoneRoom::log(std::string_view text) const
{
    // The log may be left out; calling an empty std::function would throw.
    if (m_log)
        m_log(text);
}

void PhoneRoom::connected(ConnectionId connection, std::string guest)
{
    // The empty session id marks a connection that has not said hello; hello() fills it in.
    m_connections.emplace(connection, Connection{std::move(guest), std::string()});
}

bool PhoneRoom::welcomed(ConnectionId connection) const
{
    const auto it = m_connections.find(connection);
    return it != m_connections.end() && !it->second.session.empty();
}

bool PhoneRoom::holdsLetter(ConnectionId connection) const
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end() || it->second.session.empty())
        return false;
    const auto session = m_sessions.find(it->second.session);
    return session != m_sessions.end() && letterHeldBy(*session->second) != 0;
}

// Null for a connection the room doesn't know, and for one before its hello: received() relies on
// that to refuse other messages until then.
PhoneRoom::Session *PhoneRoom::sessionOf(ConnectionId connection)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end() || it->second.session.empty())
        return nullptr;
    const auto session = m_sessions.find(it->second.session);
    return session == m_sessions.end() ? nullptr : session->second.get();
}

// 0 when the session holds none. The roster is asked each time, so no copy of the letter in the
// session can fall out of step with it.
int PhoneRoom::letterHeldBy(const Session &session) const
{
    return m_roster.letterOf(session.id);
}

// The session holding that letter, its phone connected or away; null for a number out of
// 1..kPlayerCount or a letter not held by a phone. Callers that send must check its connection.
PhoneRoom::Session *PhoneRoom::holder(int player)
{
    if (player < 1 || player > kPlayerCount)
        return nullptr;
    const Roster::Player held = m_roster.players()[player];
    if (held.source != LetterSource::Phone)
        return nullptr;
    const auto session = m_sessions.find(held.session);
    return session == m_sessions.end() ? nullptr : session->second.get();
}

// Finds the guest or makes it, with a full allowance counted from now; without setting refilledAt,
// the first refill would count from 0.
PhoneRoom::Guest &PhoneRoom::guest(const std::string &name)
{
    const auto [it, added] = m_guests.try_emplace(name);
    if (added)
        it->second.refilledAt = m_clock.now();
    return it->second;
}

// Either mark is enough: the session's own follows a phone that comes back as another guest, the
// guest's covers its other sessions.
bool PhoneRoom::sentAway(const Session &session) const
{
    const auto it = m_guests.find(session.guest);
    return session.sentAway || (it != m_guests.end() && it->second.sentAway);
}

// Counts over all the guest's sessions, those of phones away included, so that opening more tabs
// or dropping a connection gains no letter beyond kLettersPerGuest.
int PhoneRoom::lettersOf(const std::string &guest) const
{
    int letters = 0;
    for (const Roster::Player &held : m_roster.players()) {
        if (held.source != LetterSource::Phone)
            continue;
        const auto session = m_sessions.find(held.session);
        letters += session != m_sessions.end() && session->second->guest == guest ? 1 : 0;
    }
    return letters;
}

// A guest with no connection and no session, its allowance full again, is no
// longer kept; one the host sent away is kept for good.
void PhoneRoom::forgetIdleGuests(std::int64_t now)
{
    // Guests named by a connection or a session; only the keys count.
    std::map<std::string, bool> busy;
    for (const auto &[connection, info] : m_connections)
        busy[info.guest] = true;
    for (const auto &[id, session] : m_sessions)
        busy[session->guest] = true;
    // Refilled first, since the allowance is otherwise only brought up to date when spent.
    // Forgetting a guest before it is full would hand it a fresh, full one on its return.
    for (auto &[name, guest] : m_guests)
        guest.refill(now);
    std::erase_if(m_guests, [&](const auto &entry) {
        return !entry.second.sentAway && !busy.contains(entry.first) && entry.second.picks >= kPicksAtOnce;
    });
}

void PhoneRoom::received(ConnectionId connection, std::string_view text)
{
    if (!m_connections.contains(connection)) {
        log(connectionText(connection) + "ignored: the connection is no longer the room's");
        return;
    }
    Session *session = sessionOf(connection);
    if (session) {
        // Done before parsing, so that even a message that turns out bad ends a silence of the
        // phone. A hello has no session yet at this point: hello() does the same for it.
        session->lastHeard = m_clock.now();
        session->presses.heard(session->lastHeard);
    }
    const PhoneMessage message = parsePhoneMessage(text);
    // Kept for refuse(), which names the message's type and number in its answer; the number is
    // cleared so that one from an earlier message is not sent with this one.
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
    // The handlers below use the session and its connection unchecked. Both are there: a session
    // found through a connection has that connection as its own.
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

// Binds the connection to the session it names, or to a new one, then sends what the page needs to
// draw itself: the welcome, the phase unless idle, and its panel or the letters to choose from.
void PhoneRoom::hello(ConnectionId connection, const HelloMessage &message)
{
    if (!m_connections.at(connection).session.empty()) {
        refuse(connection, PhoneError::OutOfOrder, "a second hello");
        return;
    }
    Session *session = nullptr;
    if (const auto known = m_sessions.find(message.session); !message.session.empty() && known != m_sessions.end()) {
        session = known->second.get();
        // The phone came back on a new connection, or another tab took the
        // session: the old connection no longer speaks for it.
        if (session->connection) {
            // Copied before anything is erased. It can't be the new connection, which the check
            // above showed to have no session.
            const ConnectionId old = *session->connection;
            m_transport.send(old, encodeError(PhoneError::InUse));
            // Erased before the close, so that a disconnected() for the old connection finds
            // nothing and does not mark the session away just as its phone is back.
            m_connections.erase(old);
            m_transport.close(old);
            log(connectionText(old) + "closed: connection " + std::to_string(connection) + " took its session");
        }
        // A session that is known is taken up even while joining is closed: that stops newcomers,
        // not phones coming back.
        session->presses.useClock(message.clockOrigin);
    } else {
        const auto gone = std::find_if(m_gone.begin(), m_gone.end(),
                                       [&](const auto &entry) { return entry.first == message.session; });
        bool freed = false;
        if (!message.session.empty() && gone != m_gone.end()) {
            // The phone went away before it could be told, so it hears now why its session ended.
            // The entry is used once.
            m_transport.send(connection, encodeLeft(gone->second));
            freed = gone->second == LeftReason::Freed;
            m_gone.erase(gone);
        }
        // Checked after the reason was sent, so a phone whose letter was freed learns of it even
        // when it is turned away here.
        if (!m_joiningOpen) {
            // Not a phone of the room: the connection goes, and with it its slot.
            refuse(connection, PhoneError::JoiningClosed, "hello");
            m_connections.erase(connection);
            m_transport.close(connection);
            return;
        }
        auto fresh = std::make_unique<Session>();
        // Carries the host's decision over to the new session, which may belong to another guest
        // name than the old one did.
        fresh->sentAway = freed;
        fresh->guest = m_connections.at(connection).guest;
        fresh->id = m_newSessionId();
        fresh->presses.useClock(message.clockOrigin);
        // Taken before the move below empties the pointer; the session itself stays where it is in
        // memory.
        session = fresh.get();
        m_sessions[fresh->id] = std::move(fresh);
    }
    session->connection = connection;
    session->lastHeard = m_clock.now();
    session->presses.heard(session->lastHeard);
    m_connections.at(connection).session = session->id;
    // Makes the guest's record if there is none.
    guest(session->guest);

    const int letter = letterHeldBy(*session);
    // Gives the page the last press answered: its next one needs a higher number, or press() takes
    // it for a resend.
    m_transport.send(connection, encodeWelcome(session->id, session->acked, m_round, letter));
    if (m_phase != RoundPhase{}) // a page starts as idle
        m_transport.send(connection, encodePhase(m_round, m_phase));
    if (letter)
        sendPanel(*session);
    else
        sendLetters(connection);
    seatsChanged();
}

// The checks go from the free to the costly: a pick refused for a letter held, joining closed or
// too many letters spends nothing of the allowance, while one that finds its letter taken has
// spent.
void PhoneRoom::pick(Session &session, const PickMessage &message)
{
    const ConnectionId connection = *session.connection;
    const std::string letter(1, letterOf(message.player));
    if (letterHeldBy(session) != 0) {
        refuse(connection, PhoneError::OutOfOrder, "pick " + letter + ": holds a letter already");
        return;
    }
    if (!m_joiningOpen || sentAway(session)) {
        refuse(connection, PhoneError::JoiningClosed, "pick " + letter);
        sendLetters(connection);
        return;
    }
    if (lettersOf(session.guest) >= kLettersPerGuest) {
        refuse(connection, PhoneError::TooManyLetters, "pick " + letter);
        return;
    }
    if (!guest(session.guest).spend(m_clock.now())) {
        refuse(connection, PhoneError::TooFast, "pick " + letter);
        return;
    }
    if (!m_roster.pick(message.player, session.id)) {
        const auto closed = m_roster.closedToPhones();
        // Letters are numbered from 1, so entry 0 belongs to no player and is skipped.
        const bool full = std::all_of(closed.begin() + 1, closed.end(), [](bool t) { return t; });
        refuse(connection, full ? PhoneError::Full : PhoneError::LetterTaken, "pick " + letter);
        sendLetters(connection);
        return;
    }
    m_transport.send(connection, encodeJoined(message.player));
    sendPanel(session);
    // Goes to the phones still choosing; the picker, now a holder, is passed over and has its
    // panel instead.
    sendLetters(std::nullopt);
    seatsChanged();
}

void PhoneRoom::clockRequest(Session &session, const ClockRequestMessage &message)
{
    const std::int64_t answered = session.presses.answer(message.sentMs, m_clock.now());
    // The time sent is the very one remembered by answer(), and the page's own stamp goes back
    // with it so that it can match the reply to its question.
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

// Answers a press for good without acting on it. The error says why, and the ack keeps the page
// from sending it again.
void PhoneRoom::settle(Session &session, std::uint64_t seq, PhoneError error)
{
    session.acked = seq;
    session.presses.settled(seq);
    refuse(*session.connection, error, "press " + std::to_string(seq));
    m_transport.send(*session.connection, encodeAck(seq));
}

// A press is answered for good on every path but one: while the clock is unknown, acked stays as
// it is, so that the resend is judged anew.
void PhoneRoom::press(Session &session, const PressMessage &message)
{
    const ConnectionId connection = *session.connection;
    // A resend of a press answered already. A gap in the numbers is a press
    // the page lost: never a reason to refuse the next.
    if (message.seq <= session.acked) {
        m_transport.send(connection, encodeAck(message.seq));
        return;
    }
    const int player = letterHeldBy(session);
    if (player == 0 || message.player != player) {
        settle(session, message.seq, PhoneError::NotYourLetter);
        return;
    }
    // Touched in a round that is over: no error, but the page gets a result, as pressDone() will
    // never be called for it.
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
    // Both acked and m_handed are set before the event, since the rules may call pressDone() from
    // within pressed(), which looks the press up there.
    session.acked = message.seq;
    m_handed.push_back({player, message.seq, session.id});
    // Bounds the presses awaiting a result: pressDone() for one dropped here finds nothing and
    // sends nothing.
    if (m_handed.size() > kPressesKept)
        m_handed.pop_front();
    m_events.pressed({player, message.round, message.seq, decision.micros, decision.taken});
    m_transport.send(connection, encodeAck(message.seq));
}

// Frees the letter but keeps the session. The release comes first, so that the letters sent out
// show it open again, to this phone too.
void PhoneRoom::letGo(Session &session, LeftReason reason)
{
    m_roster.release(session.id);
    if (session.connection)
        m_transport.send(*session.connection, encodeLeft(reason));
    sendLetters(std::nullopt);
}

// The session ends; its phone, when it comes back, is told why.
void PhoneRoom::forget(std::string id, LeftReason reason) // a copy: the session owns the one it is given
{
    m_roster.release(id);
    m_sessions.erase(id);
    // Remembered for hello(), up to kGoneKept of them, the oldest dropped first.
    m_gone.emplace_back(std::move(id), reason);
    if (m_gone.size() > kGoneKept)
        m_gone.pop_front();
}

void PhoneRoom::leave(Session &session)
{
    if (letterHeldBy(session) == 0) {
        refuse(*session.connection, PhoneError::OutOfOrder, "leave: holds no letter");
        return;
    }
    // The result is ignored on purpose of the rule: a leave uses up allowance when there is some,
    // but is not refused for want of it.
    guest(session.guest).spend(m_clock.now());
    letGo(session, LeftReason::GivenBack);
    seatsChanged();
}

void PhoneRoom::freeLetter(int player)
{
    Session *session = holder(player);
    if (!session)
        return;
    log("letter " + std::string(1, letterOf(player)) + " freed by the host: its guest picks no more");
    // Both marks are set before letGo(), so that the letters it sends to this phone are already
    // shut.
    session->sentAway = true;
    guest(session->guest).sentAway = true;
    letGo(*session, LeftReason::Freed);
    // With no connection to tell, the reason is kept for the phone's return. This destroys the
    // session, so it comes after the last use of it.
    if (!session->connection)
        forget(session->id, LeftReason::Freed);
    seatsChanged();
}

void PhoneRoom::disconnected(ConnectionId connection)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    // Copied, as the erase destroys the entry it is read from.
    const std::string id = it->second.session;
    m_connections.erase(it);
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end())
        return;
    session->second->connection.reset();
    session->second->awaySince = m_clock.now();
    // A phone sent away comes back to be told so; any other without a letter is done.
    if (letterHeldBy(*session->second) == 0 && !session->second->sentAway)
        m_sessions.erase(session);
    // A phone away keeps its seat, now shown as not connected, until tick() finds the hold over.
    seatsChanged();
}

void PhoneRoom::tick()
{
    const std::int64_t now = m_clock.now();
    // Collected first: forget() erases from the map, which must not happen while the loop walks
    // it.
    std::vector<std::string> expired;
    for (const auto &[id, session] : m_sessions) {
        if (!session->connection && now - session->awaySince >= kSeatHoldMicros)
            expired.push_back(id);
    }
    for (const std::string &id : expired) {
        Session &session = *m_sessions.at(id);
        if (const int letter = letterHeldBy(session)) {
            log("letter " + std::string(1, letterOf(letter)) + " freed: its phone was away too long");
            forget(id, LeftReason::Away);
        } else {
            forget(id, LeftReason::Freed); // a phone the host sent away, told so if it comes back
        }
    }
    if (!expired.empty())
        sendLetters(std::nullopt);
    forgetIdleGuests(now);
    seatsChanged();
}

void PhoneRoom::setJoiningOpen(bool open)
{
    if (open == m_joiningOpen)
        return;
    m_joiningOpen = open;
    sendLetters(std::nullopt);
}

void PhoneRoom::showRound(std::uint64_t round)
{
    if (round == m_round)
        return;
    m_round = round;
    // Each phone names the new round in its presses from now on, even where its panel reads as before.
    for (const auto &[id, session] : m_sessions) {
        if (session->connection && letterHeldBy(*session))
            sendPanel(*session);
    }
}

void PhoneRoom::showPanel(int player, const PhonePanel &panel)
{
    if (player < 1 || player > kPlayerCount || m_panels[player] == panel)
        return;
    // Stored even when nobody holds the letter: the phone that takes it, or comes back to it, is
    // sent this panel.
    m_panels[player] = panel;
    if (const Session *session = holder(player); session && session->connection)
        sendPanel(*session);
}

void PhoneRoom::showPhase(const RoundPhase &phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    // Carries the round as it stands, so a new round has to be given to showRound() before its
    // phase is given here.
    const std::string text = encodePhase(m_round, m_phase);
    for (const auto &[connection, info] : m_connections) {
        if (!info.session.empty())
            m_transport.send(connection, text);
    }
}

void PhoneRoom::lettersChanged()
{
    sendLetters(std::nullopt);
}

// Sends the result to the phone that pressed, not to whoever holds the letter by now: if two
// phones held it in turn and both sent a press 3, the oldest waiting one is matched and its
// session used.
void PhoneRoom::pressDone(int player, std::uint64_t seq, PressResult result, bool started)
{
    const auto handed = std::find_if(m_handed.begin(), m_handed.end(), [&](const HandedPress &press) {
        return press.player == player && press.seq == seq;
    });
    if (handed == m_handed.end())
        return;
    // Looked up before the erase, which makes the found entry invalid.
    const auto session = m_sessions.find(handed->session);
    m_handed.erase(handed);
    // Told even when the phone is away, as its later presses are timed from this one once it is
    // back.
    if (session != m_sessions.end() && started)
        session->second->presses.started(seq);
    if (session != m_sessions.end() && session->second->connection)
        m_transport.send(*session->second->connection, encodeDone(seq, result));
}

// Needs a session with a connection and a letter; callers see to both.
void PhoneRoom::sendPanel(const Session &session)
{
    const int player = letterHeldBy(session);
    const PhonePanel &panel = m_panels[player];
    std::optional<double> since;
    // The start is given in the phone's own time, so that the page can run the clock by itself.
    // toPhone() may only be asked once the clock is known; until then the panel goes without it.
    if (panel.state == PanelState::Running && session.presses.clockKnown())
        since = session.presses.toPhone(panel.startedMicros);
    m_transport.send(*session.connection, encodePanel(player, m_round, panel, since));
}

// To the phones choosing a letter, or to only that one.
void PhoneRoom::sendLetters(std::optional<ConnectionId> only)
{
    const Roster::Players players = m_roster.players();
    PerPlayer<bool> closed = m_roster.closedToPhones();
    std::map<std::string, bool> holding;
    for (const Roster::Player &held : players) {
        if (held.source == LetterSource::Phone)
            holding[held.session] = true;
    }
    // Both forms are encoded once, outside the loop. A phone sent away gets the shut one even
    // while joining is open, as its pick would be refused.
    const std::string open = encodeLetters(closed, m_joiningOpen);
    const std::string shut = encodeLetters(closed, false);
    for (const auto &[id, session] : m_sessions) {
        if (!session->connection || holding.contains(id) || (only && *only != *session->connection))
            continue;
        m_transport.send(*session->connection, m_joiningOpen && !sentAway(*session) ? open : shut);
    }
}

// Safe to call after any change: it rebuilds the seats from the roster and the sessions, and
// reports them only if they differ from the last ones reported.
void PhoneRoom::seatsChanged()
{
    std::vector<PhoneSeat> seats;
    const Roster::Players players = m_roster.players();
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (players[n].source != LetterSource::Phone)
            continue;
        const auto session = m_sessions.find(players[n].session);
        if (session != m_sessions.end())
            seats.push_back({n, session->second->connection.has_value(), session->second->lastHeard});
    }
    std::sort(seats.begin(), seats.end(), [](const PhoneSeat &a, const PhoneSeat &b) { return a.player < b.player; });
    if (seats == m_seats)
        return;
    // Stored before the event, so that a call back into here from it compares with the new seats.
    m_seats = seats;
    m_events.seatsChanged(m_seats);
}

// Only for use while received() handles a message, whose type and number it sends back. The detail
// goes to the log alone; the phone gets just the error.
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
