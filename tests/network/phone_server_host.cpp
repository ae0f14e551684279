// The phones' server alone, and a phone that speaks its protocol, for the
// network cases on the test network:
//   serve PORT SECONDS: serves the room on every address, prints the game's
//                       clock beside the machine's monotonic one as
//                       "clock GAME_US MONOTONIC_US", then each press the room
//                       hands on as "press PLAYER SEQ GAME_US TAKEN" (TAKEN 0
//                       at its touch, 1 at it after a silence, 2 late) and,
//                       every second, the processor time it has used as
//                       "cpu SECONDS", then exits
//   phone HOST PORT LETTER COUNT: joins, takes the letter, presses COUNT times
//                       (phone times 10, 20, ... ms), resending each until its
//                       ack; prints the slowest ack, fails if one never came
//   rejoin HOST PORT LETTER: as a guest does: loads the page, joins, takes the
//                       letter and presses; drops its connection, comes back
//                       with its session and presses again; prints how long
//                       the join and the return took, fails if either failed
#include "phone_server.h"
#include "steady_clock.h"

#include <sys/resource.h>

#include <algorithm>

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string kToken = "0123456789abcdef0123456789abcdef";

class PrintingEvents final : public PhoneRoomEvents
{
public:
    void pressed(const PhonePress &press) override
    {
        std::lock_guard lock(m_mutex);
        std::printf("press %d %u %lld %d\n", press.player, static_cast<unsigned>(press.seq),
                    static_cast<long long>(press.micros), static_cast<int>(press.taken));
        std::fflush(stdout);
    }
    void seatsChanged(const std::vector<PhoneSeat> &) override { }

private:
    std::mutex m_mutex;
};

int serve(int port, int seconds)
{
    PrintingEvents events;
    SteadyClock clock;
    int sessions = 0;
    PhoneServer server(PhoneServerSetup{"<!doctype html><title>phone</title>", kToken, &events, &clock,
                                        [&sessions] {
                                            const std::string number = std::to_string(++sessions);
                                            return std::string(32 - number.size(), 's') + number;
                                        },
                                        PhoneServerLimits{}});
    const std::int64_t game = clock.now();
    const auto monotonic = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::printf("clock %lld %lld\n", static_cast<long long>(game), static_cast<long long>(monotonic.count()));
    std::printf("port %u\n", server.listen(static_cast<std::uint16_t>(port)));
    std::fflush(stdout);
    for (int second = 0; second < seconds; ++second) {
        std::this_thread::sleep_for(1s);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto secondsOf
            = [](const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
        std::printf("cpu %.3f\n", secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime));
        std::fflush(stdout);
    }
    return 0;
}

// A phone's WebSocket, opened as the page opens it.
class PhoneSocket
{
public:
    PhoneSocket(asio::io_context &io, const std::string &host, const std::string &port)
        : m_socket(io)
    {
        beast::get_lowest_layer(m_socket).expires_after(10s);
        beast::get_lowest_layer(m_socket).connect(*tcp::resolver(io).resolve(host, port).begin());
        m_socket.handshake(host + ":" + port, "/" + kToken + "/ws");
        m_socket.text(true);
    }
    void say(const json &message) { m_socket.write(asio::buffer(message.dump())); }
    // Reads messages until one of the type comes, or the time is up (the
    // time running out closes the socket).
    json await(const std::string &type, std::chrono::milliseconds within) { return await({type}, within); }
    json await(std::initializer_list<std::string> types, std::chrono::milliseconds within)
    {
        const auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            beast::get_lowest_layer(m_socket).expires_at(end);
            beast::flat_buffer buffer;
            beast::error_code ec;
            m_socket.read(buffer, ec);
            if (ec)
                return {};
            json message = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
            if (message.is_object() && std::find(types.begin(), types.end(), message.value("type", "")) != types.end())
                return message;
        }
        return {};
    }
    // Sets the clock, with one exchange.
    bool setClock()
    {
        const double sent = phoneMs();
        say({{"type", "clock"}, {"t0", sent}});
        const json answer = await("clock", 10s);
        if (answer.is_null())
            return false;
        say({{"type", "clocked"}, {"t0", sent}, {"g", answer.at("g")}, {"t3", phoneMs()}});
        return true;
    }
    // Presses seq, stamped when it is first sent; true once acknowledged. A
    // press that reaches the game long after its stamp (a packet lost and sent
    // again) waits for a clock exchange made after it, and is sent again then,
    // as the page does.
    bool press(const std::string &letter, int seq)
    {
        const double touched = phoneMs();
        for (int attempt = 0; attempt < 10; ++attempt) {
            say({{"type", "press"}, {"letter", letter}, {"seq", seq}, {"round", 0}, {"t", touched}});
            for (;;) {
                const json answer = await({"ack", "error"}, 5s);
                if (answer.is_null())
                    return false;
                if (answer.at("type") == "ack" && answer.value("seq", 0) == seq)
                    return true;
                if (answer.at("type") == "error" && answer.value("error", "") == "clock unknown")
                    break;
            }
            if (!setClock())
                return false;
        }
        return false;
    }
    void drop() { beast::get_lowest_layer(m_socket).close(); }

