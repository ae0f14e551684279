/*
 * Passes the room's calls to the receiver's thread as queued calls. Each press travels in a call
 * of its own, while seats wait in one mutex-guarded place where newer ones replace those not yet
 * taken up.
 */
#include "room_bridge.h"

RoomBridge::RoomBridge(QObject &receiver, GameSide gameSide)
    : m_receiver(receiver)
    , m_gameSide(std::move(gameSide))
{
}

void RoomBridge::pressed(const PhonePress &press)
{
    QMetaObject::invokeMethod(
        &m_receiver, [this, press] { m_gameSide.pressed(press); }, Qt::QueuedConnection);
}

void RoomBridge::seatsChanged(const std::vector<PhoneSeat> &seats)
{
    std::lock_guard lock(m_seatsMutex);
    const bool handedOver = m_latestSeats.has_value();
    m_latestSeats = seats;
    // The call already queued will find these newer seats.
    if (handedOver)
        return;
    QMetaObject::invokeMethod(
        &m_receiver,
        [this] {
            std::vector<PhoneSeat> latest;
            {
                std::lock_guard held(m_seatsMutex);
                latest = std::move(*m_latestSeats);
                m_latestSeats.reset();
            }
            // Called with the lock released, so the room's thread need not wait for the game's
            // side.
            m_gameSide.seatsChanged(latest);
        },
        Qt::QueuedConnection);
}
