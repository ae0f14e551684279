/*
 * Carries what the room says to the WebSocket it means. Sockets are kept by connection id as weak
 * pointers, so the map keeps no session alive, and a send or close for an id that has left, or
 * whose session is gone, does nothing.
 */
#include "phone_server_state.h"

#include "phone_socket_session.h"

// Members are built in the order the header declares them. The limits' callback reads m_room,
// which is built last, so it must not be called before then; a roster of the server's own must
// exist before the room that refers to it.
PhoneServerState::PhoneServerState(PhoneServerSetup setup)
    : m_setup(std::move(setup))
    , m_connectionLimits(std::make_shared<ConnectionLimits>(
          m_setup.limits, [this](ConnectionId connection) { return m_room->holdsLetter(connection); }))
    , m_ownRoster(m_setup.roster ? nullptr : std::make_unique<Roster>())
    , m_room(std::make_unique<PhoneRoom>(*this, *m_setup.events, m_setup.roster ? *m_setup.roster : *m_ownRoster,
                                         *m_setup.clock, m_setup.newSessionId,
                                         [this](std::string_view text) { log(text); }))
{
}

PhoneServerState::~PhoneServerState() = default;

void PhoneServerState::log(std::string_view text) const
{
    if (m_log)
        m_log(text);
}

ConnectionId PhoneServerState::join(std::weak_ptr<PhoneSocketSession> socket)
{
    const ConnectionId connection = m_nextId++;
    m_sockets[connection] = std::move(socket);
    return connection;
}

void PhoneServerState::leave(ConnectionId connection)
{
    m_sockets.erase(connection);
}

void PhoneServerState::send(ConnectionId connection, std::string text)
{
    if (const auto it = m_sockets.find(connection); it != m_sockets.end()) {
        if (auto socket = it->second.lock())
            socket->queue(std::move(text));
    }
}

void PhoneServerState::close(ConnectionId connection)
{
    if (const auto it = m_sockets.find(connection); it != m_sockets.end()) {
        if (auto socket = it->second.lock())
            socket->shutWhenSent("let go by the room");
    }
}
