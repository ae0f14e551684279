#include "phone_server.h"

#include "phone_address.h"
#include "phone_message.h"
#include "roster.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <thread>
#include <type_traits>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

std::string describe(const tcp::endpoint &endpoint)
{
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

// The guest a connection comes from: its address, or an IPv6 peer's /64,
// which one device may fill with addresses of its own.
std::string guestOf(const asio::ip::address &from)
{
    if (from.is_v4())
        return from.to_string();
    if (from.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, from.to_v6()).to_string();
    asio::ip::address_v6::bytes_type bytes = from.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

} // namespace

// What every connection of the server shares. Each session holds it, as the
// server does, so that whichever goes last, nothing is left pointing at a
// room that is gone.
class PhoneServerState final : public PhoneTransport, public std::enable_shared_from_this<PhoneServerState>
{
public:
    class HttpSession;
    class SocketSession;

    PhoneServerState(asio::io_context &io, PhoneServerSetup setup)
        : m_setup(std::move(setup))
        , m_acceptor(io)
        , m_ticker(io)
        , m_ownRoster(m_setup.roster ? nullptr : std::make_unique<Roster>())
        , m_room(std::make_unique<PhoneRoom>(*this, *m_setup.events, m_setup.roster ? *m_setup.roster : *m_ownRoster,
                                             *m_setup.clock, m_setup.newSessionId,
                                             [this](std::string_view text) { log(text); }))
    {
    }

    void log(std::string_view text) const
    {
        if (m_log)
            m_log(text);
    }

    // The ports tried in turn: the one phones know, the preferred one, any.
    std::optional<std::uint16_t> open(std::initializer_list<std::uint16_t> ports, std::string *error)
    {
        std::string reasons;
        for (const std::uint16_t port : ports) {
            const error_code ec = openAcceptor(port);
            if (!ec) {
                m_port = m_acceptor.local_endpoint().port();
                accept();
                tick();
                log("listening on port " + std::to_string(m_port));
                return m_port;
            }
            const std::string reason
                = (port == 0 ? std::string("any port") : "port " + std::to_string(port)) + ": " + ec.message();
            log("cannot listen on " + reason);
            reasons += (reasons.empty() ? "" : "; ") + reason;
        }
        if (error)
            *error = reasons;
        return std::nullopt;
    }

    // Nothing listens while no phone may connect: joining closed and no
    // letter held for a phone to come back to. Connections already made go on.
    void listenAsAwaited()
    {
        const bool awaited = m_room->awaitsConnections();
        if (awaited == m_acceptor.is_open())
            return;
        if (!awaited) {
            error_code ignored;
            m_acceptor.close(ignored);
            m_ticker.cancel();
            log("no longer listening: no phone may connect");
            return;
        }
        PhoneListening listening;
        listening.port = open({m_port, m_preferredPort, 0}, &listening.error);
        if (m_listening)
            m_listening(listening);
    }

    void send(ConnectionId connection, std::string text) override;
    void close(ConnectionId connection) override;

    const PhoneServerSetup m_setup;
    PhoneServer::Log m_log;
    std::function<void(const PhoneListening &)> m_listening;
    tcp::acceptor m_acceptor;
    std::uint16_t m_port = 0;
    std::uint16_t m_preferredPort = 0;
    asio::steady_timer m_ticker;
    bool m_ticking = false;
    std::atomic<std::uint64_t> m_ticks{0};
    std::size_t m_connectionCount = 0;
    // Per address: connections that have not said hello yet, and phones that have.
    std::map<asio::ip::address, std::size_t> m_waitingFrom;
    std::map<asio::ip::address, std::size_t> m_phonesFrom;
    std::map<ConnectionId, std::weak_ptr<SocketSession>> m_sockets;
    ConnectionId m_nextId = 1;
    std::unique_ptr<Roster> m_ownRoster;
    // Last: its destructor may still speak to the transport above.
    std::unique_ptr<PhoneRoom> m_room;

private:
    void accept();

    error_code openAcceptor(std::uint16_t port)
    {
        error_code ec;
        m_acceptor.close(ec);
        m_acceptor.open(tcp::v4(), ec);
#if defined(_WIN32)
        // Windows lets a socket with SO_REUSEADDR bind a port another program
        // listens on: bind exclusively, so that a taken port is seen as taken.
        using exclusive = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
        if (!ec)
            m_acceptor.set_option(exclusive(true), ec);
#else
        // Phones still connected through the port must not keep it from listening again.
        if (!ec)
            m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
        if (!ec)
            m_acceptor.bind({asio::ip::address_v4::any(), port}, ec);
        if (!ec)
            m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error_code ignored;
            m_acceptor.close(ignored);
        }
        return ec;
    }

    // Runs while anything listens, never while nothing does: an idle game wakes for nothing.
    void tick()
    {
        if (m_ticking)
            return;
        m_ticking = true;
        m_ticker.expires_after(m_setup.limits.tick);
        m_ticker.async_wait([self = shared_from_this()](error_code ec) {
            self->m_ticking = false;
            if (!self->m_acceptor.is_open())
                return;
            // Cancelled as the port closed, and open again since: ticks on.
            if (!ec) {
                ++self->m_ticks;
                self->m_room->tick();
                self->listenAsAwaited();
            }
            if (self->m_acceptor.is_open())
                self->tick();
        });
    }
};

