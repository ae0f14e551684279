#pragma once

#include "phone_room.h"
#include "phone_server_limits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Clock;
class Roster;

struct PhoneServerSetup
{
    std::string page;  // the phone's page, HTML
    std::string token; // the room's path: /<token> is the page, /<token>/ws its WebSocket
    PhoneRoomEvents *events = nullptr;
    Clock *clock = nullptr;
    std::function<std::string()> newSessionId;
    PhoneServerLimits limits;
    // Who holds each letter, shared with the game; none: the server keeps one
    // of its own, and its letters are the phones' alone.
    Roster *roster = nullptr;
};

// Where the server listens after it opened its port again: a port, or none and why.
struct PhoneListening
{
    std::optional<std::uint16_t> port;
    std::string error;
};

// Serves the phones' page and their WebSockets over HTTP on every IPv4
// address of the computer, on a thread of its own, and runs the room there.
// The room's path is its token or the token's typed form (typedToken); any
// other path, or a request naming another host, gets 404 and a page that
// says there is no room there. Each request is answered and its connection
// closed; only a WebSocket stays. Laid out as Beast's chat example: a
// listener, the state every session shares, an HTTP session and a WebSocket
// session, and the connection limits beside them.
class PhoneServer
{
public:
    using Log = std::function<void(std::string_view)>;

    explicit PhoneServer(PhoneServerSetup setup);
    ~PhoneServer();

    // Before listen(): what the server refuses and why, on its own thread.
    void setLog(Log log);
    // Before listen(): told on the server's thread each time the server opens
    // its port again (nothing listens while no phone may connect), with where
    // it listens now: the same port if it can, another if that is taken.
    void onListening(std::function<void(const PhoneListening &)> listening);

    // Starts listening on the preferred port, or on any free one when that is
    // taken (or 0). Returns the port, or nothing, with the reason in error,
    // when no port can be had; the room runs either way. Once.
    std::optional<std::uint16_t> listen(std::uint16_t preferredPort, std::string *error);
    // The same, 0 when nothing listens.
    std::uint16_t listen(std::uint16_t preferredPort);

    // Runs a task on the room's thread.
    void post(std::function<void(PhoneRoom &)> task);

    // How often the room has been ticked so far: for tests that the server is idle.
    std::uint64_t ticks() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
