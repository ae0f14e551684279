#include "phone_server.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "phone_address.h"
#include "phone_message.h"
#include "steady_clock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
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

// Session ids as the game makes them, each its own (they key the phones' letters).
std::function<std::string()> distinctSessions()
{
    return [count = std::make_shared<std::atomic<std::uint32_t>>(0)] {
        const std::string digits = std::to_string(count->fetch_add(1));
        return std::string(32 - digits.size(), 'f') + digits;
    };
}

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
        server = std::make_unique<PhoneServer>(
            PhoneServerSetup{kPage, kToken, &events, &clock, distinctSessions(), limits});
        server->setLog([this](std::string_view line) {
            std::lock_guard lock(m_logMutex);
            m_log.emplace_back(line);
        });
        port = server->listen(preferredPort);
        ASSERT_NE(port, 0);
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
    http::response<http::string_body> get(const std::string &target, const std::string &from = "127.0.0.1",
                                          std::optional<std::string> hostField = {})
    {
        beast::tcp_stream stream(connect(from));
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, hostField.value_or(host()));
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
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

    asio::io_context io;
    PhoneServerLimits limits;
    WaitingEvents events;
    SteadyClock clock;
    std::unique_ptr<PhoneServer> server;
    std::uint16_t port = 0;

private:
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

TEST_F(PhoneServerTest, ServesThePageAtTheRoomsPathOnly)
{
    const auto page = get("/" + kToken);
    EXPECT_EQ(page.result(), http::status::ok);
    EXPECT_EQ(page.body(), kPage);
    EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_NE(page["Content-Security-Policy"].find("default-src 'none'"), std::string::npos);
    EXPECT_NE(page["Content-Security-Policy"].find("media-src data:"), std::string::npos)
        << "the page's own video, which keeps a phone's screen on, may play";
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
    EXPECT_EQ(receive(*phone), (json{{"type", "error"}, {"error", "joining closed"}}));
    EXPECT_TRUE(closesWithin(*phone, 2s));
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
    say(*phone, {{"type", "hello"}, {"clock", 1.0}, {"pad", std::string(kMaxPhoneMessageBytes, 'x')}});
    EXPECT_TRUE(closesWithin(*phone, 2s));
}

TEST_F(PhoneServerTest, AFloodOfMessagesClosesTheSocket)
{
    auto phone = openSocket("/" + kToken + "/ws");
    boost::system::error_code ec;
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

TEST_F(PhoneServerTest, ConnectionsBeyondTheLimitsAreClosedAtOnce)
{
    limits.handshake = 5s;
    restart();
    const std::size_t perAddress = limits.connectionsPerAddress;
    const int addresses = static_cast<int>(limits.connections / perAddress);
    std::vector<tcp::socket> held;
    for (int n = 0; n < addresses; ++n) {
        for (std::size_t i = 0; i < perAddress; ++i)
            held.push_back(connect(guest(n)));
    }
    // The last held connection is served, which shows the server has accepted them all.
    EXPECT_TRUE(served(held.back(), host()));
    held.pop_back();
    held.push_back(connect(guest(addresses - 1)));

    for (const std::string &from : {guest(0), guest(addresses)}) {
        tcp::socket extra = connect(from);
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(readToEnd(extra), "") << from;
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s) << "closed, not left to time out";
    }
    const auto log = logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &line) {
        return line.find("refused a connection from " + guest(0)) != std::string::npos;
    })) << "the refusal is logged";

    held.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
        tcp::socket again = connect(guest(0));
        if (served(again, host()))
            return;
        std::this_thread::sleep_for(10ms); // the server hears of the closed ones in its own time
    }
    ADD_FAILURE() << "no connection served after the others closed";
}

TEST_F(PhoneServerTest, OneAddressHoldsNoMoreThanItsShare)
{
    limits.handshake = 5s;
    restart();
    std::vector<tcp::socket> held;
    for (std::size_t i = 0; i < limits.connectionsPerAddress; ++i)
        held.push_back(connect(guest(0)));
    EXPECT_TRUE(served(held.back(), host()));
    held.pop_back();
    held.push_back(connect(guest(0)));
    tcp::socket more = connect(guest(0));
    EXPECT_EQ(readToEnd(more), "") << "one more from the same address";
    // Another guest, with all its share free, joins and plays.
    join(guest(1), "K");
}