namespace {

// How many an address holds of something.
std::size_t countOf(const std::map<asio::ip::address, std::size_t> &counts, const asio::ip::address &from)
{
    const auto it = counts.find(from);
    return it == counts.end() ? 0 : it->second;
}

void release(std::map<asio::ip::address, std::size_t> &counts, const asio::ip::address &from)
{
    if (const auto it = counts.find(from); it != counts.end() && --it->second == 0)
        counts.erase(it);
}

// Held by every connection while it lives: the counts of connections, in
// all and from its address, waiting for their hello or greeted.
class ConnectionSlot
{
public:
    ConnectionSlot(std::shared_ptr<PhoneServerState> state, asio::ip::address from)
        : m_state(std::move(state))
        , m_from(from)
    {
        ++m_state->m_connectionCount;
        ++m_state->m_waitingFrom[m_from];
    }
    ~ConnectionSlot()
    {
        --m_state->m_connectionCount;
        release(m_greeted ? m_state->m_phonesFrom : m_state->m_waitingFrom, m_from);
    }
    ConnectionSlot(const ConnectionSlot &) = delete;
    ConnectionSlot &operator=(const ConnectionSlot &) = delete;

    const asio::ip::address &from() const { return m_from; }

    // The connection said hello: a phone now, if its address may have one more.
    bool greet()
    {
        if (m_greeted)
            return true;
        if (countOf(m_state->m_phonesFrom, m_from) >= m_state->m_setup.limits.phonesPerAddress)
            return false;
        release(m_state->m_waitingFrom, m_from);
        ++m_state->m_phonesFrom[m_from];
        m_greeted = true;
        return true;
    }

private:
    std::shared_ptr<PhoneServerState> m_state;
    asio::ip::address m_from;
    bool m_greeted = false;
};

// Messages and control frames in a second, counted in windows of a second.
class RateWindow
{
public:
    bool admit(int perSecond)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_start >= std::chrono::seconds(1)) {
            m_start = now;
            m_count = 0;
        }
        return ++m_count <= perSecond;
    }

private:
    std::chrono::steady_clock::time_point m_start{};
    int m_count = 0;
};

// A request's Host names the address the connection reached (and its port,
// if any): a page asked for under another name is another site's.
bool isOurHost(std::string_view host, const tcp::endpoint &local)
{
    const std::string address = local.address().to_string();
    if (host == address)
        return true;
    return host == address + ":" + std::to_string(local.port());
}

} // namespace

class PhoneServerState::SocketSession : public std::enable_shared_from_this<SocketSession>
{
public:
    SocketSession(std::shared_ptr<PhoneServerState> state, beast::tcp_stream stream,
                  std::unique_ptr<ConnectionSlot> slot)
        : m_state(std::move(state))
        , m_socket(std::move(stream))
        , m_slot(std::move(slot))
        , m_helloTimer(m_socket.get_executor())
        , m_id(m_state->m_nextId++)
    {
    }

    void accept(http::request<http::string_body> request)
    {
        const PhoneServerLimits &limits = m_state->m_setup.limits;
        websocket::stream_base::timeout timeout{limits.handshake, limits.idle, true};
        m_socket.set_option(timeout);
        m_socket.read_message_max(kMaxPhoneMessageBytes);
        // Pings and pongs count as messages: a socket kept open by them alone says nothing.
        m_socket.control_callback([weak = weak_from_this()](websocket::frame_type, beast::string_view) {
            if (auto self = weak.lock(); self && !self->withinRate())
                asio::post(self->m_socket.get_executor(), [self] { self->shut("too many control frames"); });
        });
        // The WebSocket's own timeouts take over from the stream's.
        beast::get_lowest_layer(m_socket).expires_never();
        m_socket.async_accept(request, [self = shared_from_this()](error_code ec) {
            if (ec)
                return;
            self->m_state->m_sockets[self->m_id] = self;
            self->m_open = true;
            self->awaitHello();
            self->m_state->m_room->connected(self->m_id, guestOf(self->m_slot->from()));
            self->read();
        });
    }

    void queue(std::string text)
    {
        if (!m_open)
            return;
        if (m_outbox.size() >= m_state->m_setup.limits.queuedMessages) {
            shut("reads nothing: " + std::to_string(m_outbox.size()) + " messages unread");
            return;
        }
        m_outbox.push_back(std::move(text));
        if (m_outbox.size() == 1)
            write();
    }

