// The phones' server alone, and a phone that speaks its protocol, for the
// network cases on the test network:
//   serve PORT SECONDS: serves the room on every address, prints each press the
//                       room hands on as "press PLAYER PHONE_MS", then exits
//   phone HOST PORT LETTER COUNT: joins, takes the letter, presses COUNT times
//                       (phone times 10, 20, ... ms), resending each until its
//                       ack; prints the slowest ack, fails if one never came
#include "phone_server.h"
#include "steady_clock.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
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
        std::printf("press %d %.1f\n", press.player, press.phoneMs);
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
                                        [&sessions] { return std::to_string(++sessions) + std::string(31, 's'); },
                                        PhoneServerLimits{}});
    std::printf("port %u\n", server.listen(static_cast<std::uint16_t>(port)));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}

int phone(const std::string &host, const std::string &port, const std::string &letter, int count)
{
    asio::io_context io;
    websocket::stream<beast::tcp_stream> socket(io);
    beast::get_lowest_layer(socket).expires_after(10s);
    beast::get_lowest_layer(socket).connect(*tcp::resolver(io).resolve(host, port).begin());
    socket.handshake(host, "/" + kToken + "/ws");
    socket.text(true);
    const auto say = [&socket](const json &message) { socket.write(asio::buffer(message.dump())); };
    // Reads messages until one of the type comes, or the time is up.
    const auto await = [&socket](const std::string &type, std::chrono::milliseconds within) -> json {
        const auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            beast::get_lowest_layer(socket).expires_at(end);
            beast::flat_buffer buffer;
            beast::error_code ec;
            socket.read(buffer, ec);
            if (ec)
                return {};
            json message = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
            if (message.is_object() && message.value("type", "") == type)
                return message;
        }
        return {};
    };
    say({{"type", "hello"}, {"clock", 1.0}});
    say({{"type", "pick"}, {"letter", letter}});
    if (await("joined", 10s).is_null()) {
        std::fprintf(stderr, "phone %s: not joined\n", letter.c_str());
        return 1;
    }
    say({{"type", "clock"}, {"t0", 1.0}});
    const json answer = await("clock", 10s);
    if (answer.is_null()) {
        std::fprintf(stderr, "phone %s: no clock answer\n", letter.c_str());
        return 1;
    }
    say({{"type", "clocked"}, {"t0", 1.0}, {"g", answer.at("g")}, {"t3", 2.0}});
    std::chrono::steady_clock::duration slowest{};
    for (int seq = 1; seq <= count; ++seq) {
        const auto sent = std::chrono::steady_clock::now();
        bool acked = false;
        // Resent every 500 ms, as the page does, for up to 5 s.
        for (int attempt = 0; attempt < 10 && !acked; ++attempt) {
            say({{"type", "press"}, {"letter", letter}, {"seq", seq}, {"round", 0}, {"t", 10.0 * seq}});
            const json ack = await("ack", 500ms);
            acked = !ack.is_null() && ack.value("seq", 0) == seq;
        }
        if (!acked) {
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

} // namespace

int main(int argc, char *argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 4)
        return serve(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "phone" && argc == 6)
        return phone(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    std::cerr << "usage: phone_server_host serve PORT SECONDS | phone HOST PORT LETTER COUNT\n";
    return 2;
}
