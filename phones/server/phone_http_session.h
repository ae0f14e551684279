#pragma once

#include "beast.h"
#include "connection_slot.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class PhoneServerState;

// One HTTP request on a connection of its own: the room's page, its
// WebSocket's opening (handed to a PhoneSocketSession), or 404 with a short
// page that says the address is no room's. The connection closes once
// answered; a request too large, too slow or malformed is dropped
// unanswered. Every end is logged with its reason.
class PhoneHttpSession : public std::enable_shared_from_this<PhoneHttpSession>
{
public:
    PhoneHttpSession(std::shared_ptr<PhoneServerState> state, tcp::socket socket, std::unique_ptr<ConnectionSlot> slot,
                     std::string peer);

    void run();

private:
    enum class Answer { Page, NotFound, Forbidden };

    // What follows the room's name in the path ("" or "/ws"), or nothing if the path names no room.
    std::optional<std::string_view> roomRest(std::string_view target) const;
    void answer(http::request<http::string_body> request);
    void respond(Answer answer, const http::request<http::string_body> &request, std::string what);
    void ended(std::string_view why);

    // First: the slot and the stream go before the state they count in.
    std::shared_ptr<PhoneServerState> m_state;
    beast::tcp_stream m_stream;
    std::unique_ptr<ConnectionSlot> m_slot;
    const std::string m_peer;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    bool m_ended = false;
};

// The page for any other address: no room there, and what to do.
extern const std::string_view kNoRoomPage;
