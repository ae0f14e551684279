/*
 * Runs a small HTTP and WebSocket server on Asio, with one background thread that also runs the
 * phone room, so the room, the socket table and the sessions share state without locks. An
 * accepted connection starts as an HTTP session, which answers requests or hands its stream to a
 * WebSocket session. From then on, messages go from the socket to the room, and the room's answers
 * come back by connection id through a queue for each socket. Work from other threads enters as
 * posted tasks. After each such task and each tick, the listening port is opened or closed to suit
 * the room.
 */
#include "phone_server.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <map>
#include <optional>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr auto kTickInterval = std::chrono::seconds(1);

// Held by every connection while it lives; the count outlives the server's
// other parts, since the io_context destroys pending handlers last.
struct ConnectionSlot
{
    // The count changes only here and in the destructor, and copying is deleted, so one slot
    // stands for exactly one connection. The slot moves along when HTTP turns into a WebSocket,
    // and the connection is still counted once.
    explicit ConnectionSlot(std::shared_ptr<std::size_t> count)
        : m_count(std::move(count))
    {
        ++*m_count;
    }
    ~ConnectionSlot() { --*m_count; }
    ConnectionSlot(const ConnectionSlot &) = delete;
    ConnectionSlot &operator=(const ConnectionSlot &) = delete;

    std::shared_ptr<std::size_t> m_count;
};

} // namespace

class PhoneServer::Impl final : public PhoneTransport
{
public:
    class HttpSession;
    class SocketSession;

    // The setup's events and clock are dereferenced here, so neither may be null, and both must
    // outlive the server. The paths are compared whole with the request's target: with the token
    // "abc" they are "/abc" and "/abc/ws".
    explicit Impl(PhoneServerSetup setup)
        : m_setup(std::move(setup))
        , m_room(*this, *m_setup.events, *m_setup.clock, m_setup.newSessionId)
        , m_pagePath("/" + m_setup.token)
        , m_socketPath("/" + m_setup.token + "/ws")
    {
    }

    ~Impl() override
    {
        // Stopping drops the handlers still waiting instead of running them. Only after the join
        // is it certain that no handler uses the members about to be destroyed.
        m_io.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    std::uint16_t listen(std::uint16_t preferredPort)
    {
        error_code ec;
        // Port 0 asks the system for a free port, so the second attempt fails only if listening is
        // impossible for some other reason than a taken port. That last error is thrown.
        for (const std::uint16_t port : {preferredPort, std::uint16_t{0}}) {
            ec = openAcceptor(port);
            if (!ec)
                break;
        }
        if (ec)
            throw boost::system::system_error(ec);
        // The real port is kept, since listening may stop and start again later and phones must
        // find the same address.
        m_port = m_acceptor.local_endpoint().port();
        // Both are started before the thread: run() returns as soon as it has no work. The ticker,
        // which renews itself, keeps it going while the acceptor is closed. Call listen once only,
        // as assigning over a running thread ends the program.
        accept();
        tick();
        m_thread = std::thread([this] { m_io.run(); });
        return m_port;
    }

    void post(std::function<void(PhoneRoom &)> task)
    {
        // The task never runs inside this call, even from the room's own thread. Tasks posted
        // before listen wait until the thread starts.
        asio::post(m_io, [this, task = std::move(task)] {
            task(m_room);
            listenAsAwaited();
        });
    }

    void send(ConnectionId connection, std::string text) override;
    void close(ConnectionId connection) override;

    PhoneServerSetup m_setup;
    // Declared ahead of whatever uses it, so it is destroyed after the room and the socket table.
    // Sessions held by waiting handlers die with it, so their destructors must not touch either of
    // those.
    asio::io_context m_io{1};
    tcp::acceptor m_acceptor{m_io};
    std::uint16_t m_port = 0;
    asio::steady_timer m_ticker{m_io};
    std::shared_ptr<std::size_t> m_connectionCount = std::make_shared<std::size_t>(0);
    // Weak, because a session is kept alive by its own pending handlers; the table only finds it
    // by id.
    std::map<ConnectionId, std::weak_ptr<SocketSession>> m_sockets;
    ConnectionId m_nextId = 1;
    PhoneRoom m_room;
    const std::string m_pagePath;
    const std::string m_socketPath;
    std::thread m_thread;

private:
    void accept();
    error_code openAcceptor(std::uint16_t port)
    {
        error_code ec;
        // Closing first lets the same acceptor be opened again, and ends an accept still waiting
        // on it.
        m_acceptor.close(ec);
        m_acceptor.open(tcp::v4(), ec);
        // Phones still connected through the port must not keep it from listening again.
        if (!ec)
            m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            m_acceptor.bind({asio::ip::address_v4::any(), port}, ec);
        if (!ec)
            m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error_code ignored;
            // A half-opened acceptor would count as open in listenAsAwaited, which would then
            // never try again. Closed, it is retried after the next task or tick.
            m_acceptor.close(ignored);
        }
        return ec;
    }
    // Nothing listens while no phone may connect: joining closed and no
    // letter held for a phone to come back to. Connections already made go on.
    void listenAsAwaited()
    {
        const bool awaited = m_room.awaitsConnections();
        if (awaited == m_acceptor.is_open())
            return;
        if (!awaited) {
            error_code ignored;
            m_acceptor.close(ignored);
        } else if (!openAcceptor(m_port)) {
            accept();
        }
    }
    void tick()
    {
        m_ticker.expires_after(kTickInterval);
        m_ticker.async_wait([this](error_code ec) {
            if (ec)
                return;
            m_room.tick();
            listenAsAwaited();
            tick();
        });
    }
};