private:
    // The phone's own clock: milliseconds since the socket opened.
    double phoneMs() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_origin).count() + 1;
    }

    websocket::stream<beast::tcp_stream> m_socket;
    std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
};

int phone(const std::string &host, const std::string &port, const std::string &letter, int count)
{
    asio::io_context io;
    PhoneSocket socket(io, host, port);
    socket.say({{"type", "hello"}, {"clock", 1.0}});
    socket.say({{"type", "pick"}, {"letter", letter}});
    if (socket.await("joined", 10s).is_null()) {
        std::fprintf(stderr, "phone %s: not joined\n", letter.c_str());
        return 1;
    }
    if (!socket.setClock()) {
        std::fprintf(stderr, "phone %s: no clock answer\n", letter.c_str());
        return 1;
    }
    std::chrono::steady_clock::duration slowest{};
    for (int seq = 1; seq <= count; ++seq) {
        const auto sent = std::chrono::steady_clock::now();
        if (!socket.press(letter, seq)) {
            std::fprintf(stderr, "phone %s: press %d never acknowledged\n", letter.c_str(), seq);
            return 1;
        }
        slowest = std::max(slowest, std::chrono::steady_clock::now() - sent);
        std::this_thread::sleep_for(100ms);
    }
    std::printf("phone %s: %d presses acknowledged, the slowest in %.1f ms\n", letter.c_str(), count,
                std::chrono::duration<double, std::milli>(slowest).count());
    return 0;
}

double msSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

int rejoin(const std::string &host, const std::string &port, const std::string &letter)
{
    asio::io_context io;
    const auto begun = std::chrono::steady_clock::now();
    try {
        beast::tcp_stream page(io);
        page.expires_after(10s);
        page.connect(*tcp::resolver(io).resolve(host, port).begin());
        http::request<http::empty_body> request(http::verb::get, "/" + kToken, 11);
        request.set(http::field::host, host + ":" + port);
        http::write(page, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(page, buffer, response);
        if (response.result() != http::status::ok) {
            std::fprintf(stderr, "phone %s: the page answered %u\n", letter.c_str(), response.result_int());
            return 1;
        }
        std::string session;
        {
            PhoneSocket socket(io, host, port);
            socket.say({{"type", "hello"}, {"clock", 1.0}});
            const json welcome = socket.await("welcome", 10s);
            socket.say({{"type", "pick"}, {"letter", letter}});
            if (welcome.is_null() || socket.await("joined", 10s).is_null() || !socket.setClock()
                || !socket.press(letter, 1)) {
                std::fprintf(stderr, "phone %s: not joined\n", letter.c_str());
                return 1;
            }
            session = welcome.at("session");
            socket.drop();
        }
        const double joined = msSince(begun);
        const auto back = std::chrono::steady_clock::now();
        PhoneSocket socket(io, host, port);
        socket.say({{"type", "hello"}, {"clock", 1.0}, {"session", session}});
        const json welcome = socket.await("welcome", 10s);
        if (welcome.is_null() || welcome.value("letter", json()).is_null() || !socket.setClock()
            || !socket.press(letter, 2)) {
            std::fprintf(stderr, "phone %s: did not come back with its letter\n", letter.c_str());
            return 1;
        }
        std::printf("phone %s: joined and pressed in %.1f ms, came back and pressed in %.1f ms\n", letter.c_str(),
                    joined, msSince(back));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "phone %s: %s after %.1f ms\n", letter.c_str(), error.what(), msSince(begun));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 4)
        return serve(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "phone" && argc == 6)
        return phone(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    if (mode == "rejoin" && argc == 5)
        return rejoin(argv[2], argv[3], argv[4]);
    std::cerr
        << "usage: phone_server_host serve PORT SECONDS | phone HOST PORT LETTER COUNT | rejoin HOST PORT LETTER\n";
    return 2;
}
