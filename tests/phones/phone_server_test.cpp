#include "phone_server.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "steady_clock.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string kToken = "0123456789abcdef0123456789abcdef";
const std::string kPage = "<!doctype html><title>phone</title>";

// Hears the room on the server's thread.
class WaitingEvents final : public PhoneRoomEvents
{
public:
    void pressed(const PhonePress &press) override
    {
        std::lock_guard lock(m_mutex);
        m_presses.push_back(press);
        m_changed.notify_all();
    }
    void seatsChanged(const std::vector<PhoneSeat> &) override { }
    std::vector<PhonePress> presses()
    {
        std::lock_guard lock(m_mutex);
        return m_presses;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PhonePress> m_presses;
};

class PhoneServerTest : public ::testing::Test
{
protected:
    PhoneServerTest()
    {
        limits.handshake = 300ms;
        limits.idle = 2s;
        limits.messagesPerSecond = 20;
    }
    void start()
    {
        server = std::make_unique<PhoneServer>(
            PhoneServerSetup{kPage, kToken, &events, &clock, [] { return std::string(32, 'f'); }, limits});
        port = server->listen(0);
    }
    void SetUp() override { start(); }

    tcp::socket connect()
    {
        tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), port});
        return socket;
    }
    // Sends the bytes, then reads whatever comes until the server closes.
    std::string rawExchange(const std::string &bytes)
    {
        tcp::socket socket = connect();
        asio::write(socket, asio::buffer(bytes));
        return readToEnd(socket);
    }
    static std::string readToEnd(tcp::socket &socket)
    {
        std::string received;
        boost::system::error_code ec;
        char chunk[4096];
        while (!ec) {
            const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
            received.append(chunk, n);
        }
        return received;
    }
    http::response<http::string_body> get(const std::string &target)
    {
        beast::tcp_stream stream(connect());
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, "127.0.0.1");
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        return response;
    }
    std::unique_ptr<websocket::stream<tcp::socket>> openSocket(const std::string &target)
    {
        auto socket = std::make_unique<websocket::stream<tcp::socket>>(connect());
        socket->handshake("127.0.0.1", target);
        return socket;
    }
    static json receive(websocket::stream<tcp::socket> &socket)
    {
        beast::flat_buffer buffer;
        socket.read(buffer);
        return json::parse(beast::buffers_to_string(buffer.data()));
    }
    static void say(websocket::stream<tcp::socket> &socket, const json &message)
    {
        socket.text(true);
        socket.write(asio::buffer(message.dump()));
    }
    // Reads until the server drops the connection; true if it did.
    static bool closedByServer(websocket::stream<tcp::socket> &socket)
    {
        boost::system::error_code ec;
        for (int i = 0; i < 1000 && !ec; ++i) {
            beast::flat_buffer buffer;
            socket.read(buffer, ec);
        }
        return static_cast<bool>(ec);
    }

    asio::io_context io;
    PhoneServerLimits limits;
    WaitingEvents events;
    SteadyClock clock;
    std::unique_ptr<PhoneServer> server;
    std::uint16_t port = 0;
};

TEST_F(PhoneServerTest, ServesThePageAtTheRoomsPathOnly)
{
    const auto page = get("/" + kToken);
    EXPECT_EQ(page.result(), http::status::ok);
    EXPECT_EQ(page.body(), kPage);
    EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_NE(page["Content-Security-Policy"].find("default-src 'none'"), std::string::npos);
    for (const std::string &target :
         std::vector<std::string>{"/", "/" + kToken + "x", "/" + kToken.substr(1), "/" + kToken + "/",
                                  "/" + kToken + "/ws", "/x/" + kToken, "/favicon.ico"}) {
        const auto response = get(target);
        EXPECT_EQ(response.result(), http::status::not_found) << target;
        EXPECT_EQ(response.body(), "") << target;
    }
}

// Whether a new connection to the port is taken, once the server has acted on what was posted.
bool listens(asio::io_context &io, std::uint16_t port, bool expected)
{
    for (int i = 0; i < 100; ++i) {
        tcp::socket socket(io);
        boost::system::error_code ec;
        socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (!ec == expected)
            return expected;
        std::this_thread::sleep_for(20ms);
    }
    return !expected;
}

TEST_F(PhoneServerTest, NothingListensWhileNoPhoneMayConnect)
{
    server->post([](PhoneRoom &room) { room.setJoiningOpen(false); });
    EXPECT_FALSE(listens(io, port, false)) << "joining closed, no letter held";
    server->post([](PhoneRoom &room) { room.setJoiningOpen(true); });
    ASSERT_TRUE(listens(io, port, true)) << "joining open again, at the same address";
    EXPECT_EQ(get("/" + kToken).result(), http::status::ok);
}

