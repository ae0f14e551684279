#pragma once

#include "beast.h"
#include "connection_slot.h"
#include "phone_room.h"
#include "rate_window.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>

class PhoneServerState;

// A phone's WebSocket: opened from an HTTP request, it must be welcomed by
// the room within the hello time, answer pings, keep within its messages a
// second and read what it is sent. Every end is logged with its reason.
class PhoneSocketSession : public std::enable_shared_from_this<PhoneSocketSession>
{
public:
    PhoneSocketSession(std::shared_ptr<PhoneServerState> state, beast::tcp_stream stream,
                       std::unique_ptr<ConnectionSlot> slot, std::string peer);

    void run(http::request<http::string_body> request);
    void queue(std::string text);
    // Closes the connection and tells the room, once; why goes to the log.
    void shut(std::string_view why);
    // The same once the messages queued so far are written: the last of them
    // tells the phone why.
    void shutWhenSent(std::string why);

private:
    void awaitHello();
    void read();
    void received(const std::string &text);
    void write();
    // Why one more message is beyond a limit, or nothing.
    std::string overRate();
    // The connection is gone, for a reason the log is told unless it is empty.
    void ended(std::string_view why);

    // First: the slot and the socket go before the state they count in.
    std::shared_ptr<PhoneServerState> m_state;
    websocket::stream<beast::tcp_stream> m_socket;
    std::unique_ptr<ConnectionSlot> m_slot;
    const std::string m_peer;
    asio::steady_timer m_helloTimer;
    ConnectionId m_id = 0; // the room's, once open
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_outbox;
    bool m_open = false;  // the room knows it
    bool m_ended = false; // closed, or found gone
    bool m_welcomed = false;
    std::string m_shutWhenSent; // why, once the outbox is written
    RateWindow m_rate;
};
