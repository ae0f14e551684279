// Any message from a phone, to a room where that phone holds a letter: the
// parser never fails, a message it refuses is answered with one error and
// changes nothing, and nothing but a press in order is ever acted on.

#include "fake_clock.h"
#include "phone_message.h"
#include "phone_room.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class CountingTransport final : public PhoneTransport
{
public:
    void send(ConnectionId, std::string text) override { sent.push_back(std::move(text)); }
    void close(ConnectionId) override { ++closed; }
    std::vector<std::string> sent;
    int closed = 0;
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
    PhoneRoom room(transport, events, clock, [] { return std::string(32, 'a'); });
    room.connected(1);
    room.received(1, R"({"type":"hello","clock":1})");
    room.received(1, R"({"type":"pick","letter":"B"})");
    room.received(1, R"({"type":"clock","t0":1000})");
    room.received(1, R"({"type":"clocked","t0":1000,"g":60000000,"t3":1001})");
    room.showRound(1);
    const auto sentBefore = transport.sent.size();
    const int seatsBefore = events.seatChanges;

    room.received(1, text);
    if (std::holds_alternative<BadMessage>(message)) {
        if (transport.sent.size() != sentBefore + 1 || transport.sent.back().find("\"error\"") == std::string::npos)
            std::abort();
        if (!events.presses.empty() || events.seatChanges != seatsBefore)
            std::abort();
    }
    if (events.presses.size() > 1)
        std::abort();
    if (!events.presses.empty()) {
        const auto *press = std::get_if<PressMessage>(&message);
        if (!press || press->seq != 1 || press->player != 2 || events.presses[0].gameMicros > clock.micros)
            std::abort();
    }
    if (transport.closed != 0)
        std::abort();
    return 0;
}