TEST_F(PhoneServerTest, AJoinedPhoneCanComeBackWhileJoiningIsClosed)
{
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    const std::string session = receive(*phone).at("session");
    receive(*phone); // the letters
    say(*phone, {{"type", "pick"}, {"letter", "Q"}});
    EXPECT_EQ(receive(*phone).at("type"), "joined");
    server->post([](PhoneRoom &room) { room.setJoiningOpen(false); });
    phone->close(websocket::close_code::normal);
    phone.reset();

    ASSERT_TRUE(listens(io, port, true)) << "Q's phone may come back";
    auto back = openSocket("/" + kToken + "/ws");
    say(*back, {{"type", "hello"}, {"clock", 1.0}, {"session", session}});
    EXPECT_EQ(receive(*back).at("type"), "welcome");
}

TEST_F(PhoneServerTest, AWebSocketOpensOnTheRoomsSocketPathOnly)
{
    EXPECT_THROW(openSocket("/" + kToken + "x/ws"), boost::system::system_error);
    EXPECT_THROW(openSocket("/" + kToken), boost::system::system_error);
}

TEST_F(PhoneServerTest, APhoneJoinsSetsItsClockAndPresses)
{
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    EXPECT_EQ(receive(*phone).at("type"), "welcome");
    EXPECT_EQ(receive(*phone).at("type"), "letters");
    say(*phone, {{"type", "pick"}, {"letter", "Q"}});
    EXPECT_EQ(receive(*phone).at("type"), "joined");
    EXPECT_EQ(receive(*phone).at("type"), "panel");
    say(*phone, {{"type", "clock"}, {"t0", 100.0}});
    const json answer = receive(*phone);
    say(*phone, {{"type", "clocked"}, {"t0", 100.0}, {"g", answer.at("g")}, {"t3", 100.5}});
    say(*phone, {{"type", "press"}, {"letter", "Q"}, {"seq", 1}, {"round", 0}, {"t", 100.25}});
    EXPECT_EQ(receive(*phone), (json{{"type", "ack"}, {"seq", 1}}));
    const auto presses = events.presses();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].player, 17);
    EXPECT_EQ(presses[0].gameMicros, answer.at("g").get<std::int64_t>());
}

TEST_F(PhoneServerTest, ARequestBeyondALimitIsDroppedUnanswered)
{
    const std::string longHeader
        = "GET /" + kToken + " HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(5000, 'a') + "\r\n\r\n";
    EXPECT_EQ(rawExchange(longHeader), "");
    const std::string longBody
        = "POST /" + kToken + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'b');
    EXPECT_EQ(rawExchange(longBody), "");
    EXPECT_EQ(rawExchange("NONSENSE\r\n\r\n"), "");
}

TEST_F(PhoneServerTest, AHandshakeThatNeverFinishesIsDropped)
{
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(rawExchange("GET /" + kToken + " HTTP/1.1\r\nHost: "), "");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, limits.handshake + 1s);
}

TEST_F(PhoneServerTest, AMessageBeyondTheLargestClosesTheSocket)
{
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}, {"pad", std::string(limits.messageBytes, 'x')}});
    EXPECT_TRUE(closedByServer(*phone));
}

TEST_F(PhoneServerTest, AFloodOfMessagesClosesTheSocket)
{
    auto phone = openSocket("/" + kToken + "/ws");
    boost::system::error_code ec;
    for (int i = 0; i < limits.messagesPerSecond * 5 && !ec; ++i)
        phone->write(asio::buffer(std::string(R"({"type":"clock","t0":1})")), ec);
    EXPECT_TRUE(closedByServer(*phone));
    // Another phone is served as before.
    EXPECT_EQ(get("/" + kToken).result(), http::status::ok);
}

TEST_F(PhoneServerTest, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    server.reset();
    limits.handshake = 5s;
    start();
    std::vector<tcp::socket> held;
    for (std::size_t i = 0; i < limits.connections; ++i)
        held.push_back(connect());
    // The last held connection is served, which shows the server has accepted them all.
    asio::write(held.back(), asio::buffer("GET /" + kToken + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    char first = 0;
    asio::read(held.back(), asio::buffer(&first, 1));
    EXPECT_EQ(first, 'H');

    tcp::socket extra = connect();
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(readToEnd(extra), "");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s) << "closed, not left to time out";

    held.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (rawExchange("GET /" + kToken + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .starts_with("HTTP/1.1 200"))
            return;
        std::this_thread::sleep_for(10ms); // the server hears of the closed ones in its own time
    }
    ADD_FAILURE() << "no connection served after the others closed";
}

} // namespace
