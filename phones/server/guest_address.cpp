/*
 * Reduces a peer's address to the name its guest is counted by: IPv4 whole, IPv6 by its first 64
 * bits.
 */
#include "guest_address.h"

std::string guestOf(const boost::asio::ip::address &peer)
{
    if (peer.is_v4())
        return peer.to_string();
    const boost::asio::ip::address_v6 v6 = peer.to_v6();
    // An IPv4 peer on an IPv6 socket gets its plain IPv4 name. Cut to 64 bits instead, all such
    // peers would share one.
    if (v6.is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    boost::asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
    for (std::size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = 0;
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

bool isThisComputer(const boost::asio::ip::address &peer)
{
    if (peer.is_v6() && peer.to_v6().is_v4_mapped())
        return isThisComputer(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, peer.to_v6()));
    return peer == boost::asio::ip::address_v4::loopback() || peer == boost::asio::ip::address_v6::loopback();
}
