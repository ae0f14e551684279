/*
 * Passes a connection's calls on to the shared limits under its id, and gives its place back on
 * destruction. Sharing ownership keeps the limits alive until the last slot is gone.
 */
#include "connection_slot.h"

ConnectionSlot::ConnectionSlot(std::shared_ptr<ConnectionLimits> limits, ConnectionLimits::SlotId id, std::string guest)
    : m_limits(std::move(limits))
    , m_id(id)
    , m_guest(std::move(guest))
{
}

ConnectionSlot::~ConnectionSlot()
{
    m_limits->release(m_id);
}

void ConnectionSlot::onEvict(ConnectionLimits::Evict evict, ConnectionId connection)
{
    m_limits->onEvict(m_id, connection, std::move(evict));
}

bool ConnectionSlot::welcome()
{
    return m_limits->welcome(m_id);
}

void ConnectionSlot::unwelcome()
{
    m_limits->unwelcome(m_id);
}

bool ConnectionSlot::admitMessage()
{
    return m_limits->admitMessage(m_id);
}