// Phones behind one router share its address: as many may connect from
// there, the share of connections waiting for their hello aside; of them, the
// guest's share of letters play.
TEST_F(PhoneServerTest, ManyPhonesMayConnectFromOneAddress)
{
    limits.messagesPerSecond = 1000;
    restart();
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> phones;
    for (std::size_t i = 0; i < limits.phonesPerAddress; ++i) {
        auto phone = openSocket("/" + kToken + "/ws", guest(0));
        say(*phone, {{"type", "hello"}, {"clock", 1.0}});
        ASSERT_EQ(receiveType(*phone, "welcome").at("type"), "welcome") << i;
        if (i < static_cast<std::size_t>(PhoneRoom::kLettersPerGuest)) {
            say(*phone, {{"type", "pick"}, {"letter", std::string(1, static_cast<char>('A' + i))}});
            ASSERT_EQ(receiveType(*phone, "joined").at("type"), "joined") << i;
        }
        phones.push_back(std::move(phone));
    }
    auto oneMore = openSocket("/" + kToken + "/ws", guest(0));
    say(*oneMore, {{"type", "hello"}, {"clock", 1.0}});
    EXPECT_TRUE(closesWithin(*oneMore, 2s)) << "one more phone than one address may have";
    EXPECT_EQ(get("/" + kToken, guest(1)).result(), http::status::ok) << "another address is served as before";
}

