// The game's side of the phone timing benchmark: the phones' server with the
// room, which times the presses as the game has it do, on the machine's
// monotonic clock, which the benchmark's browser shares. Each phone's odd
// presses start its clock, its even ones stop it, and the room is told so.
// Prints one line a press: "press PLAYER SEQ TIMED_US TAKEN", where TIMED_US
// is the time the rules are handed (a start's is the touch mapped through the
// clock estimate, a stop's is timed from its start by the phone's own clock,
// rate-corrected) and TAKEN how it was taken: 0 at its touch, 1 at its touch
// after a silence, 2 late. With ZUNPOKO_TIMING_MAPPED set, no start is told,
// and every press is its touch mapped through the clock estimate.
// Usage: zunpoko_phone_timing_host PORT SECONDS
#include "clock.h"
#include "phone_server.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

class MonotonicMicros final : public Clock
{
public:
    std::int64_t now() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
    }
};

class TimingEvents final : public PhoneRoomEvents
{
public:
    void setServer(PhoneServer &server) { m_server = std::getenv("ZUNPOKO_TIMING_MAPPED") ? nullptr : &server; }
    void pressed(const PhonePress &press) override
    {
        // On the server's thread, as the room hands each press on.
        if (++m_count[press.player] % 2 == 1 && m_server) {
            m_server->post(
                [press](PhoneRoom &room) { room.pressDone(press.player, press.seq, PressResult::Started, true); });
        }
        std::printf("press %d %llu %lld %d\n", press.player, static_cast<unsigned long long>(press.seq),
                    static_cast<long long>(press.micros), static_cast<int>(press.taken));
        std::fflush(stdout);
    }
    void seatsChanged(const std::vector<PhoneSeat> &) override { }

private:
    PhoneServer *m_server = nullptr;
    std::array<int, 27> m_count{};
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zunpoko_phone_timing_host PORT SECONDS\n");
        return 2;
    }
    MonotonicMicros clock;
    TimingEvents events;
    int sessions = 0;
    std::string page;
    if (const char *path = std::getenv("ZUNPOKO_PHONE_PAGE")) {
        if (FILE *file = std::fopen(path, "rb")) {
            char chunk[4096];
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
                page.append(chunk, n);
            std::fclose(file);
        }
    }
    PhoneServer server(PhoneServerSetup{page, kToken, &events, &clock,
                                        [&sessions] { return std::to_string(++sessions) + std::string(31, 's'); },
                                        PhoneServerLimits{}});
    events.setServer(server);
    std::printf("port %u\n", server.listen(static_cast<std::uint16_t>(std::atoi(argv[1]))));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
    return 0;
}