    // Closes once the messages queued so far are written: the last of them
    // says why.
    void shutWhenSent()
    {
        if (m_outbox.empty())
            shut();
        else
            m_shutWhenSent = true;
    }

    void shut(std::string_view why = {})
    {
        if (!m_open)
            return;
        if (!why.empty())
            m_state->log("closed a WebSocket from " + m_slot->from().to_string() + ": " + std::string(why));
        error_code ec;
        beast::get_lowest_layer(m_socket).socket().close(ec);
        finish();
    }

private:
    void awaitHello()
    {
        m_helloTimer.expires_after(m_state->m_setup.limits.hello);
        m_helloTimer.async_wait([weak = weak_from_this()](error_code ec) {
            if (auto self = weak.lock(); self && !ec && !self->m_saidHello)
                self->shut("no hello");
        });
    }

    void read()
    {
        m_socket.async_read(m_buffer, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) {
                self->finish();
                return;
            }
            if (!self->withinRate()) {
                self->shut("too many messages");
                return;
            }
            const std::string text = beast::buffers_to_string(self->m_buffer.data());
            self->m_buffer.consume(self->m_buffer.size());
            if (!self->m_saidHello && std::holds_alternative<HelloMessage>(parsePhoneMessage(text))) {
                if (!self->m_slot->greet()) {
                    self->shut("as many phones from that address as one address may have");
                    return;
                }
                self->m_saidHello = true;
                self->m_helloTimer.cancel();
            }
            self->m_state->m_room->received(self->m_id, text);
            if (self->m_open)
                self->read();
        });
    }

    bool withinRate() { return m_rate.admit(m_state->m_setup.limits.messagesPerSecond); }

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
            else if (self->m_shutWhenSent)
                self->shut();
        });
    }

    // Once, when the connection is gone for whatever reason. The outbox stays
    // as it is: a write under way still reads its first message, and it goes
    // with the session.
    void finish()
    {
        if (!m_open)
            return;
        m_open = false;
        m_helloTimer.cancel();
        m_state->m_sockets.erase(m_id);
        m_state->m_room->disconnected(m_id);
    }

    std::shared_ptr<PhoneServerState> m_state;
    websocket::stream<beast::tcp_stream> m_socket;
    std::unique_ptr<ConnectionSlot> m_slot;
    asio::steady_timer m_helloTimer;
    const ConnectionId m_id;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_outbox;
    bool m_open = false;
    bool m_saidHello = false;
    bool m_shutWhenSent = false;
    RateWindow m_rate;
};

class PhoneServerState::HttpSession : public std::enable_shared_from_this<HttpSession>
{
public:
    HttpSession(std::shared_ptr<PhoneServerState> state, tcp::socket socket, std::unique_ptr<ConnectionSlot> slot)
        : m_state(std::move(state))
        , m_stream(std::move(socket))
        , m_slot(std::move(slot))
    {
    }