class PhoneServer::Impl::SocketSession : public std::enable_shared_from_this<SocketSession>
{
public:
    SocketSession(Impl &server, beast::tcp_stream stream, std::shared_ptr<ConnectionSlot> slot)
        : m_server(server)
        , m_socket(std::move(stream))
        , m_slot(std::move(slot))
        , m_id(server.m_nextId++)
    {
    }

    void accept(http::request<http::string_body> request)
    {
        const PhoneServerLimits &limits = m_server.m_setup.limits;
        websocket::stream_base::timeout timeout{limits.handshake, limits.idle, true};
        m_socket.set_option(timeout);
        m_socket.read_message_max(limits.messageBytes);
        // The WebSocket's own timeouts take over from the stream's.
        beast::get_lowest_layer(m_socket).expires_never();
        m_socket.async_accept(request, [self = shared_from_this()](error_code ec) {
            if (ec)
                return;
            // The session enters the table and counts as open before the room hears of it, so that
            // a message the room sends from within connected() is queued and not dropped.
            self->m_server.m_sockets[self->m_id] = self;
            self->m_open = true;
            self->m_server.m_room.connected(self->m_id);
            self->read();
        });
    }

    void queue(std::string text)
    {
        if (!m_open)
            return;
        // The message being written counts too: with a limit of 256, the 257th closes the
        // connection. The room's disconnected() then runs before the room's own send() returns.
        if (m_outbox.size() >= m_server.m_setup.limits.queuedMessages) {
            shut();
            return;
        }
        m_outbox.push_back(std::move(text));
        // One write may be under way at a time. A size of 1 means the queue was empty and nothing
        // is being written; otherwise the write in progress goes on to this message when it
        // completes.
        if (m_outbox.size() == 1)
            write();
    }

    void shut()
    {
        error_code ec;
        // Closing makes the pending read and write complete with an error. Their handlers call
        // finish() again, which by then does nothing.
        beast::get_lowest_layer(m_socket).socket().close(ec);
        finish();
    }

private:
    void read()
    {
        m_socket.async_read(m_buffer, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) {
                self->finish();
                return;
            }
            if (!self->withinRate()) {
                self->shut();
                return;
            }
            const std::string text = beast::buffers_to_string(self->m_buffer.data());
            self->m_buffer.consume(self->m_buffer.size());
            self->m_server.m_room.received(self->m_id, text);
            // The room may have closed this very connection while handling the message.
            if (self->m_open)
                self->read();
        });
    }

    bool withinRate()
    {
        // A window opens with the first message that comes a second or more after the last one
        // opened. With a limit of 40, messages 1 to 40 of a window pass and the 41st closes the
        // connection.
        const auto now = std::chrono::steady_clock::now();
        if (now - m_windowStart >= std::chrono::seconds(1)) {
            m_windowStart = now;
            m_inWindow = 0;
        }
        return ++m_inWindow <= m_server.m_setup.limits.messagesPerSecond;
    }

    void write()
    {
        m_socket.text(true);
        m_socket.async_write(asio::buffer(m_outbox.front()), [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec || !self->m_open) {
                self->finish();
                return;
            }
            self->m_outbox.pop_front();
            if (!self->m_outbox.empty())
                self->write();
        });
    }

    // Once, when the connection is gone for whatever reason. The outbox stays
    // as it is: a write under way still reads its first message, and it goes
    // with the session.
    void finish()
    {
        if (!m_open)
            return;
        // Marked closed and taken out of the table before the room is told, so whatever the room
        // sends to this id from within disconnected() goes nowhere.
        m_open = false;
        m_server.m_sockets.erase(m_id);
        m_server.m_room.disconnected(m_id);
    }

    Impl &m_server;
    websocket::stream<beast::tcp_stream> m_socket;
    std::shared_ptr<ConnectionSlot> m_slot;
    const ConnectionId m_id;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_outbox;
    bool m_open = false;
    std::chrono::steady_clock::time_point m_windowStart{};
    int m_inWindow = 0;
};

