#include "phone_server.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "guest_address.h"
#include "phone_address.h"
#include "phone_message.h"
#include "steady_clock.h"

#if defined(__linux__)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

// Thirty-two hex digits, 128 bits. The page is at "/" plus the token and the phones' WebSocket at
// the same path plus "/ws".
const std::string kToken = "0123456789abcdef0123456789abcdef";
const std::string kPage = "<!doctype html><title>phone</title>";

// Each session a new id, as the game makes them, on the server's thread.
std::function<std::string()> newSessionId()
{
    return [count = 0]() mutable {
        const std::string number = std::to_string(++count);
        return std::string(32 - number.size(), 'f') + number;
    };
}

// Hears the room on the server's thread.
class WaitingEvents final : public PhoneRoomEvents
{
public:
    void pressed(const PhonePress &press) override
    {
        // The test thread may be copying the presses in presses() at the same moment.
        std::lock_guard lock(m_mutex);
        m_presses.push_back(press);
        m_changed.notify_all();
    }
    void seatsChanged(const std::vector<PhoneSeat> &) override { }
    // Returns a copy, so a test can examine it without the lock while the server goes on adding.
    // It does not wait for a press to come.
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

// Whether a connection to the port is taken (expected true) or refused, tried for a while.
bool listens(asio::io_context &io, std::uint16_t port, bool expected);

class PhoneServerTest : public ::testing::Test
{
protected:
    PhoneServerTest()
    {
        limits.handshake = 300ms;
        limits.idle = 2s;
        limits.messagesPerSecond = 20;
    }
    void start(std::uint16_t preferredPort = 0)
    {
        server
            = std::make_unique<PhoneServer>(PhoneServerSetup{kPage, kToken, &events, &clock, newSessionId(), limits});
        server->setLog([this](std::string_view line) {
            std::lock_guard lock(m_logMutex);
            m_log.emplace_back(line);
        });
        server->onListening([this](const PhoneListening &listening) { m_listenedAgain = listening.port.value_or(0); });
        port = server->listen(preferredPort);
        ASSERT_NE(port, 0);
    }
    // Opens joining again, and waits until the server listens again: on its
    // port, or on another when a program beside the tests took that one
    // meanwhile (the port was the system's choice).
    bool listensAgain()
    {
        m_listenedAgain = 0;
        server->post([](PhoneRoom &room) { room.setJoiningOpen(true); });
        for (int i = 0; i < 200 && m_listenedAgain == 0; ++i)
            std::this_thread::sleep_for(10ms);
        if (m_listenedAgain == 0)
            return false;
        port = m_listenedAgain;
        return listens(io, port, true);
    }
    void restart()
    {
        server.reset();
        start();
    }
    void SetUp() override { start(); }

    std::vector<std::string> logLines()
    {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }
    // The log's first line that holds every one of the texts, waited for a while; empty if none came.
    std::string logLine(std::initializer_list<std::string> texts)
    {
        for (int i = 0; i < 200; ++i) {
            for (const std::string &line : logLines()) {
                if (std::all_of(texts.begin(), texts.end(),
                                [&](const std::string &text) { return line.find(text) != std::string::npos; }))
                    return line;
            }
            std::this_thread::sleep_for(10ms);
        }
        return {};
    }

