/*
 * Keeps a port open while the room awaits connections, and starts a PhoneHttpSession for each
 * connection admitted. A successful open starts two loops, accepting and ticking, which re-arm
 * themselves from their own handlers. A tick advances the room and then lets listenAsAwaited close
 * the port if it is no longer wanted. No tick runs while the port is closed, so reopening takes a
 * call to listenAsAwaited from outside the loop. Both loops go by whether the acceptor is open.
 */
#include "phone_listener.h"

#include "phone_http_session.h"
#include "phone_server_state.h"

namespace {

std::string describe(const tcp::endpoint &endpoint)
{
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

} // namespace

PhoneListener::PhoneListener(asio::io_context &io, std::shared_ptr<PhoneServerState> state)
    : m_state(std::move(state))
    , m_acceptor(io)
    , m_ticker(io)
{
}

std::optional<std::uint16_t> PhoneListener::open(std::initializer_list<std::uint16_t> ports, std::string *error)
{
    std::string reasons;
    for (const std::uint16_t port : ports) {
        const error_code ec = openAcceptor(port);
        if (!ec) {
            // Asked of the socket instead of copied from port: for port 0 the system has chosen
            // the number.
            m_port = m_acceptor.local_endpoint().port();
            accept();
            tick();
            m_state->log("listening on port " + std::to_string(m_port));
            return m_port;
        }
        const std::string reason
            = (port == 0 ? std::string("any port") : "port " + std::to_string(port)) + ": " + ec.message();
        m_state->log("cannot listen on " + reason);
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    if (error)
        *error = reasons;
    return std::nullopt;
}

void PhoneListener::listenAsAwaited()
{
    const bool awaited = m_state->room().awaitsConnections();
    if (awaited == m_acceptor.is_open())
        return;
    if (!awaited) {
        error_code ignored;
        m_acceptor.close(ignored);
        m_ticker.cancel();
        m_state->log("no longer listening: no phone may connect");
        return;
    }
    PhoneListening listening;
    // The port held last comes first, so that addresses phones already know work again. If every
    // try fails, port stays empty, error holds the reasons, and m_listening is told all the same.
    listening.port = open({m_port, m_preferredPort, 0}, &listening.error);
    if (m_listening)
        m_listening(listening);
}

error_code PhoneListener::openAcceptor(std::uint16_t port)
{
    error_code ec;
    // Closing first lets one acceptor be opened again and again; open then overwrites ec, so a
    // failed close does not count.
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
    // A socket opened but not listening must not stay: the rest of the class takes is_open to mean
    // that the port listens.
    if (ec) {
        error_code ignored;
        m_acceptor.close(ignored);
    }
    return ec;
}

void PhoneListener::accept()
{
    m_acceptor.async_accept([self = shared_from_this()](error_code ec, tcp::socket socket) {
        // An aborted accept ends its loop even if the port is open again, because open has started
        // a new one. The second check catches an accept that had already finished when the port
        // closed.
        if (ec == asio::error::operation_aborted || !self->m_acceptor.is_open())
            return;
        if (ec)
            self->m_state->log("accepting a connection failed: " + ec.message());
        else
            self->admit(std::move(socket));
        self->accept();
    });
}

void PhoneListener::admit(tcp::socket socket)
{
    error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) {
        m_state->log("a connection gone before it was looked at: " + ec.message());
        return;
    }
    std::string refusal;
    auto slot = m_state->connectionLimits()->admit(remote.address(), refusal);
    if (!slot) {
        m_state->log("refused a connection from " + describe(remote) + ": " + refusal);
        socket.close(ec);
        return;
    }
    // The game's answers go at once, not held back to fill a packet.
    socket.set_option(tcp::no_delay(true), ec);
    // run takes weak and shared pointers to the session, so it can be called only once make_shared
    // has made its owner.
    std::make_shared<PhoneHttpSession>(m_state, std::move(socket), std::move(slot), describe(remote))->run();
}

void PhoneListener::tick()
{
    // After a cancel, m_ticking stays true until the old wait's handler has run. If the port
    // reopens before that, this call does nothing and that handler starts the next wait, so two
    // never run side by side.
    if (m_ticking)
        return;
    m_ticking = true;
    m_ticker.expires_after(m_state->limits().tick);
    m_ticker.async_wait([self = shared_from_this()](error_code ec) {
        self->m_ticking = false;
        if (!self->m_acceptor.is_open())
            return;
        // Cancelled as the port closed, and open again since: ticks on.
        if (!ec) {
            ++self->m_ticks;
            self->m_state->room().tick();
            // Comes after the room's tick, which may change what the room awaits. It may close the
            // port, hence the check before the next wait.
            self->listenAsAwaited();
        }
        if (self->m_acceptor.is_open())
            self->tick();
    });
}
