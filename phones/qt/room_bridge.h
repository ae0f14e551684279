#pragma once

#include "phone_room.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// The room's events, heard on the server's thread, handed to the game's
// thread: each press in turn, and the latest seats once per turn of the
// game's loop however fast phones come and go. Neither side sees the other's
// thread; what is handed over is a copy.
class RoomBridge final : public PhoneRoomEvents
{
public:
    struct GameSide
    {
        std::function<void(const PhonePress &)> pressed;
        std::function<void(const std::vector<PhoneSeat> &)> seatsChanged;
    };

    // Runs the game's side on the receiver's thread. The bridge lives no
    // longer than the receiver, and the room's thread stops before either goes.
    RoomBridge(QObject &receiver, GameSide gameSide);

    // The server's thread.
    void pressed(const PhonePress &press) override;
    void seatsChanged(const std::vector<PhoneSeat> &seats) override;

private:
    QObject &m_receiver;
    GameSide m_gameSide;
    std::mutex m_seatsMutex;
    std::optional<std::vector<PhoneSeat>> m_latestSeats; // handed over, not yet taken up
};
