// Any message from a phone, to a room where that phone holds a letter, and
// the same message as the first on a new connection: the parser never fails,
// a message it refuses is answered with one error and changes nothing, a
// press acted on is timed between the earliest its arrival explains and its
// arrival, only a hello naming the phone's session takes it (the old
// connection told and closed), and everything the game sends fits one
// message's limit.

#include "fake_clock.h"
#include "phone_message.h"
#include "phone_room.h"
#include "roster.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kSession(32, 'a');

class CountingTransport final : public PhoneTransport
{
public:
    void send(ConnectionId connection, std::string text) override
    {
        if (text.size() > kMaxPhoneMessageBytes)
            std::abort();
        sent.emplace_back(connection, std::move(text));
    }
    void close(ConnectionId connection) override { closed.push_back(connection); }
    std::vector<std::pair<ConnectionId, std::string>> sent;
    std::vector<ConnectionId> closed;
};

class CountingEvents final : public PhoneRoomEvents
{
public:
    void pressed(const PhonePress &press) override { presses.push_back(press); }
    void seatsChanged(const std::vector<PhoneSeat> &) override { ++seatChanges; }
    std::vector<PhonePress> presses;
    int seatChanges = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const PhoneMessage message = parsePhoneMessage(text);

    FakeClock clock;
    clock.micros = 60'000'000;
    CountingTransport transport;
    CountingEvents events;
    Roster roster;
    PhoneRoom room(transport, events, roster, clock, [] { return kSession; });
    room.connected(1, "10.0.0.1");
    room.received(1, R"({"type":"hello","clock":1})");
    room.received(1, R"({"type":"pick","letter":"B"})");
    room.received(1, R"({"type":"clock","t0":1000})");
    room.received(1, R"({"type":"clocked","t0":1000,"g":60000000,"t3":1001})");
    room.showRound(1);
    room.showPhase({PhaseState::Open, 0});
    roster.keyboardPress(24, [] { return PressOutcome::Started; }); // X runs on the keyboard
    room.showPanel(2, {PanelState::Running, "", "", 0, false, true, 59'000'000});
    const auto sentBefore = transport.sent.size();
    const int seatsBefore = events.seatChanges;

    clock.micros = 61'000'000;
    room.received(1, text);
    const bool bad = std::holds_alternative<BadMessage>(message);
    if (bad) {
        if (transport.sent.size() != sentBefore + 1
            || transport.sent.back().second.find("\"error\"") == std::string::npos)
            std::abort();
        if (!events.presses.empty() || events.seatChanges != seatsBefore)
            std::abort();
    }
    if (events.presses.size() > 1)
        std::abort();
    if (!events.presses.empty()) {
        const auto *press = std::get_if<PressMessage>(&message);
        const PhonePress &pressed = events.presses[0];
        // Never after its arrival, never before what the link and the second of silence before it explain.
        const std::int64_t widest
            = PhonePresses::kLinkCapMicros + PhonePresses::kPageMarginMicros + PhonePresses::kMaxSilenceMicros;
        if (!press || pressed.seq != press->seq || pressed.player != 2 || pressed.micros > clock.micros
            || pressed.micros < clock.micros - widest)
            std::abort();
    }
    if (!transport.closed.empty())
        std::abort();

    room.connected(2, "10.0.0.2");
    room.received(2, text);
    const auto *hello = std::get_if<HelloMessage>(&message);
    const bool takes = hello && hello->session == kSession;
    if (takes != (transport.closed == std::vector<ConnectionId>{1}))
        std::abort();
    if (!takes && !transport.closed.empty())
        std::abort();
    return 0;
}
