#pragma once

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio/ip/address.hpp>

#include <string>

// Whom a connection's peer address stands for: an IPv4 address as it is; an
// IPv6 address by its /64 network, which a phone's temporary addresses
// share; an IPv4 address mapped into IPv6 as the IPv4 address.
std::string guestOf(const boost::asio::ip::address &peer);

// The computer itself (127.0.0.1, ::1): the host's own browser, never a guest on the Wi-Fi.
bool isThisComputer(const boost::asio::ip::address &peer);