    void read()
    {
        const PhoneServerLimits &limits = m_state->m_setup.limits;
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
    // The room named by the path's first segment, and what follows it.
    bool isRoomPath(std::string_view target, std::string_view rest) const
    {
        if (!target.starts_with('/') || !target.ends_with(rest))
            return false;
        target.remove_prefix(1);
        target.remove_suffix(rest.size());
        return namesRoom(target, m_state->m_setup.token);
    }

    void answer(http::request<http::string_body> request)
    {
        error_code ec;
        const tcp::endpoint local = m_stream.socket().local_endpoint(ec);
        const beast::string_view hostField = request[http::field::host];
        const std::string_view host(hostField.data(), hostField.size());
        const bool ours = !ec && isOurHost(host, local);
        if (!ours)
            m_state->log("a request for another host (" + std::string(host) + ") from " + m_slot->from().to_string());
        const std::string_view target(request.target().data(), request.target().size());
        if (ours && websocket::is_upgrade(request) && isRoomPath(target, "/ws")) {
            // A browser names the page that opens a WebSocket: only the room's own page may.
            const auto origin = request.find(http::field::origin);
            if (origin == request.end() || origin->value() == "http://" + std::string(host)) {
                std::make_shared<SocketSession>(m_state, std::move(m_stream), std::move(m_slot))
                    ->accept(std::move(request));
                return;
            }
            m_state->log("a WebSocket opened from another site (" + std::string(origin->value()) + ") from "
                         + m_slot->from().to_string());
            respond(http::status::forbidden, request, false);
            return;
        }
        const bool page = ours && isRoomPath(target, "")
                          && (request.method() == http::verb::get || request.method() == http::verb::head);
        respond(page ? http::status::ok : http::status::not_found, request, page);
    }

    void respond(http::status status, const http::request<http::string_body> &request, bool page)
    {
        auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
        response->set(http::field::server, "zunpoko");
        response->set(http::field::cache_control, "no-store");
        // The address holds the room's token: no other site hears of it.
        response->set("Referrer-Policy", "no-referrer");
        response->set("X-Content-Type-Options", "nosniff");
        if (page) {
            response->set(http::field::content_type, "text/html; charset=utf-8");
            response->set(
                "Content-Security-Policy",
                "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                "connect-src 'self'; img-src 'self' data:; media-src data:; base-uri 'none'; form-action 'none'");
            if (request.method() == http::verb::get)
                response->body() = m_state->m_setup.page;
        }
        // One request a connection: a connection kept alive would hold its slot for nothing.
        response->keep_alive(false);
        response->prepare_payload();
        if (request.method() == http::verb::head && page)
            response->content_length(m_state->m_setup.page.size());
        http::async_write(m_stream, *response, [self = shared_from_this(), response](error_code, std::size_t) {
            error_code ignored;
            self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    std::shared_ptr<PhoneServerState> m_state;
    beast::tcp_stream m_stream;
    std::unique_ptr<ConnectionSlot> m_slot;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
};

void PhoneServerState::accept()
{
    m_acceptor.async_accept([self = shared_from_this()](error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !self->m_acceptor.is_open())
            return;
        if (!ec) {
            const PhoneServerLimits &limits = self->m_setup.limits;
            const tcp::endpoint remote = socket.remote_endpoint(ec);
            const std::size_t fromThere = countOf(self->m_waitingFrom, remote.address());
            if (ec) {
                // Gone before it was looked at.
            } else if (self->m_connectionCount >= limits.connections) {
                self->log("refused a connection from " + describe(remote) + ": "
                          + std::to_string(self->m_connectionCount) + " connections, the most the server takes");
            } else if (fromThere >= limits.connectionsPerAddress) {
                self->log("refused a connection from " + describe(remote) + ": " + std::to_string(fromThere)
                          + " connections from that address wait for their hello, the most one address may hold");
            } else {
                // The game's answers go at once, not held back to fill a packet.
                socket.set_option(tcp::no_delay(true), ec);
                auto slot = std::make_unique<ConnectionSlot>(self, remote.address());
                std::make_shared<HttpSession>(self, std::move(socket), std::move(slot))->read();
            }
            error_code ignored;
            if (socket.is_open())
                socket.close(ignored);
        }
        self->accept();
    });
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
            socket->shutWhenSent();
    }
}

class PhoneServer::Impl
{
public:
    explicit Impl(PhoneServerSetup setup)
        : m_state(std::make_shared<PhoneServerState>(m_io, std::move(setup)))
    {
    }

    ~Impl()
    {
        m_work.reset();
        m_io.stop();
        if (m_thread.joinable())
            m_thread.join();
        // The state goes with the last session, which the I/O context destroys last.
    }

    std::optional<std::uint16_t> listen(std::uint16_t preferredPort, std::string *error)
    {
        if (m_thread.joinable())
            return m_state->m_acceptor.is_open() ? std::optional(m_state->m_port) : std::nullopt;
        m_state->m_preferredPort = preferredPort;
        const auto port = m_state->open({preferredPort, 0}, error);
        m_thread = std::thread([this] { m_io.run(); });
        return port;
    }

    void post(std::function<void(PhoneRoom &)> task)
    {
        asio::post(m_io, [state = m_state, task = std::move(task)] {
            task(*state->m_room);
            state->listenAsAwaited();
        });
    }

    // First: every other part uses it, and it destroys the sessions' handlers last.
    asio::io_context m_io{1};
    asio::executor_work_guard<asio::io_context::executor_type> m_work = asio::make_work_guard(m_io);
    std::shared_ptr<PhoneServerState> m_state;
    std::thread m_thread;
};

PhoneServer::PhoneServer(PhoneServerSetup setup)
    : m_impl(std::make_unique<Impl>(std::move(setup)))
{
}

PhoneServer::~PhoneServer() = default;

void PhoneServer::setLog(Log log)
{
    m_impl->m_state->m_log = std::move(log);
}

void PhoneServer::onListening(std::function<void(const PhoneListening &)> listening)
{
    m_impl->m_state->m_listening = std::move(listening);
}

std::optional<std::uint16_t> PhoneServer::listen(std::uint16_t preferredPort, std::string *error)
{
    return m_impl->listen(preferredPort, error);
}

std::uint16_t PhoneServer::listen(std::uint16_t preferredPort)
{
    return m_impl->listen(preferredPort, nullptr).value_or(0);
}

void PhoneServer::post(std::function<void(PhoneRoom &)> task)
{
    m_impl->post(std::move(task));
}

std::uint64_t PhoneServer::ticks() const
{
    return m_impl->m_state->m_ticks.load();
}
