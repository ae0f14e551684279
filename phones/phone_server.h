#pragma once

#include "phone_room.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Clock;

struct PhoneServerLimits
{
    std::size_t connections = 64; // HTTP and WebSocket together
    std::uint32_t headerBytes = 4096;
    std::uint64_t bodyBytes = 1024;
    std::chrono::milliseconds handshake{5000}; // a request, or a WebSocket's opening, must be done by then
    std::chrono::milliseconds idle{20000};     // a WebSocket that answers no ping for this long is closed
    std::size_t messageBytes = 4096;           // a larger WebSocket message closes the connection
    int messagesPerSecond = 40;
    std::size_t queuedMessages = 256; // a phone that reads no more than this is closed
};

struct PhoneServerSetup
{
    std::string page;  // the phone's page, HTML
    std::string token; // the room's path: /<token> is the page, /<token>/ws its WebSocket
    PhoneRoomEvents *events = nullptr;
    Clock *clock = nullptr;
    std::function<std::string()> newSessionId;
    PhoneServerLimits limits;
};

// Serves the phones' page and their WebSockets over HTTP on every IPv4
// address of the computer, on a thread of its own, and runs the room there.
// Any other path gets 404 and no page.
class PhoneServer
{
public:
    explicit PhoneServer(PhoneServerSetup setup);
    ~PhoneServer();

    // Starts listening on the preferred port, or on any free one when that is
    // taken (or 0); returns the port.
    std::uint16_t listen(std::uint16_t preferredPort);
    // Runs a task on the room's thread.
    void post(std::function<void(PhoneRoom &)> task);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