TEST_F(PhoneServerTest, ThePageIsAnsweredAndItsConnectionClosed)
{
    limits.handshake = 5s;
    restart();
    const auto begun = std::chrono::steady_clock::now();
    const std::string response = rawExchange("GET /" + kToken + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    EXPECT_TRUE(response.starts_with("HTTP/1.1 200")) << response.substr(0, 40);
    EXPECT_NE(response.find("Connection: close"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s) << "closed, not kept alive for another request";
    const std::string notFound = rawExchange("GET /favicon.ico HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    EXPECT_TRUE(notFound.starts_with("HTTP/1.1 404"));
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
        EXPECT_EQ(response.result(), status) << hostField;
        EXPECT_EQ(response.body().empty(), status != http::status::ok) << hostField;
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
    EXPECT_EQ(typed, "04hmasw9nf6yy093") << "the first 80 bits in Crockford's base32";
    std::string capitalised = typed;
    std::transform(capitalised.begin(), capitalised.end(), capitalised.begin(), ::toupper);
    std::string misread = typed;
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
    wrong[5] = wrong[5] == 'z' ? 'y' : 'z';
    for (const std::string &path : {wrong, typed.substr(1), typed + "0", typed.substr(0, 15) + "u"})
        EXPECT_EQ(get("/" + path).result(), http::status::not_found) << path;
}

// Holds the server's slots, one way, from a few guests' addresses, each
// trying for more than its share, until it is stopped.
class Flood
{
public:
    enum class Kind { KeptAlive404, Silent, NoHello };

    Flood(Kind kind, std::uint16_t port, int addresses, int each)
    {
        for (int n = 0; n < addresses; ++n)
            m_threads.emplace_back([=, this] { run(kind, port, guest(n), each); });
    }
    ~Flood()
    {
        m_stop = true;
        for (auto &thread : m_threads)
            thread.join();
    }
    int attempts() const { return m_attempts; }

private:
    void run(Kind kind, std::uint16_t port, const std::string &from, int each)
    {
        asio::io_context io;
        const std::string hostField = "127.0.0.1:" + std::to_string(port);
        std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> sockets;
        while (!m_stop) {
            ++m_attempts;
            auto socket = std::make_unique<websocket::stream<tcp::socket>>(io);
            boost::system::error_code ec;
            tcp::socket &raw = socket->next_layer();
            raw.open(tcp::v4(), ec);
            raw.bind({asio::ip::make_address(from), 0}, ec);
            raw.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
            if (ec)
                continue;
            if (kind == Kind::KeptAlive404) {
                // A request for another path, keep-alive, and the next on the same connection.
                for (int i = 0; i < 3 && !ec; ++i) {
                    asio::write(raw, asio::buffer("GET /nothing HTTP/1.1\r\nHost: " + hostField + "\r\n\r\n"), ec);
                    char some[512];
                    raw.read_some(asio::buffer(some), ec);
                }
                continue;
            }
            if (kind == Kind::NoHello) {
                socket->handshake(hostField, "/" + kToken + "/ws", ec);
                if (ec)
                    continue;
            }
            sockets.push_back(std::move(socket));
            if (static_cast<int>(sockets.size()) >= each)
                sockets.erase(sockets.begin()); // the oldest let go, a new one opened: a high rate
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_attempts{0};
    std::vector<std::thread> m_threads;
};

class PhoneServerFloodTest : public PhoneServerTest, public ::testing::WithParamInterface<Flood::Kind>
{
protected:
    void SetUp() override
    {
        // The real limits but for a shorter hello, so that the test is short too.
        limits = PhoneServerLimits{};
        limits.hello = 500ms;
        start();
    }
};

// Three guests each try for four times their share, more than all the
// slots together, while an honest phone joins, loses its connection and comes back.
TEST_P(PhoneServerFloodTest, AnHonestPhoneJoinsAndComesBackThroughTheFlood)
{
    const int each = static_cast<int>(limits.connections);
    Flood flood(GetParam(), port, 3, each);
    std::this_thread::sleep_for(300ms);
    const std::string phone = "127.0.0.200";
    const std::string session = join(phone, "H");
    std::this_thread::sleep_for(200ms);
    comeBack(phone, session, "H");
    EXPECT_GT(flood.attempts(), 3 * 8) << "the flood ran";
}

INSTANTIATE_TEST_SUITE_P(Floods, PhoneServerFloodTest,
                         ::testing::Values(Flood::Kind::KeptAlive404, Flood::Kind::Silent, Flood::Kind::NoHello),
                         [](const ::testing::TestParamInfo<Flood::Kind> &kind) {
                             switch (kind.param) {
                             case Flood::Kind::KeptAlive404:
                                 return std::string("KeptAlive404");
                             case Flood::Kind::Silent:
                                 return std::string("Silent");
                             case Flood::Kind::NoHello:
                                 return std::string("NoHello");
                             }
                             return std::string();
                         });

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
    EXPECT_FALSE(closesWithin(*greeted, limits.hello * 2)) << "the phone that said hello stays";
}

TEST_F(PhoneServerTest, PingsCountAsMessages)
{
    auto phone = openSocket("/" + kToken + "/ws");
    say(*phone, {{"type", "hello"}, {"clock", 1.0}});
    receive(*phone);
    boost::system::error_code ec;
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
    server->post([](PhoneRoom &room) { room.setJoiningOpen(true); });
    ASSERT_TRUE(listens(io, port, true));
    const std::uint64_t reopened = server->ticks();
    for (int i = 0; i < 100 && server->ticks() < reopened + 3; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(server->ticks(), reopened + 3) << "ticks again once it listens again";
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
    tcp::acceptor holder(io);
    holder.open(tcp::v4());
    holder.bind({asio::ip::address_v4::any(), port});
    holder.listen();
    return holder;
}

TEST_F(PhoneServerTest, ThePreferredPortIsUsedWhenFree)
{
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
    server
        = std::make_unique<PhoneServer>(PhoneServerSetup{kPage, kToken, &events, &clock, distinctSessions(), limits});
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
    auto waiting = connect();
    for (std::uint64_t round = 1; round <= 1000; ++round)
        server->post([round](PhoneRoom &room) { room.showRound(round); });
    server.reset();
    EXPECT_TRUE(closesWithin(*phone, 2s));
}

} // namespace
