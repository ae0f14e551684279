#pragma once

#include "phone_message.h"
#include "phone_panel.h"
#include "phone_press.h"
#include "phone_presses.h"
#include "phone_seat.h"
#include "players.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Clock;
class Roster;

using ConnectionId = std::uint64_t;

// The connections as the room sees them.
class PhoneTransport
{
public:
    virtual ~PhoneTransport() = default;
    virtual void send(ConnectionId connection, std::string text) = 0;
    virtual void close(ConnectionId connection) = 0;
};

// What the room tells the game's side, on the room's own thread.
class PhoneRoomEvents
{
public:
    virtual ~PhoneRoomEvents() = default;
    virtual void pressed(const PhonePress &press) = 0;
    // The letters phones hold, in player order, whenever that changes; what
    // was last heard of them at most once a tick.
    virtual void seatsChanged(const std::vector<PhoneSeat> &seats) = 0;
};

// The phones' protocol: phones' picks and leaves of letters (the roster
// decides who holds which), the clock exchanges, the presses with their
// sequence numbers and acknowledgements, and what each phone is shown. Every
// call runs on one thread; nothing here touches the network or the game
// directly, and nothing is kept that calls back into the room later. A message
// the room refuses is answered with an error, told to the log, and changes
// nothing.
//
// Each connection belongs to a guest, named by its address: one guest holds
// at most kLettersPerGuest letters, however many connections it opens, and
// picks no faster than its pick allowance refills. A guest whose letter the
// host frees picks nothing more in this room, from any of its sessions.
class PhoneRoom
{
public:
    using Log = std::function<void(std::string_view)>;

    // A phone away this long gives its letter back.
    static constexpr std::int64_t kSeatHoldMicros = 60'000'000;
    // The letters one guest (one address, an IPv6 network's /64) may hold at
    // once: a phone and a second tab or a friend's, never the room.
    static constexpr int kLettersPerGuest = 2;
    // A guest's picks and leaves together: this many at once, then one per
    // kPickRefillMicros. A leave is never refused, but it spends the allowance.
    static constexpr int kPicksAtOnce = 4;
    static constexpr std::int64_t kPickRefillMicros = 1'000'000;
    // Sessions gone (their letter freed or away too long) whose phone is told
    // why when it comes back.
    static constexpr std::size_t kGoneKept = 64;
    // Presses handed to the game whose outcome their phone is yet to hear:
    // more than the rules could hold back at once.
    static constexpr std::size_t kPressesKept = 128;

    // The roster outlives the room.
    PhoneRoom(PhoneTransport &transport, PhoneRoomEvents &events, Roster &roster, Clock &clock,
              std::function<std::string()> newSessionId, Log log = {});
    ~PhoneRoom();
    PhoneRoom(const PhoneRoom &) = delete;
    PhoneRoom &operator=(const PhoneRoom &) = delete;

    // A new connection, from the guest its address stands for (an IPv6
    // peer's /64).
    void connected(ConnectionId connection, std::string guest);
    void received(ConnectionId connection, std::string_view text);
    void disconnected(ConnectionId connection);
    // Frees the letters of phones away for too long, and tells what was last
    // heard of each phone.
    void tick();

    // While closed, no new phone joins (its hello is refused and its
    // connection closed) and no letter is picked; joined phones come back as
    // before, and those choosing are told.
    void setJoiningOpen(bool open);
    // Whether anyone may still connect: joining is open, or a phone holds a
    // letter it may come back for.
    bool awaitsConnections() const { return m_joiningOpen || !m_seats.empty(); }
    // Whether the connection said a hello the room took, and whether its phone holds a letter.
    bool welcomed(ConnectionId connection) const;
    bool holdsLetter(ConnectionId connection) const;

    // The game's side.
    void showRound(std::uint64_t round);
    void showPanel(int player, const PhonePanel &panel);
    void showPhase(const RoundPhase &phase);
    // The roster's letters changed other than by a phone (the keyboard took
    // one, a round began): the choosing phones are told.
    void lettersChanged();
    // The host frees a phone's letter, and so sends its guest away: no
    // session of that guest picks again in this room.
    void freeLetter(int player);
    // Told to the phone that made the press, if it is there; started: the
    // press started its player's clock, and the round's later presses of
    // that phone are timed from it.
    void pressDone(int player, std::uint64_t seq, PressResult result, bool started = false);

private:
    struct Session;
    struct Guest;
    struct Connection
    {
        std::string guest;
        std::string session; // once it said hello
    };

    void hello(ConnectionId connection, const HelloMessage &message);
    void pick(Session &session, const PickMessage &message);
    void clockRequest(Session &session, const ClockRequestMessage &message);
    void clockReport(Session &session, const ClockReportMessage &message);
    void press(Session &session, const PressMessage &message);
    void leave(Session &session);

    // Refuses the message being handled, naming it to the phone.
    void refuse(ConnectionId connection, PhoneError error, std::string_view detail = {});
    // A press answered for good: it is never acted on, and its resends are acknowledged.
    void settle(Session &session, std::uint64_t seq, PhoneError error);
    void letGo(Session &session, LeftReason reason);
    void forget(std::string id, LeftReason reason);
    void sendPanel(const Session &session);
    void sendLetters(std::optional<ConnectionId> only);
    int letterHeldBy(const Session &session) const;
    Session *holder(int player);
    Guest &guest(const std::string &name);
    bool sentAway(const Session &session) const;
    int lettersOf(const std::string &guest) const;
    void forgetIdleGuests(std::int64_t now);
    void seatsChanged();
    Session *sessionOf(ConnectionId connection);
    void log(std::string_view text) const;

    PhoneTransport &m_transport;
    PhoneRoomEvents &m_events;
    Roster &m_roster;
    Clock &m_clock;
    std::function<std::string()> m_newSessionId;
    Log m_log;
    bool m_joiningOpen = true;
    std::uint64_t m_round = 0;
    PerPlayer<PhonePanel> m_panels{};
    RoundPhase m_phase;
    std::map<std::string, std::unique_ptr<Session>> m_sessions;
    std::map<ConnectionId, Connection> m_connections;
    std::map<std::string, Guest> m_guests;
    std::deque<std::pair<std::string, LeftReason>> m_gone;
    struct HandedPress
    {
        int player = 0;
        std::uint64_t seq = 0;
        std::string session;
    };
    std::deque<HandedPress> m_handed; // what the rules did goes to the phone that pressed
    std::vector<PhoneSeat> m_seats;
    // The message being handled, which a refusal names: its type, and a press's number.
    std::string m_handlingType;
    std::optional<std::uint64_t> m_handlingSeq;
};
