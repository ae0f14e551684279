#pragma once

#include "phone_room.h"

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

struct PhoneServerLimits
{
    std::size_t connections = 128; // HTTP and WebSocket together
    // From one address, connections that have not said hello (page requests,
    // WebSockets before their hello): a phone needs two or three at once.
    std::size_t connectionsPerAddress = 8;
    // From one address, WebSockets that said hello: every letter's phone behind one router, and some coming back.
    std::size_t phonesPerAddress = 32;
    std::uint32_t headerBytes = 4096;
    std::uint64_t bodyBytes = 1024;
    std::chrono::milliseconds handshake{5000}; // a request, or a WebSocket's opening, must be done by then
    std::chrono::milliseconds hello{3000};     // an open WebSocket must have said hello by then
    std::chrono::milliseconds idle{20000};     // a WebSocket that answers no ping for this long is closed
    int messagesPerSecond = 40;                // messages and control frames (pings, pongs) together
    std::size_t queuedMessages = 256;          // a phone that reads no more than this is closed
    std::chrono::milliseconds tick{1000};      // how often the room looks at its seats, while anything listens
};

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
// other path, or a request naming another host, gets 404 and no page. Each
// request is answered and its connection closed; only a WebSocket stays.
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
