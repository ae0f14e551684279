#include "phone_server.h"

#include "beast.h"
#include "phone_listener.h"
#include "phone_server_state.h"

#include <thread>

class PhoneServer::Impl
{
public:
    explicit Impl(PhoneServerSetup setup)
        : m_state(std::make_shared<PhoneServerState>(std::move(setup)))
        , m_listener(std::make_shared<PhoneListener>(m_io, m_state))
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
            return m_listener->isOpen() ? std::optional(m_listener->port()) : std::nullopt;
        m_listener->setPreferredPort(preferredPort);
        const auto port = m_listener->open({preferredPort, 0}, error);
        m_thread = std::thread([this] { m_io.run(); });
        return port;
    }

    void post(std::function<void(PhoneRoom &)> task)
    {
        asio::post(m_io, [state = m_state, listener = m_listener, task = std::move(task)] {
            task(state->room());
            listener->listenAsAwaited();
        });
    }

    // First: every other part uses it, and it destroys the sessions' handlers last.
    asio::io_context m_io{1};
    asio::executor_work_guard<asio::io_context::executor_type> m_work = asio::make_work_guard(m_io);
    std::shared_ptr<PhoneServerState> m_state;
    std::shared_ptr<PhoneListener> m_listener;
    std::thread m_thread;
};

PhoneServer::PhoneServer(PhoneServerSetup setup)
    : m_impl(std::make_unique<Impl>(std::move(setup)))
{
}

PhoneServer::~PhoneServer() = default;

void PhoneServer::setLog(Log log)
{
    m_impl->m_state->setLog(std::move(log));
}

void PhoneServer::onListening(std::function<void(const PhoneListening &)> listening)
{
    m_impl->m_listener->onListening(std::move(listening));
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
    return m_impl->m_listener->ticks();
}
