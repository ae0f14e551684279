#pragma once

#include "phone_room.h"
#include "phone_server_limits.h"
#include "rate_window.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class ConnectionSlot;

// The server's connections counted by guest, and who gives way to whom. A
// guest may hold a few connections of each kind; when all the server's
// connections are taken, a newcomer closes the oldest letterless connection
// of the guest that holds the most, if that one holds more than the
// newcomer's own guest would: so no guest, with its addresses, keeps another
// out, and a phone with a letter is never closed to make room.
class ConnectionLimits : public std::enable_shared_from_this<ConnectionLimits>
{
public:
    using SlotId = std::uint64_t;
    // Closes a connection the limits let go of, saying why.
    using Evict = std::function<void(std::string_view why)>;
    using HoldsLetter = std::function<bool(ConnectionId)>;

    ConnectionLimits(const PhoneServerLimits &limits, HoldsLetter holdsLetter);

    // A new connection from the peer: its slot, or none, with why in refusal.
    std::unique_ptr<ConnectionSlot> admit(const boost::asio::ip::address &peer, std::string &refusal);

    std::size_t connections() const { return m_entries.size(); }

private:
    friend class ConnectionSlot;
    using Time = std::chrono::steady_clock::time_point;

    struct Entry
    {
        std::string guest; // empty: the computer itself
        bool welcomed = false;
        ConnectionId connection = 0; // a WebSocket's, once it is the room's
        Evict evict;
    };
    struct Guest
    {
        std::size_t waiting = 0;
        std::size_t welcomed = 0;
        RateWindow messages;
    };
    struct Arrivals
    {
        double tokens = 0;
        Time at{};
    };

    void release(SlotId id);
    void onEvict(SlotId id, ConnectionId connection, Evict evict);
    bool welcome(SlotId id);
    void unwelcome(SlotId id);
    bool admitMessage(SlotId id);

    bool arrives(const std::string &guest, Time now);
    bool evictForNewcomer(const std::string &guest);
    // The guest's oldest letterless connection, waiting or welcomed as asked, but not `except`.
    std::map<SlotId, Entry>::iterator oldestLetterless(const std::string &guest, bool welcomed, SlotId except);
    void evict(std::map<SlotId, Entry>::iterator entry, std::string_view why);
    void uncount(const Entry &entry);
    std::size_t held(const std::string &guest) const;

    const PhoneServerLimits m_limits;
    HoldsLetter m_holdsLetter;
    std::map<SlotId, Entry> m_entries; // oldest first
    std::map<std::string, Guest> m_guests;
    std::map<std::string, Arrivals> m_arrivals;
    SlotId m_nextId = 1;
};