class PhoneServer::Impl::HttpSession : public std::enable_shared_from_this<HttpSession>
{
public:
    HttpSession(Impl &server, tcp::socket socket, std::shared_ptr<ConnectionSlot> slot)
        : m_server(server)
        , m_stream(std::move(socket))
        , m_slot(std::move(slot))
    {
    }

    void read()
    {
        const PhoneServerLimits &limits = m_server.m_setup.limits;
        // A parser reads one message only, so each request gets a new one. The buffer stays, as it
        // may already hold the start of the next request. The deadline is renewed too: a kept-open
        // connection that asks nothing within it is dropped.
        m_parser.emplace();
        m_parser->header_limit(limits.headerBytes);
        m_parser->body_limit(limits.bodyBytes);
        m_stream.expires_after(limits.handshake);
        http::async_read(m_stream, m_buffer, *m_parser, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) {
                // Too large, too slow, malformed or gone: no answer.
                error_code ignored;
                self->m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                self->m_stream.close();
                return;
            }
            self->answer(self->m_parser->release());
        });
    }

private:
    void answer(http::request<http::string_body> request)
    {
        const auto target = request.target();
        if (websocket::is_upgrade(request) && target == m_server.m_socketPath) {
            // The stream and the slot move to the new session, and this one ends when its handler
            // returns.
            std::make_shared<SocketSession>(m_server, std::move(m_stream), std::move(m_slot))
                ->accept(std::move(request));
            return;
        }
        const bool page = target == m_server.m_pagePath
                          && (request.method() == http::verb::get || request.method() == http::verb::head);
        auto response = std::make_shared<http::response<http::string_body>>(
            page ? http::status::ok : http::status::not_found, request.version());
        response->set(http::field::server, "zunpoko");
        response->set(http::field::cache_control, "no-store");
        // The address holds the room's token: no other site hears of it.
        response->set("Referrer-Policy", "no-referrer");
        response->set("X-Content-Type-Options", "nosniff");
        if (page) {
            response->set(http::field::content_type, "text/html; charset=utf-8");
            response->set("Content-Security-Policy",
                          "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                          "connect-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'");
            if (request.method() == http::verb::get)
                response->body() = m_server.m_setup.page;
        }
        response->keep_alive(request.keep_alive());
        // This sets the length from the body, which is empty for HEAD. The page's length must
        // therefore be put in afterwards, so that HEAD reports what GET would send.
        response->prepare_payload();
        if (request.method() == http::verb::head && page)
            response->content_length(m_server.m_setup.page.size());
        // The write only refers to the response, so the handler holds it until the write is done.
        http::async_write(m_stream, *response, [self = shared_from_this(), response](error_code ec, std::size_t) {
            if (ec || !response->keep_alive()) {
                error_code ignored;
                self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->read();
        });
    }

    Impl &m_server;
    beast::tcp_stream m_stream;
    std::shared_ptr<ConnectionSlot> m_slot;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
};

void PhoneServer::Impl::accept()
{
    m_acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        // Ends this chain of accepts when the acceptor was closed; listenAsAwaited starts a new
        // one on reopening. Other errors cost one connection, and accepting goes on.
        if (ec == asio::error::operation_aborted || !m_acceptor.is_open())
            return;
        if (!ec) {
            if (*m_connectionCount >= m_setup.limits.connections) {
                error_code ignored;
                socket.close(ignored);
            } else {
                auto slot = std::make_shared<ConnectionSlot>(m_connectionCount);
                std::make_shared<HttpSession>(*this, std::move(socket), std::move(slot))->read();
            }
        }
        accept();
    });
}

void PhoneServer::Impl::send(ConnectionId connection, std::string text)
{
    // An id no longer in the table is passed over silently. The table has no lock, so this must
    // run on the room's thread.
    if (const auto it = m_sockets.find(connection); it != m_sockets.end()) {
        if (auto socket = it->second.lock())
            socket->queue(std::move(text));
    }
}

void PhoneServer::Impl::close(ConnectionId connection)
{
    if (const auto it = m_sockets.find(connection); it != m_sockets.end()) {
        if (auto socket = it->second.lock())
            socket->shut();
    }
}

PhoneServer::PhoneServer(PhoneServerSetup setup)
    : m_impl(std::make_unique<Impl>(std::move(setup)))
{
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
PhoneServer::~PhoneServer() = default;

std::uint16_t PhoneServer::listen(std::uint16_t preferredPort)
{
    return m_impl->listen(preferredPort);
}

void PhoneServer::post(std::function<void(PhoneRoom &)> task)
{
    m_impl->post(std::move(task));
}
