/*
 * Carries one WebSocket from its opening to its end. Once the handshake succeeds, the session
 * joins the shared state, tells the room and reads one message at a time, while the room's texts
 * wait in an outbox. A pending accept, read or write holds the session by a shared pointer; the
 * timer and the registered callbacks hold it weakly, so they don't keep it alive. However it ends,
 * ended() does the work, once.
 */
#include "phone_socket_session.h"

#include "phone_message.h"
#include "phone_server_state.h"

PhoneSocketSession::PhoneSocketSession(std::shared_ptr<PhoneServerState> state, beast::tcp_stream stream,
                                       std::unique_ptr<ConnectionSlot> slot, std::string peer)
    : m_state(std::move(state))
    , m_socket(std::move(stream))
    , m_slot(std::move(slot))
    , m_peer(std::move(peer))
    , m_helloTimer(m_socket.get_executor())
{
}

void PhoneSocketSession::run(http::request<http::string_body> request)
{
    const PhoneServerLimits &limits = m_state->limits();
    // No connection id exists before the handshake is done, so this handler is registered without
    // one and again with it after join().
    m_slot->onEvict([weak = weak_from_this()](std::string_view why) {
        if (auto self = weak.lock())
            self->shut(why);
    });
    // The last value turns on Beast's own pings, sent after half the idle time: 10 seconds of
    // silence at the default 20.
    m_socket.set_option(websocket::stream_base::timeout{limits.handshake, limits.idle, true});
    m_socket.read_message_max(kMaxPhoneMessageBytes);
    // Pings and pongs count as messages: a socket kept open by them alone says nothing.
    m_socket.control_callback([weak = weak_from_this()](websocket::frame_type, beast::string_view) {
        if (auto self = weak.lock()) {
            // This callback runs inside a read, so the close is posted to come after it.
            if (std::string why = self->overRate(); !why.empty())
                asio::post(self->m_socket.get_executor(),
                           [self, why] { self->shut(why + ", control frames counted"); });
        }
    });
    // The WebSocket's own timeouts take over from the stream's.
    beast::get_lowest_layer(m_socket).expires_never();
    m_socket.async_accept(request, [self = shared_from_this()](error_code ec) {
        if (ec) {
            self->ended(ec == asio::error::operation_aborted ? std::string() : "its opening failed: " + endReason(ec));
            return;
        }
        // The session may have been shut while this success was already waiting to run; the room
        // must not hear of it then.
        if (self->m_ended)
            return;
        self->m_id = self->m_state->join(self);
        self->m_slot->onEvict(
            [weak = self->weak_from_this()](std::string_view why) {
                if (auto session = weak.lock())
                    session->shut(why);
            },
            self->m_id);
        // Set before the room is told, since queue() drops whatever the room sends while this is
        // false.
        self->m_open = true;
        self->awaitHello();
        self->m_state->room().connected(self->m_id, self->m_slot->guest());
        self->read();
    });
}

void PhoneSocketSession::queue(std::string text)
{
    if (!m_open)
        return;
    // The message being written counts too: at the default 256, one more closes the connection.
    if (m_outbox.size() >= m_state->limits().queuedMessages) {
        shut("reads nothing: " + std::to_string(m_outbox.size()) + " messages unread");
        return;
    }
    m_outbox.push_back(std::move(text));
    // Beast allows one write at a time. A message leaves the outbox only once written, so a size
    // of 1 means that no write is under way.
    if (m_outbox.size() == 1)
        write();
}

void PhoneSocketSession::shut(std::string_view why)
{
    if (m_ended)
        return;
    error_code ignored;
    beast::get_lowest_layer(m_socket).socket().close(ignored);
    ended(why);
}

void PhoneSocketSession::ended(std::string_view why)
{
    if (m_ended)
        return;
    m_ended = true;
    if (!why.empty())
        m_state->log("closed a WebSocket from " + m_peer + ": " + std::string(why));
    m_helloTimer.cancel();
    if (!m_open)
        return;
    // The outbox stays as it is: a write under way still reads its first
    // message, and it goes with the session.
    m_open = false;
    // Leaves before the room is told, so anything the room sends this id in answer finds no
    // socket.
    m_state->leave(m_id);
    m_state->room().disconnected(m_id);
}

void PhoneSocketSession::awaitHello()
{
    const auto hello = m_state->limits().hello;
    m_helloTimer.expires_after(hello);
    // An expiry already waiting to run when the timer is cancelled arrives without an error, hence
    // the look at m_welcomed too.
    m_helloTimer.async_wait([weak = weak_from_this(), hello](error_code ec) {
        if (auto self = weak.lock(); self && !ec && !self->m_welcomed)
            self->shut("not welcomed within " + std::to_string(hello.count()) + " ms of opening");
    });
}

void PhoneSocketSession::read()
{
    m_socket.async_read(m_buffer, [self = shared_from_this()](error_code ec, std::size_t) {
        if (ec) {
            self->ended(endReason(ec));
            return;
        }
        if (self->m_ended)
            return;
        if (const std::string why = self->overRate(); !why.empty()) {
            self->shut(why);
            return;
        }
        const std::string text = beast::buffers_to_string(self->m_buffer.data());
        self->m_buffer.consume(self->m_buffer.size());
        self->received(text);
        if (self->m_open)
            self->read();
    });
}

void PhoneSocketSession::received(const std::string &text)
{
    PhoneRoom &room = m_state->room();
    if (m_welcomed || !std::holds_alternative<HelloMessage>(parsePhoneMessage(text))) {
        room.received(m_id, text);
        return;
    }
    // The place is taken before the room hears the hello, and given back below if the room doesn't
    // welcome the phone.
    if (!m_slot->welcome()) {
        shut("as many phones with a letter from that address as one address may have");
        return;
    }
    room.received(m_id, text);
    if (m_ended)
        return;
    if (room.welcomed(m_id)) {
        m_welcomed = true;
        m_helloTimer.cancel();
    } else {
        // Refused (joining closed): it waits as before, and goes at the hello time.
        m_slot->unwelcome();
    }
}

std::string PhoneSocketSession::overRate()
{
    const PhoneServerLimits &limits = m_state->limits();
    // Each call counts one message, from read() or the control callback: at the default 40, 30
    // texts and 10 pongs fill the window, and the next of either is refused.
    if (!m_rate.admit(limits.messagesPerSecond, std::chrono::steady_clock::now()))
        return "more than " + std::to_string(limits.messagesPerSecond) + " messages in a second";
    if (!m_slot->admitMessage())
        return "more than " + std::to_string(limits.guestMessagesPerSecond)
               + " messages in a second from that address's connections together";
    return {};
}

void PhoneSocketSession::write()
{
    m_socket.text(true);
    // The buffer points into the outbox's first string, which must stay until the write is done;
    // adding at the back of a deque doesn't move it.
    m_socket.async_write(asio::buffer(m_outbox.front()), [self = shared_from_this()](error_code ec, std::size_t) {
        if (ec) {
            self->ended(endReason(ec));
            return;
        }
        if (!self->m_open)
            return;
        self->m_outbox.pop_front();
        if (!self->m_outbox.empty())
            self->write();
        else if (!self->m_shutWhenSent.empty())
            self->shut(self->m_shutWhenSent);
    });
}

void PhoneSocketSession::shutWhenSent(std::string why)
{
    // With writes pending, write() closes once the outbox is empty, so messages queued meanwhile
    // still go out first.
    if (m_outbox.empty())
        shut(why);
    else
        m_shutWhenSent = std::move(why);
}
