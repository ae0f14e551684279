#pragma once

#include "clock_estimator.h"
#include "phone_message.h"
#include "phone_panel.h"
#include "phone_press.h"
#include "players.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Clock;

using ConnectionId = std::uint64_t;

// The connections as the room sees them.
class PhoneTransport
{
public:
    virtual ~PhoneTransport() = default;
    virtual void send(ConnectionId connection, std::string text) = 0;
    virtual void close(ConnectionId connection) = 0;
};

struct PhoneSeat
{
    int player = 0;
    bool connected = false;
    bool operator==(const PhoneSeat &) const = default;
};

// What the room tells the game's side, on the room's own thread.
class PhoneRoomEvents
{
public:
    virtual ~PhoneRoomEvents() = default;
    virtual void pressed(const PhonePress &press) = 0;
    // The letters phones hold, in player order, whenever that changes.
    virtual void seatsChanged(const std::vector<PhoneSeat> &seats) = 0;
};

// The phones' protocol: who holds which letter, the clock exchanges, the
// presses with their sequence numbers and acknowledgements, and what each
// phone is shown. Every call runs on one thread; nothing here touches the
// network or the game directly. A message the room refuses is answered with
// an error and changes nothing.
class PhoneRoom
{
public:
    // A phone away this long gives its letter back.
    static constexpr std::int64_t kSeatHoldMicros = 120'000'000;
    // A press mapped further ahead of the game's clock than this is no touch.
    static constexpr std::int64_t kFutureToleranceMicros = 1'000'000;
    // A clock exchange slower than this says nothing useful.
    static constexpr double kMaxRoundTripMs = 10'000;

    PhoneRoom(PhoneTransport &transport, PhoneRoomEvents &events, Clock &clock,
              std::function<std::string()> newSessionId);
    ~PhoneRoom();

    void connected(ConnectionId connection);
    void received(ConnectionId connection, std::string_view text);
    void disconnected(ConnectionId connection);
    // Frees the letters of phones away for too long.
    void tick();

    // While closed, no new phone joins; joined phones come back as before.
    void setJoiningOpen(bool open);
    // Whether anyone may still connect: joining is open, or a phone holds a
    // letter it may come back for.
    bool awaitsConnections() const { return m_joiningOpen || !m_seats.empty(); }
    void showRound(std::uint64_t round);
    void showPanel(int player, const PhonePanel &panel);
    void showPhase(const RoundPhase &phase);
    // Letters pressed on the keyboard in the current round, taken for phones.
    void setKeyboardLetters(const std::array<bool, kPlayerCount + 1> &used);
    // The host frees a phone's letter.
    void freeLetter(int player);
    // What the rules did with a phone's press.
    void pressDone(int player, std::uint64_t seq, PressResult result);

private:
    struct Session;

    void hello(ConnectionId connection, const HelloMessage &message);
    void pick(Session &session, const PickMessage &message);
    void clockRequest(Session &session, const ClockRequestMessage &message);
    void clockReport(Session &session, const ClockReportMessage &message);
    void press(Session &session, const PressMessage &message);
    void leave(Session &session);

    void refuse(ConnectionId connection, std::string_view reason);
    void sendPanel(const Session &session);
    void sendLetters(std::optional<ConnectionId> only);
    void seatsChanged();
    Session *sessionOf(ConnectionId connection);

    PhoneTransport &m_transport;
    PhoneRoomEvents &m_events;
    Clock &m_clock;
    std::function<std::string()> m_newSessionId;
    bool m_joiningOpen = true;
    std::uint64_t m_round = 0;
    std::array<PhonePanel, kPlayerCount + 1> m_views{};
    std::map<std::string, std::unique_ptr<Session>> m_sessions;
    std::map<ConnectionId, std::string> m_connections; // the session's id once it said hello
    std::vector<PhoneSeat> m_seats;
};
