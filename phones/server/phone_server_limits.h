#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// What the phones' server allows. A guest is one address (an IPv6 address's
// /64 network, which one phone's addresses share); the computer itself
// (127.0.0.1, ::1) is no guest and meets only the limits of all together.
struct PhoneServerLimits
{
    std::size_t connections = 128; // HTTP and WebSocket together
    // From one guest, connections that have not been welcomed yet (page
    // requests, WebSockets before their hello): a phone needs two or three at once.
    std::size_t connectionsPerAddress = 4;
    // From one guest, WebSockets the room welcomed: a phone, a second tab or
    // a connection not yet known dead, and a few letters' phones behind one router.
    std::size_t phonesPerAddress = 8;
    // Of those, the ones with no letter: a newer one closes the guest's oldest.
    std::size_t choosingPerAddress = 2;
    // New connections from one guest: this many at once, then so many a second.
    std::size_t connectionBurst = 16;
    double connectionsPerSecond = 4;
    std::uint32_t headerBytes = 4096;
    std::uint64_t bodyBytes = 1024;
    std::chrono::milliseconds handshake{5000}; // a request, or a WebSocket's opening, must be done by then
    std::chrono::milliseconds hello{3000};     // an open WebSocket must have been welcomed by then
    std::chrono::milliseconds idle{20000};     // a WebSocket that answers no ping for this long is closed
    int messagesPerSecond = 40;                // on one WebSocket, messages and control frames (pings, pongs) together
    int guestMessagesPerSecond = 80;           // on all of one guest's WebSockets together
    std::size_t queuedMessages = 256;          // a phone that reads no more than this is closed
    std::chrono::milliseconds tick{1000};      // how often the room looks at its seats, while anything listens
};
