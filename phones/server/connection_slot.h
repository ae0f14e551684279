#pragma once

#include "connection_limits.h"

#include <memory>
#include <string>

// Held by every connection while it lives: its place in the limits, which
// it gives back when it goes.
class ConnectionSlot
{
public:
    ConnectionSlot(std::shared_ptr<ConnectionLimits> limits, ConnectionLimits::SlotId id, std::string guest);
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot &) = delete;
    ConnectionSlot &operator=(const ConnectionSlot &) = delete;

    // The guest the connection comes from, as guestOf names it.
    const std::string &guest() const { return m_guest; }

    // How the limits close the connection to make room for another; a
    // WebSocket names its room connection, whose letter keeps it.
    void onEvict(ConnectionLimits::Evict evict, ConnectionId connection = 0);
    // Before the room hears a hello: whether the guest may have one more
    // welcomed connection (its oldest letterless one closed if that makes room).
    bool welcome();
    // The room did not welcome it after all: waiting again.
    void unwelcome();
    // One more message within the guest's share of all its messages.
    bool admitMessage();

private:
    std::shared_ptr<ConnectionLimits> m_limits;
    ConnectionLimits::SlotId m_id;
    std::string m_guest;
};
