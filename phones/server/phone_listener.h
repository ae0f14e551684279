#pragma once

#include "beast.h"
#include "phone_server.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

class PhoneServerState;

// Accepts the phones' connections, as far as the connection limits admit
// them, and hands each to an HTTP session; listens only while a phone may
// connect, and ticks the room while it listens.
class PhoneListener : public std::enable_shared_from_this<PhoneListener>
{
public:
    PhoneListener(asio::io_context &io, std::shared_ptr<PhoneServerState> state);

    void onListening(std::function<void(const PhoneListening &)> listening) { m_listening = std::move(listening); }

    // The ports tried in turn; the port had, or nothing, with why in error.
    std::optional<std::uint16_t> open(std::initializer_list<std::uint16_t> ports, std::string *error);
    // Nothing listens while no phone may connect: joining closed and no
    // letter held for a phone to come back to. Connections already made go on.
    void listenAsAwaited();

    bool isOpen() const { return m_acceptor.is_open(); }
    std::uint16_t port() const { return m_port; }
    void setPreferredPort(std::uint16_t port) { m_preferredPort = port; }
    std::uint64_t ticks() const { return m_ticks.load(); }

private:
    error_code openAcceptor(std::uint16_t port);
    void accept();
    void admit(tcp::socket socket);
    // Runs while anything listens, never while nothing does: an idle game wakes for nothing.
    void tick();

    std::shared_ptr<PhoneServerState> m_state;
    tcp::acceptor m_acceptor;
    asio::steady_timer m_ticker;
    std::function<void(const PhoneListening &)> m_listening;
    std::uint16_t m_port = 0;
    std::uint16_t m_preferredPort = 0;
    bool m_ticking = false;
    std::atomic<std::uint64_t> m_ticks{0};
};
