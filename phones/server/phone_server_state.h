#pragma once

#include "connection_limits.h"
#include "phone_room.h"
#include "phone_server.h"
#include "roster.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

class PhoneSocketSession;

// What every connection of the server shares: the setup, the log, the
// connection limits, the room and the WebSockets it speaks to. The listener
// and each session hold it, so that whichever goes last, nothing is left
// pointing at a room that is gone. Used on the server's thread only.
class PhoneServerState final : public PhoneTransport
{
public:
    explicit PhoneServerState(PhoneServerSetup setup);
    ~PhoneServerState() override;

    const PhoneServerSetup &setup() const { return m_setup; }
    const PhoneServerLimits &limits() const { return m_setup.limits; }
    PhoneRoom &room() { return *m_room; }
    const std::shared_ptr<ConnectionLimits> &connectionLimits() const { return m_connectionLimits; }

    void setLog(PhoneServer::Log log) { m_log = std::move(log); }
    void log(std::string_view text) const;

    // A WebSocket the room may speak to, by its new connection id, until it leaves.
    ConnectionId join(std::weak_ptr<PhoneSocketSession> socket);
    void leave(ConnectionId connection);

    void send(ConnectionId connection, std::string text) override;
    void close(ConnectionId connection) override;

private:
    const PhoneServerSetup m_setup;
    PhoneServer::Log m_log;
    std::map<ConnectionId, std::weak_ptr<PhoneSocketSession>> m_sockets;
    ConnectionId m_nextId = 1;
    std::shared_ptr<ConnectionLimits> m_connectionLimits;
    std::unique_ptr<Roster> m_ownRoster; // when the setup names none
    // Last: its destructor may still speak to the transport above.
    std::unique_ptr<PhoneRoom> m_room;
};