    // A connection from one of loopback's addresses: each stands for a guest of its own.
    tcp::socket connect(const std::string &from = "127.0.0.1")
    {
        tcp::socket socket(io);
        socket.open(tcp::v4());
        socket.bind({asio::ip::make_address(from), 0});
        socket.connect({asio::ip::make_address("127.0.0.1"), port});
        return socket;
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    // Sends the bytes, then reads whatever comes until the server closes.
    std::string rawExchange(const std::string &bytes, const std::string &from = "127.0.0.1")
    {
        tcp::socket socket = connect(from);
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
    // Whether the server closes the connection at once, unanswered, as it does one beyond a limit.
    static bool closedAtOnce(tcp::socket &socket)
    {
        const auto begun = std::chrono::steady_clock::now();
        const std::string received = readToEnd(socket);
        return received.empty() && std::chrono::steady_clock::now() - begun < 1s;
    }
    http::response<http::string_body> get(const std::string &target, const std::string &from = "127.0.0.1",
                                          std::optional<std::string> hostField = {},
                                          http::verb method = http::verb::get)
    {
        beast::tcp_stream stream(connect(from));
        http::request<http::string_body> request(method, target, 11);
        if (method == http::verb::post || method == http::verb::put)
            request.body() = "x";
        request.prepare_payload();
        request.set(http::field::host, hostField.value_or(host()));
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        if (method == http::verb::head) {
            http::response_parser<http::string_body> parser;
            parser.skip(true);
            http::read(stream, buffer, parser);
            return parser.release();
        }
        http::read(stream, buffer, response);
        return response;
    }
    std::unique_ptr<websocket::stream<tcp::socket>>
    openSocket(const std::string &target, const std::string &from = "127.0.0.1", std::optional<std::string> origin = {})
    {
        auto socket = std::make_unique<websocket::stream<tcp::socket>>(connect(from));
        if (origin) {
            socket->set_option(websocket::stream_base::decorator(
                [origin](websocket::request_type &request) { request.set(http::field::origin, *origin); }));
        }
        socket->handshake(host(), target);
        return socket;
    }
    static json receive(websocket::stream<tcp::socket> &socket)
    {
        beast::flat_buffer buffer;
        socket.read(buffer);
        return json::parse(beast::buffers_to_string(buffer.data()));
    }
    // Reads until a message of the type comes.
    static json receiveType(websocket::stream<tcp::socket> &socket, const std::string &type)
    {
        for (;;) {
            json message = receive(socket);
            if (message.at("type") == type)
                return message;
        }
    }
    static void say(websocket::stream<tcp::socket> &socket, const json &message)
    {
        socket.text(true);
        socket.write(asio::buffer(message.dump()));
    }
    // Reads (and so answers pings) until the server drops the connection or
    // the time is up; true if the server dropped it. The socket is spent.
    bool closesWithin(websocket::stream<tcp::socket> &socket, std::chrono::milliseconds within)
    {
        bool closed = false;
        bool timedOut = false;
        beast::flat_buffer buffer;
        std::function<void()> next = [&] {
            socket.async_read(buffer, [&](boost::system::error_code ec, std::size_t) {
                if (ec) {
                    closed = !timedOut;
                    return;
                }
                buffer.clear();
                next();
            });
        };
        next();
        io.restart();
        io.run_for(within);
        if (!io.stopped()) {
            timedOut = true;
            boost::system::error_code ignored;
            socket.next_layer().close(ignored);
            io.run();
        }
        return closed;
    }
    // A phone that joins as a guest from its own address: the page, its
    // WebSocket, hello and a letter. Returns its session.
    std::string join(const std::string &from, const std::string &letter)
    {
        EXPECT_EQ(get("/" + kToken, from).result(), http::status::ok);
        auto phone = openSocket("/" + kToken + "/ws", from);
        say(*phone, {{"type", "hello"}, {"clock", 1.0}});
        const json welcome = receiveType(*phone, "welcome");
        say(*phone, {{"type", "pick"}, {"letter", letter}});
        EXPECT_EQ(receiveType(*phone, "joined").at("letter"), letter);
        phone->close(websocket::close_code::normal);
        return welcome.at("session");
    }
    // The same phone back after its connection dropped: it keeps its letter.
    void comeBack(const std::string &from, const std::string &session, const std::string &letter)
    {
        auto phone = openSocket("/" + kToken + "/ws", from);
        say(*phone, {{"type", "hello"}, {"clock", 1.0}, {"session", session}});
        EXPECT_EQ(receiveType(*phone, "welcome").at("letter"), letter);
        phone->close(websocket::close_code::normal);
    }

private:
    // Before the server: its thread writes to the log until the server is gone.
    std::atomic<std::uint16_t> m_listenedAgain{0};
    std::mutex m_logMutex;
    std::vector<std::string> m_log;

protected:
    asio::io_context io;
    PhoneServerLimits limits;
    WaitingEvents events;
    SteadyClock clock;
    // Declared after events and clock, whose addresses it is given, so it is destroyed before
    // them.
    std::unique_ptr<PhoneServer> server;
    std::uint16_t port = 0;
};

// The page that says an address is no room's: 404, and nothing of the room in it.
void expectNoRoomPage(const http::response<http::string_body> &response, const std::string &what)
{
    EXPECT_EQ(response.result(), http::status::not_found) << what;
    EXPECT_EQ(response[http::field::content_type], "text/html; charset=utf-8") << what;
    EXPECT_NE(response.body().find("コードが違うか、ゲームが再起動されました"), std::string::npos) << what;
    EXPECT_NE(response.body().find("QRコードをもう一度読み取って"), std::string::npos) << what;
    EXPECT_LT(response.body().size(), 1024u) << what << ": a short page";
    EXPECT_EQ(response.body().find(kPage), std::string::npos) << what;
    EXPECT_EQ(response.body().find(kToken), std::string::npos) << what;
    EXPECT_EQ(response.body().find(typedToken(kToken)), std::string::npos) << what;
}

TEST_F(PhoneServerTest, ServesThePageAtTheRoomsPathOnly)
{
    const auto page = get("/" + kToken);
    EXPECT_EQ(page.result(), http::status::ok);
    EXPECT_EQ(page.body(), kPage);
    EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_NE(page["Content-Security-Policy"].find("default-src 'none'"), std::string::npos);
    EXPECT_NE(page["Content-Security-Policy"].find("media-src data:"), std::string::npos)
        << "the page's own video, which keeps a phone's screen on, may play";
    // A mistyped or old address, and paths shorter than the WebSocket's suffix.
    for (const std::string &target : std::vector<std::string>{
             "/", "/" + kToken + "x", "/" + kToken.substr(1), "/" + kToken + "/", "/" + kToken + "/ws", "/x/" + kToken,
             "/favicon.ico", "/ws", "//ws", "/w", "ws", "/" + kToken + "/wsx", "/" + kToken + "/ws/", "*"}) {
        expectNoRoomPage(get(target), target);
    }
}

TEST_F(PhoneServerTest, OnlyAReadingGetsAPage)
{
    const auto head = get("/" + kToken, "127.0.0.1", {}, http::verb::head);
    EXPECT_EQ(head.result(), http::status::ok);
    EXPECT_EQ(head[http::field::content_length], std::to_string(kPage.size()));
    const auto missing = get("/nothing", "127.0.0.1", {}, http::verb::head);
    EXPECT_EQ(missing.result(), http::status::not_found);
    EXPECT_NE(missing[http::field::content_length], "0") << "the no-room page's length";
    for (const http::verb method : {http::verb::post, http::verb::put, http::verb::delete_, http::verb::options}) {
        for (const std::string &target : {"/" + kToken, std::string("/nothing")}) {
            const auto response = get(target, "127.0.0.1", {}, method);
            EXPECT_EQ(response.result(), http::status::not_found) << http::to_string(method) << " " << target;
            EXPECT_EQ(response.body(), "") << http::to_string(method) << " " << target;
        }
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
    ASSERT_TRUE(listensAgain()) << "joining open again";
    EXPECT_EQ(get("/" + kToken).result(), http::status::ok);
}

TEST_F(PhoneServerTest, AJoinedPhoneCanComeBackWhileJoiningIsClosed)
{
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    // The session has to be kept from the first welcome, as the returning phone names itself by
    // it.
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

// The refusal reaches the page, which says joining is closed, before the connection goes.
TEST_F(PhoneServerTest, AHelloWhileJoiningIsClosedIsToldSoAndClosed)
{
    auto holder = openSocket("/" + kToken + "/ws", "127.0.0.2");
    say(*holder, {{"type", "hello"}, {"clock", 1.0}});
    receiveType(*holder, "letters");
    say(*holder, {{"type", "pick"}, {"letter", "Q"}});
    receiveType(*holder, "joined"); // a letter held: the server listens on
    server->post([](PhoneRoom &room) { room.setJoiningOpen(false); });
    ASSERT_TRUE(listens(io, port, true));

    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    EXPECT_EQ(receive(*phone), (json{{"type", "error"}, {"error", "joining closed"}, {"of", "hello"}}));
    EXPECT_TRUE(closesWithin(*phone, 2s));
}

TEST_F(PhoneServerTest, AWebSocketOpensOnTheRoomsSocketPathOnly)
{
    // The first path has a wrong token before "/ws"; the second is the page's own path, which does
    // not take an upgrade.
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
    EXPECT_EQ(presses[0].micros, answer.at("g").get<std::int64_t>());
}

TEST_F(PhoneServerTest, ARequestBeyondALimitIsDroppedUnanswered)
{
    // The Host is not the server's own, so a request that was read in full would get a 404. An
    // empty answer therefore shows it was dropped before that.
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
    // The Host line is never ended, so the server goes on waiting for the rest until its handshake
    // limit of 300 ms. The extra second allowed below is slack for a slow machine.
    EXPECT_EQ(rawExchange("GET /" + kToken + " HTTP/1.1\r\nHost: "), "");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, limits.handshake + 1s);
}

TEST_F(PhoneServerTest, AMessageBeyondTheLargestClosesTheSocket)
{
    auto phone = openSocket("/" + kToken + "/ws");
    // The padding alone is as long as the largest message, so the JSON around it puts the whole
    // over the limit.
    say(*phone, {{"type", "hello"}, {"clock", 1.0}, {"pad", std::string(kMaxPhoneMessageBytes, 'x')}});
    EXPECT_TRUE(closesWithin(*phone, 2s));
}

TEST_F(PhoneServerTest, AFloodOfMessagesClosesTheSocket)
{
    auto phone = openSocket("/" + kToken + "/ws");
    boost::system::error_code ec;
    // Five times a second's allowance, 100 messages at the fixture's limit of 20, sent at once.
    // The server may close in the middle, so a write error ends the loop instead of throwing.
    for (int i = 0; i < limits.messagesPerSecond * 5 && !ec; ++i)
        phone->write(asio::buffer(std::string(R"({"type":"clock","t0":1})")), ec);
    EXPECT_TRUE(closesWithin(*phone, 2s));
    // Another phone is served as before.
    EXPECT_EQ(get("/" + kToken).result(), http::status::ok);
}

// The address of the n-th guest on loopback.
std::string guest(int n)
{
    return "127.0.0." + std::to_string(10 + n);
}

// Whether a connection is served: asked for the page, it answers.
bool served(tcp::socket &socket, const std::string &host)
{
    boost::system::error_code ec;
    asio::write(socket, asio::buffer("GET /" + kToken + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n"), ec);
    char first = 0;
    asio::read(socket, asio::buffer(&first, 1), ec);
    return !ec && first == 'H';
}

TEST_F(PhoneServerTest, OneAddressHoldsNoMoreThanItsShareOfWaitingConnections)
{
    limits.handshake = 5s;
    restart();
    EXPECT_EQ(limits.connectionsPerAddress, 4u) << "the share README and ROBUSTNESS.md state";
    std::vector<tcp::socket> held;
    for (std::size_t i = 0; i < limits.connectionsPerAddress; ++i)
        held.push_back(connect(guest(0)));
    // Accepted in turn: the one beyond the share is the last the server looks at.
    tcp::socket more = connect(guest(0));
    EXPECT_TRUE(closedAtOnce(more)) << "one more from the same address";
    EXPECT_FALSE(logLine({"refused a connection from " + guest(0), "wait to be welcomed"}).empty());
    EXPECT_TRUE(served(held.front(), host())) << "those within the share are served";
    EXPECT_TRUE(served(held.back(), host()));
    // Another guest, with all its share free, joins and plays.
    join(guest(1), "K");
}

// When every connection is taken, a newcomer closes the oldest letterless
// connection of the guest that holds the most, if that one holds more than
// the newcomer's own guest would; a phone with a letter is never closed.
TEST_F(PhoneServerTest, AFullServerMakesRoomFromTheGuestThatHoldsTheMost)
{
    limits.handshake = 5s;
    limits.connections = 8;
    restart();
    std::vector<tcp::socket> heavy;
    for (int i = 0; i < 4; ++i)
        heavy.push_back(connect(guest(0)));
    std::vector<tcp::socket> light;
    for (int n = 1; n <= 4; ++n)
        light.push_back(connect(guest(n)));
    tcp::socket newcomer = connect(guest(5));
    EXPECT_TRUE(served(newcomer, host())) << "room made for a new guest";
    EXPECT_FALSE(logLine({"closed an HTTP connection from " + guest(0), "to make room"}).empty());
    EXPECT_TRUE(closedAtOnce(heavy.front())) << "the oldest of the heaviest guest's";
    EXPECT_TRUE(served(heavy.back(), host()));
    EXPECT_TRUE(served(light.front(), host()));
}

TEST_F(PhoneServerTest, AFullServerClosesNoPhoneWithALetterAndNoEqualGuest)
{
    limits.handshake = 5s;
    limits.connections = 3;
    restart();
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> phones;
    for (int n = 0; n < 2; ++n) {
        phones.push_back(openSocket("/" + kToken + "/ws", guest(n)));
        say(*phones.back(), {{"type", "hello"}, {"clock", 1.0}});
        receiveType(*phones.back(), "welcome");
        say(*phones.back(), {{"type", "pick"}, {"letter", std::string(1, static_cast<char>('A' + n))}});
        receiveType(*phones.back(), "joined");
    }
    tcp::socket waiting = connect(guest(2));
    // Every connection is taken, each guest's one; the phones' hold letters.
    for (const std::string &from : {guest(3), guest(0)}) {
        tcp::socket extra = connect(from);
        EXPECT_TRUE(closedAtOnce(extra)) << from;
    }
    EXPECT_FALSE(logLine({"refused a connection from " + guest(3), "none to close for it"}).empty());
    EXPECT_TRUE(served(waiting, host()));
    phones.front()->close(websocket::close_code::normal);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tcp::socket again = connect(guest(3));
        if (served(again, host()))
            return;
        std::this_thread::sleep_for(10ms); // the server hears of the closed ones in its own time
    }
    ADD_FAILURE() << "no connection served after the others closed";
}

TEST_F(PhoneServerTest, NewConnectionsFromOneAddressAreLimitedInRate)
{
    limits.handshake = 5s;
    restart();
    EXPECT_EQ(limits.connectionBurst, 16u) << "the burst README and ROBUSTNESS.md state";
    EXPECT_EQ(limits.connectionsPerSecond, 4.0) << "the rate README and ROBUSTNESS.md state";
    // Each one closed by the guest at once: only the rate limits them.
    const auto begun = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < limits.connectionBurst; ++i) {
        tcp::socket socket = connect(guest(0));
        ASSERT_TRUE(served(socket, host())) << i;
    }
    tcp::socket beyond = connect(guest(0));
    EXPECT_TRUE(closedAtOnce(beyond));
    EXPECT_FALSE(logLine({"refused a connection from " + guest(0), "new connections"}).empty());
    ASSERT_LT(std::chrono::steady_clock::now() - begun, 1s) << "too slow to see the burst";
    tcp::socket other = connect(guest(1));
    EXPECT_TRUE(served(other, host())) << "another address is served as before";
    std::this_thread::sleep_for(600ms);
    tcp::socket later = connect(guest(0));
    EXPECT_TRUE(served(later, host())) << "a new connection a quarter of a second later";
}

// Phones behind one router share its address: that many may be welcomed
// from there, of whom the guest's share of letters play and the rest choose;
// one more makes the oldest chooser give way, never a phone with a letter.
TEST_F(PhoneServerTest, AFewPhonesMayPlayFromOneAddress)
{
    EXPECT_EQ(limits.phonesPerAddress, 8u) << "the share README and ROBUSTNESS.md state";
    EXPECT_EQ(limits.choosingPerAddress, 2u) << "the share README and ROBUSTNESS.md state";
    limits.messagesPerSecond = 1000;
    limits.guestMessagesPerSecond = 1000;
    // Every welcomed phone may choose here, so that the welcomed share is what counts.
    limits.choosingPerAddress = limits.phonesPerAddress;
    restart();
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> phones;
    const auto letters = static_cast<std::size_t>(PhoneRoom::kLettersPerGuest);
    for (std::size_t i = 0; i < limits.phonesPerAddress; ++i) {
        auto phone = openSocket("/" + kToken + "/ws", guest(0));
        say(*phone, {{"type", "hello"}, {"clock", 1.0}});
        ASSERT_EQ(receiveType(*phone, "welcome").at("type"), "welcome") << i;
        if (i < letters) {
            say(*phone, {{"type", "pick"}, {"letter", std::string(1, static_cast<char>('A' + i))}});
            ASSERT_EQ(receiveType(*phone, "joined").at("type"), "joined") << i;
        }
        phones.push_back(std::move(phone));
    }
    auto oneMore = openSocket("/" + kToken + "/ws", guest(0));
    say(*oneMore, {{"type", "hello"}, {"clock", 1.0}});
    EXPECT_EQ(receiveType(*oneMore, "welcome").at("type"), "welcome");
    EXPECT_TRUE(closesWithin(*phones[letters], 2s)) << "the oldest chooser gives way";
    for (std::size_t i = 0; i < letters; ++i)
        EXPECT_FALSE(closesWithin(*phones[i], 200ms)) << "a phone with a letter plays on";
    EXPECT_EQ(get("/" + kToken, guest(1)).result(), http::status::ok) << "another address is served as before";
}

// The newest letterless connection of a guest stays: the oldest is likely a
// phone's that dropped unseen.
TEST_F(PhoneServerTest, AChoosingPhoneOfOneAddressMakesWayForItsNewest)
{
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> choosers;
    for (std::size_t i = 0; i < 3; ++i) { // two choose from one address, the third closes the first
        choosers.push_back(openSocket("/" + kToken + "/ws", guest(0)));
        say(*choosers.back(), {{"type", "hello"}, {"clock", 1.0}});
        ASSERT_EQ(receiveType(*choosers.back(), "welcome").at("type"), "welcome") << i;
    }
    EXPECT_TRUE(closesWithin(*choosers.front(), 2s));
    EXPECT_FALSE(logLine({"closed a WebSocket from " + guest(0), "a newer connection"}).empty());
    for (std::size_t i = 1; i < choosers.size(); ++i)
        EXPECT_FALSE(closesWithin(*choosers[i], 300ms)) << i;
}

// One address's WebSockets share one budget of messages: three sockets, each
// within its own 40 a second, together beyond the address's 80.
TEST_F(PhoneServerTest, OneAddressesSocketsTogetherKeepWithinItsMessages)
{
    limits = PhoneServerLimits{};
    restart();
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> phones;
    for (int i = 0; i < 3; ++i)
        phones.push_back(openSocket("/" + kToken + "/ws", guest(0)));
    auto other = openSocket("/" + kToken + "/ws", guest(1));
    const auto begun = std::chrono::steady_clock::now();
    boost::system::error_code ec;
    for (int message = 0; message < 30; ++message) {
        for (auto &phone : phones)
            phone->write(asio::buffer(std::string(R"({"type":"clock","t0":1})")), ec);
        other->write(asio::buffer(std::string(R"({"type":"clock","t0":1})")), ec);
    }
    ASSERT_LT(std::chrono::steady_clock::now() - begun, 500ms) << "too slow to be within a second";
    EXPECT_FALSE(logLine({"closed a WebSocket from " + guest(0), "more than 80 messages in a second"}).empty());
    EXPECT_FALSE(closesWithin(*other, 300ms)) << "another address's socket, within its own budget, stays";
}

// A phone that comes back again and again gives its earlier places back each time.
TEST_F(PhoneServerTest, APhoneComesBackAsOftenAsItDrops)
{
    limits.connectionBurst = 1000;
    restart();
    const std::string session = join(guest(0), "J");
    // More than every connection the server takes, from one address.
    for (std::size_t i = 0; i < limits.connections / 2 + 8; ++i) {
        ASSERT_EQ(get("/" + kToken, guest(0)).result(), http::status::ok) << i;
        comeBack(guest(0), session, "J");
    }
}

TEST_F(PhoneServerTest, ThePageIsAnsweredAndItsConnectionClosed)
{
    // Raised well above the one-second bound below, so that a quick close can't be mistaken for
    // the handshake timeout.
    limits.handshake = 5s;
    restart();
    const auto begun = std::chrono::steady_clock::now();
    const std::string response = rawExchange("GET /" + kToken + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    EXPECT_TRUE(response.starts_with("HTTP/1.1 200")) << response.substr(0, 40);
    EXPECT_NE(response.find("Connection: close"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s) << "closed, not kept alive for another request";
    const std::string notFound = rawExchange("GET /favicon.ico HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    EXPECT_TRUE(notFound.starts_with("HTTP/1.1 404"));
    // Measured from the same start, so this bounds both exchanges together.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s);
}

TEST_F(PhoneServerTest, ThePageIsServedForItsOwnHostOnly)
{
    const std::string portText = std::to_string(port);
    const std::vector<std::pair<std::string, http::status>> cases{
        {"127.0.0.1:" + portText, http::status::ok},
        {"127.0.0.1", http::status::ok},
        {"evil.example:" + portText, http::status::not_found}, // another site's name for this address
        {"evil.example", http::status::not_found},
        {"127.0.0.2:" + portText, http::status::not_found},
        {"127.0.0.1:1" + portText, http::status::not_found},
        {"", http::status::not_found},
    };
    for (const auto &[hostField, status] : cases) {
        const auto response = get("/" + kToken, "127.0.0.1", hostField);
        if (status == http::status::ok)
            EXPECT_EQ(response.body(), kPage) << hostField;
        else
            expectNoRoomPage(response, hostField);
    }
}

TEST_F(PhoneServerTest, AWebSocketOpensFromTheRoomsOwnPageOnly)
{
    const std::string own = "http://" + host();
    EXPECT_NO_THROW(openSocket("/" + kToken + "/ws", "127.0.0.1", own));
    EXPECT_NO_THROW(openSocket("/" + kToken + "/ws")) << "no Origin: no browser's page";
    for (const std::string &origin : {std::string("http://evil.example"), std::string("null"), "https://" + host(),
                                      std::string("http://127.0.0.1"), "http://127.0.0.2:" + std::to_string(port)}) {
        EXPECT_THROW(openSocket("/" + kToken + "/ws", "127.0.0.1", origin), boost::system::system_error) << origin;
    }
}

TEST_F(PhoneServerTest, TheTypedFormOfTheTokenNamesTheRoomToo)
{
    const std::string typed = typedToken(kToken);
    // Eighty bits are 20 hex digits or 16 characters of five bits. The first five digits, 01234,
    // are the bits 00000 00100 10001 10100, or 0, 4, 17 and 20, which are written "04hm".
    EXPECT_EQ(typed, "04hmasw9nf6yy093") << "the first 80 bits in Crockford's base32";
    std::string capitalised = typed;
    std::transform(capitalised.begin(), capitalised.end(), capitalised.begin(), ::toupper);
    std::string misread = typed;
    // Crockford's base32 reads the letter o as 0 and l as 1, so these slips must still lead to the
    // room.
    std::replace(misread.begin(), misread.end(), '0', 'o');
    std::replace(misread.begin(), misread.end(), '1', 'l');
    for (const std::string &path : {typed, capitalised, misread}) {
        const auto page = get("/" + path);
        EXPECT_EQ(page.result(), http::status::ok) << path;
        EXPECT_EQ(page.body(), kPage);
    }
    auto phone = openSocket("/" + typed + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    EXPECT_EQ(receive(*phone).at("type"), "welcome");

    std::string wrong = typed;
    // The choice makes sure the character really changes, whatever it was before.
    wrong[5] = wrong[5] == 'z' ? 'y' : 'z';
    // One wrong character, one too few, one too many, and one of the right length ending in u, a
    // letter Crockford's alphabet leaves out.
    for (const std::string &path : {wrong, typed.substr(1), typed + "0", typed.substr(0, 15) + "u"})
        EXPECT_EQ(get("/" + path).result(), http::status::not_found) << path;
}

// Holds the server's slots, one way, from a few guests' addresses, each
// trying for more than its share, until it is stopped.
class Flood
{
public:
    enum class Kind {
        KeptAlive404, // requests for another path, kept alive
        Silent,       // connections that never send a byte
        NoHello,      // WebSockets on the room's path that never say hello
        Greeted,      // WebSockets welcomed with a hello that never pick, reading (so answering pings)
        Churn,        // welcomed WebSockets that pick a letter and give it back as fast as they may
    };

    Flood(Kind kind, std::uint16_t port, int addresses, int each)
    {
        // One thread for each address. The arguments are captured by value because the threads
        // outlive the constructor.
        for (int n = 0; n < addresses; ++n)
            m_threads.emplace_back([=, this] { run(kind, port, guest(n), each); });
    }
    ~Flood()
    {
        // The flag is seen only between attempts, so the joins wait for each thread's current one
        // to finish. In the test the Flood is a local and goes before the fixture's server does.
        m_stop = true;
        for (auto &thread : m_threads)
            thread.join();
    }
    int attempts() const { return m_attempts; }

private:
    using Socket = websocket::stream<tcp::socket>;
    struct Held
    {
        std::shared_ptr<Socket> socket;
        std::shared_ptr<bool> closed = std::make_shared<bool>(false);
        beast::flat_buffer buffer;
    };

    static void readOn(const std::shared_ptr<Held> &held)
    {
        held->socket->async_read(held->buffer, [held](boost::system::error_code ec, std::size_t) {
            if (ec) {
                *held->closed = true;
                return;
            }
            held->buffer.clear();
            readOn(held);
        });
    }

    static void readRawOn(const std::shared_ptr<Held> &held)
    {
        held->socket->next_layer().async_read_some(held->buffer.prepare(512),
                                                   [held](boost::system::error_code ec, std::size_t) {
                                                       if (ec)
                                                           *held->closed = true;
                                                       else
                                                           readRawOn(held);
                                                   });
    }

    void run(Kind kind, std::uint16_t port, const std::string &from, int each)
    {
        asio::io_context io;
        const std::string hostField = "127.0.0.1:" + std::to_string(port);
        std::vector<std::shared_ptr<Held>> sockets;
        const bool welcomed = kind == Kind::Greeted || kind == Kind::Churn;
        int turn = 0;
        while (!m_stop) {
            io.poll();
            std::erase_if(sockets, [](const auto &held) { return *held->closed; });
            if (kind == Kind::Churn) {
                for (const auto &held : sockets) {
                    boost::system::error_code ec;
                    const std::string letter(1, static_cast<char>('A' + turn++ % 7)); // never the honest phone's H
                    held->socket->write(asio::buffer(json{{"type", "pick"}, {"letter", letter}}.dump()), ec);
                    held->socket->write(asio::buffer(std::string(R"({"type":"leave"})")), ec);
                }
            }
            std::this_thread::sleep_for(1ms); // a thousand a second at most: the server closes refused ones meanwhile
            if (static_cast<int>(sockets.size()) >= each) {
                // The oldest let go, a new one opened: a high rate.
                boost::system::error_code ignored;
                sockets.front()->socket->next_layer().close(ignored);
                sockets.erase(sockets.begin());
            }
            ++m_attempts;
            auto held = std::make_shared<Held>();
            held->socket = std::make_shared<Socket>(io);
            boost::system::error_code ec;
            tcp::socket &raw = held->socket->next_layer();
            raw.open(tcp::v4(), ec);
            raw.bind({asio::ip::make_address(from), 0}, ec);
            raw.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
            if (!ec && kind == Kind::KeptAlive404) {
                // A request for another path, keep-alive, and the next on the same connection.
                for (int i = 0; i < 3 && !ec; ++i) {
                    asio::write(raw, asio::buffer("GET /nothing HTTP/1.1\r\nHost: " + hostField + "\r\n\r\n"), ec);
                    char some[512];
                    raw.read_some(asio::buffer(some), ec);
                }
                continue;
            }
            if (!ec && kind != Kind::Silent)
                held->socket->handshake(hostField, "/" + kToken + "/ws", ec);
            if (!ec && welcomed) {
                held->socket->text(true);
                held->socket->write(asio::buffer(std::string(R"({"type":"hello","clock":1})")), ec);
            }
            if (ec) {
                std::this_thread::sleep_for(1ms); // refused: tried again at once, not in a spin
                continue;
            }
            // Reads, so that it knows which ones the server closed and holds the others.
            if (kind == Kind::Silent)
                readRawOn(held);
            else
                readOn(held);
            sockets.push_back(held);
        }
        for (const auto &held : sockets) {
            boost::system::error_code ignored;
            held->socket->next_layer().close(ignored);
        }
        io.poll();
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_attempts{0};
    std::vector<std::thread> m_threads;
};

struct FloodCase
{
    Flood::Kind kind;
    int addresses;
};

class PhoneServerFloodTest : public PhoneServerTest, public ::testing::WithParamInterface<FloodCase>
{
protected:
    void SetUp() override
    {
        // The real limits but for a shorter hello, so that the test is short too.
        limits = PhoneServerLimits{};
        limits.hello = 500ms;
        start();
    }
    // Each step of an honest phone, as long as it took.
    template<typename Step>
    static std::chrono::milliseconds timed(Step step)
    {
        const auto begun = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    }
};

// Guests each try for far more than their share, more than all the slots
// together, while an honest phone joins, loses its connection and comes
// back, before and after the host closes joining: each step within a second.
TEST_P(PhoneServerFloodTest, AnHonestPhoneJoinsAndComesBackThroughTheFlood)
{
#if defined(_WIN32)
    // Under Wine, the flooding thread's hundreds of silent sockets from 40
    // addresses slow Wine's own socket calls for the whole process, the
    // honest phone's among them: what is measured is then Wine, not the game.
    if (GetParam().kind == Flood::Kind::Silent && GetParam().addresses > 4)
        GTEST_SKIP() << "Wine's sockets under a silent flood from many addresses";
#endif
    const int each = static_cast<int>(limits.connections);
    Flood flood(GetParam().kind, port, GetParam().addresses, each);
    std::this_thread::sleep_for(500ms);
    const std::string phone = "127.0.0.200";
    std::string session;
    EXPECT_LT(timed([&] { session = join(phone, "H"); }), 1s) << "joined";
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(timed([&] { comeBack(phone, session, "H"); }), 1s) << "came back";
    server->post([](PhoneRoom &room) { room.setJoiningOpen(false); });
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(timed([&] { comeBack(phone, session, "H"); }), 1s) << "came back after joining closed";
    EXPECT_LT(timed([&] { EXPECT_EQ(get("/" + kToken, "127.0.0.201").result(), http::status::ok); }), 1s)
        << "a new phone loads the page after joining closed";
    EXPECT_GT(flood.attempts(), 3 * 8) << "the flood ran";
    if (GetParam().kind == Flood::Kind::Silent
        && GetParam().addresses * limits.connectionsPerAddress > limits.connections) {
        EXPECT_FALSE(logLine({"to make room"}).empty()) << "the flood filled the server";
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, PhoneServerFloodTest,
                         ::testing::Values(FloodCase{Flood::Kind::KeptAlive404, 3}, FloodCase{Flood::Kind::Silent, 3},
                                           FloodCase{Flood::Kind::NoHello, 3}, FloodCase{Flood::Kind::Greeted, 4},
                                           FloodCase{Flood::Kind::Churn, 4}, FloodCase{Flood::Kind::Silent, 40},
                                           FloodCase{Flood::Kind::Greeted, 40}),
                         [](const ::testing::TestParamInfo<FloodCase> &flood) {
                             const std::string addresses = "From" + std::to_string(flood.param.addresses);
                             switch (flood.param.kind) {
                             case Flood::Kind::KeptAlive404:
                                 return "KeptAlive404" + addresses;
                             case Flood::Kind::Silent:
                                 return "Silent" + addresses;
                             case Flood::Kind::NoHello:
                                 return "NoHello" + addresses;
                             case Flood::Kind::Greeted:
                                 return "Greeted" + addresses;
                             case Flood::Kind::Churn:
                                 return "Churn" + addresses;
                             }
                             return std::string();
                         });

// The hello time as shipped; a hello the room refuses (joining closed) is no
// hello, and its connection goes once the phone is told why.
TEST_F(PhoneServerTest, AWebSocketNotWelcomedWithinThreeSecondsIsClosed)
{
    limits = PhoneServerLimits{};
    restart();
    const std::string session = join(guest(0), "Q");
    server->post([](PhoneRoom &room) { room.setJoiningOpen(false); });
    std::this_thread::sleep_for(100ms);
    auto silent = openSocket("/" + kToken + "/ws", guest(1));
    const auto opened = std::chrono::steady_clock::now();
    auto refused = openSocket("/" + kToken + "/ws", guest(2));
    say(*refused, {{"type", "hello"}, {"clock", 1.0}});
    EXPECT_EQ(receiveType(*refused, "error").at("error"), "joining closed");
    EXPECT_TRUE(closesWithin(*refused, 1s)) << "a refused hello's connection goes once it is told";
    EXPECT_TRUE(closesWithin(*silent, 5s));
    const auto closedAfter = std::chrono::steady_clock::now() - opened;
    EXPECT_GT(closedAfter, 2500ms) << "the shipped hello time is 3 s";
    EXPECT_LT(closedAfter, 3500ms);
    EXPECT_FALSE(logLine({"closed a WebSocket from " + guest(1), "not welcomed within 3000 ms"}).empty());
    comeBack(guest(0), session, "Q");
}

TEST_F(PhoneServerTest, AWebSocketThatSaysNoHelloIsClosed)
{
    limits.hello = 300ms;
    restart();
    auto silent = openSocket("/" + kToken + "/ws");
    auto greeted = openSocket("/" + kToken + "/ws");
    say(*greeted, {{"type", "hello"}, {"clock", 1.0}});
    EXPECT_EQ(receive(*greeted).at("type"), "welcome");
    // Something other than a hello is no hello either.
    auto chatty = openSocket("/" + kToken + "/ws");
    say(*chatty, {{"type", "clock"}, {"t0", 1.0}});
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_TRUE(closesWithin(*silent, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, limits.hello + 1s);
    EXPECT_TRUE(closesWithin(*chatty, 1s));
    // Checked last because closesWithin() closes the socket itself when the time runs out. By now
    // the phone has also outlasted the deadline that ended the other two.
    EXPECT_FALSE(closesWithin(*greeted, limits.hello * 2)) << "the phone that said hello stays";
}

TEST_F(PhoneServerTest, PingsCountAsMessages)
{
    auto phone = openSocket("/" + kToken + "/ws");
    // The hello comes first so that a close can't be put down to a missing one.
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    receive(*phone);
    boost::system::error_code ec;
    // Sends 100 pings against an allowance of 20 messages a second. An error means the server has
    // already dropped the phone.
    for (int i = 0; i < limits.messagesPerSecond * 5 && !ec; ++i)
        phone->ping({}, ec);
    EXPECT_TRUE(closesWithin(*phone, 2s));
}

TEST_F(PhoneServerTest, ASilentPhoneIsPingedAndStays)
{
    limits.idle = 400ms;
    restart();
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    int pings = 0;
    // Beast calls this from within a read, so the pings are counted while closesWithin() reads.
    // Two or more in 1.2 s show that pinging goes on after the first answer.
    phone->control_callback(
        [&pings](websocket::frame_type kind, beast::string_view) { pings += kind == websocket::frame_type::ping; });
    EXPECT_FALSE(closesWithin(*phone, limits.idle * 3)) << "it answers the pings";
    EXPECT_GE(pings, 2);
}

TEST_F(PhoneServerTest, APhoneThatAnswersNoPingIsClosed)
{
    limits.idle = 300ms;
    restart();
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    std::this_thread::sleep_for(limits.idle * 3); // reads nothing, so answers no ping
    EXPECT_TRUE(closesWithin(*phone, 1s));
}

TEST_F(PhoneServerTest, APhoneThatReadsNothingIsClosed)
{
    limits.queuedMessages = 16;
    // Long enough that the idle limit can't be what closes the phone; the full queue has to do it.
    limits.idle = 60s;
    limits.messagesPerSecond = 1000;
    restart();
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    say(*phone, {{"type", "pick"}, {"letter", "R"}});
    // Each new round is a panel to every phone with a letter; this one reads none of them.
    constexpr int kRounds = 100'000;
    for (std::uint64_t round = 1; round <= kRounds; ++round)
        server->post([round](PhoneRoom &room) { room.showRound(round); });
    std::atomic<bool> done{false};
    server->post([&done](PhoneRoom &) { done = true; });
    // Posted after the rounds, the flag shows they have been dealt with. Reading any sooner would
    // empty the queue and could keep the phone alive. The wait also keeps done in scope until the
    // task has written to it.
    while (!done)
        std::this_thread::sleep_for(10ms);
    // Read now, what is left comes until the server's close: far fewer than were sent.
    EXPECT_TRUE(closesWithin(*phone, 5s)) << "never closed";
}

TEST_F(PhoneServerTest, NoTimerRunsWhileNothingListens)
{
    limits.tick = 20ms;
    restart();
    for (int i = 0; i < 100 && server->ticks() < 3; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(server->ticks(), 3u) << "ticks while it listens";
    server->post([](PhoneRoom &room) { room.setJoiningOpen(false); });
    ASSERT_FALSE(listens(io, port, false));
    const std::uint64_t before = server->ticks();
    std::this_thread::sleep_for(limits.tick * 10);
    EXPECT_LE(server->ticks(), before + 1) << "woke while nothing listened";
    ASSERT_TRUE(listensAgain());
    const std::uint64_t reopened = server->ticks();
    for (int i = 0; i < 100 && server->ticks() < reopened + 3; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(server->ticks(), reopened + 3) << "ticks again once it listens again";
}

// Every way a connection ends is told to the log with its address and why.
TEST_F(PhoneServerTest, EveryConnectionsEndIsLoggedWithItsReason)
{
    struct Case
    {
        std::string name;
        std::function<void(const std::string &from)> act;
        std::string said;
    };
    const std::string ws = "/" + kToken + "/ws";
    const std::vector<Case> cases{
        {"a request for another path", [&](const std::string &from) { get("/nothing", from); },
         "closed an HTTP connection from {}: answered GET /nothing with 404"},
        {"the page", [&](const std::string &from) { get("/" + kToken, from); },
         "closed an HTTP connection from {}: answered GET the room's page with 200"},
        {"no HTTP", [&](const std::string &from) { rawExchange("NONSENSE\r\n\r\n", from); },
         "closed an HTTP connection from {}: no request read: "},
        {"closed before a request",
         [&](const std::string &from) {
             tcp::socket socket = connect(from);
             socket.close();
         },
         "closed an HTTP connection from {}: no request read: closed by the other end"},
        {"a WebSocket from another site",
         [&](const std::string &from) {
             EXPECT_THROW(openSocket(ws, from, "http://evil.example"), boost::system::system_error);
         },
         "closed an HTTP connection from {}: answered a WebSocket opened from another site's page "
         "(http://evil.example) with 403"},
        {"a WebSocket closed by its phone",
         [&](const std::string &from) {
             auto phone = openSocket(ws, from);
             say(*phone, {{"type", "hello"}, {"clock", 1.0}});
             receiveType(*phone, "welcome");
             phone->close(websocket::close_code::normal);
         },
         "closed a WebSocket from {}: closed by the phone"},
        {"a WebSocket dropped",
         [&](const std::string &from) {
             auto phone = openSocket(ws, from);
             say(*phone, {{"type", "hello"}, {"clock", 1.0}});
             receiveType(*phone, "welcome");
             receiveType(*phone, "letters");
             phone->next_layer().close();
         },
         "closed a WebSocket from {}: closed by the other end"},
        {"a WebSocket flooding",
         [&](const std::string &from) {
             auto phone = openSocket(ws, from);
             boost::system::error_code ec;
             for (int i = 0; i < limits.messagesPerSecond * 2 && !ec; ++i)
                 phone->write(asio::buffer(std::string(R"({"type":"clock","t0":1})")), ec);
             closesWithin(*phone, 2s);
         },
         "closed a WebSocket from {}: more than 20 messages in a second"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string from = guest(static_cast<int>(20 + i));
        cases[i].act(from);
        // The address, its port, and why.
        const std::string &said = cases[i].said;
        const std::string address = said.substr(0, said.find("{}")) + from + ":";
        const std::string why = ": " + said.substr(said.find("{}: ") + 4);
        EXPECT_FALSE(logLine({address, why}).empty()) << cases[i].name << ": no line with " << address << why;
    }
}

#if defined(__linux__)
// The server's end of a connection, found among this process's own sockets by its peer: the client's end.
std::optional<int> serverEndOf(const tcp::endpoint &client)
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sin_family != AF_INET)
            continue;
        if (ntohs(peer.sin_port) == client.port() && ntohl(peer.sin_addr.s_addr) == client.address().to_v4().to_uint())
            return fd;
    }
    return std::nullopt;
}

// A phone's answers go at once, not held back to fill a packet.
TEST_F(PhoneServerTest, ThePhonesSocketsSendAtOnce)
{
    auto phone = openSocket("/" + kToken + "/ws", guest(0));
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    receiveType(*phone, "welcome");
    const std::optional<int> fd = serverEndOf(phone->next_layer().local_endpoint());
    ASSERT_TRUE(fd) << "the server's end of the connection";
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ASSERT_EQ(getsockopt(*fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0) << "TCP_NODELAY";
}
#endif

// The shipped limits that README and ROBUSTNESS.md state and no test above
// meets at its shipped value (the tests shorten times and lower counts).
TEST(PhoneServerLimitsTest, TheShippedLimitsAreTheOnesStated)
{
    const PhoneServerLimits shipped;
    EXPECT_EQ(shipped.connections, 128u);
    EXPECT_EQ(shipped.headerBytes, 4096u);
    EXPECT_EQ(shipped.bodyBytes, 1024u);
    EXPECT_EQ(shipped.handshake, 5s);
    EXPECT_EQ(shipped.idle, 20s);
    EXPECT_EQ(shipped.messagesPerSecond, 40);
    EXPECT_EQ(shipped.queuedMessages, 256u);
}

// Whom an address stands for: an IPv6 phone's temporary addresses share their /64.
TEST(GuestAddressTest, AGuestIsAnIPv4AddressOrAnIPv6Network)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"192.168.1.23", "192.168.1.23"},
        {"::ffff:192.168.1.23", "192.168.1.23"},
        {"2001:db8:1:2:a:b:c:d", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"fe80::1", "fe80::/64"},
    };
    for (const auto &[address, guest] : cases)
        EXPECT_EQ(guestOf(asio::ip::make_address(address)), guest) << address;
    for (const char *address : {"127.0.0.1", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(isThisComputer(asio::ip::make_address(address))) << address;
    for (const char *address : {"127.0.0.2", "192.168.1.23", "2001:db8::1"})
        EXPECT_FALSE(isThisComputer(asio::ip::make_address(address))) << address;
}

// A port nothing listens on now.
std::uint16_t freePort(asio::io_context &io)
{
    tcp::acceptor probe(io, {asio::ip::address_v4::any(), 0});
    return probe.local_endpoint().port();
}

// Listens on a port as another program would: no option that lets anyone share it.
tcp::acceptor holdPort(asio::io_context &io, std::uint16_t port)
{
    // Opened, bound and set listening step by step because the acceptor's constructor that takes
    // an endpoint turns on address reuse by default. The caller must keep the result alive for the
    // port to stay taken.
    tcp::acceptor holder(io);
    holder.open(tcp::v4());
    holder.bind({asio::ip::address_v4::any(), port});
    holder.listen();
    return holder;
}

TEST_F(PhoneServerTest, ThePreferredPortIsUsedWhenFree)
{
    // SetUp() has already started a server, which has to go before one with a preferred port is
    // made.
    server.reset();
    const std::uint16_t preferred = freePort(io);
    start(preferred);
    EXPECT_EQ(port, preferred);
}

TEST_F(PhoneServerTest, APortHeldByAnotherProgramIsLeftForAnother)
{
    server.reset();
    const std::uint16_t preferred = freePort(io);
    tcp::acceptor holder = holdPort(io, preferred);
    start(preferred);
    EXPECT_NE(port, preferred);
    EXPECT_EQ(get("/" + kToken).result(), http::status::ok);
}

TEST_F(PhoneServerTest, ListeningAgainOnATakenPortMovesAndSaysWhere)
{
    server.reset();
    std::mutex mutex;
    std::vector<PhoneListening> heard;
    server = std::make_unique<PhoneServer>(PhoneServerSetup{kPage, kToken, &events, &clock, newSessionId(), limits});
    server->onListening([&](const PhoneListening &listening) {
        std::lock_guard lock(mutex);
        heard.push_back(listening);
    });
    std::string error = "untouched";
    const auto first = server->listen(0, &error);
    ASSERT_TRUE(first);
    EXPECT_EQ(error, "untouched");
    port = *first;
    server->post([](PhoneRoom &room) { room.setJoiningOpen(false); });
    ASSERT_FALSE(listens(io, port, false));
    tcp::acceptor holder = holdPort(io, port);
    server->post([](PhoneRoom &room) { room.setJoiningOpen(true); });
    const auto heardOf = [&] {
        std::lock_guard lock(mutex);
        return heard.size();
    };
    for (int i = 0; i < 200 && heardOf() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    std::lock_guard lock(mutex);
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_TRUE(heard[0].port);
    EXPECT_NE(*heard[0].port, port);
    port = *heard[0].port;
    EXPECT_EQ(get("/" + kToken).result(), http::status::ok);
}

TEST_F(PhoneServerTest, TheServerGoesWhilePhonesAreConnectedAndTasksWait)
{
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    receive(*phone);
    // Connected but silent, so the server also has an unfinished handshake to drop when it is
    // destroyed.
    auto waiting = connect();
    for (std::uint64_t round = 1; round <= 1000; ++round)
        server->post([round](PhoneRoom &room) { room.showRound(round); });
    // The destructor must return although two connections are open and many of the 1000 tasks may
    // not have run yet. The phone then has to see its connection closed.
    server.reset();
    EXPECT_TRUE(closesWithin(*phone, 2s));
}

} // namespace
