// The game's side of the phone timing benchmark: the phones' server with the
// room and the game thread's press timing (PhonePresses), as the game runs
// them, on the machine's monotonic clock, which the benchmark's browser
// shares. Each phone's odd presses start its clock, its even ones stop it.
// Prints one line a press: "press PLAYER PHONE_MS MAPPED_US TIMED_US BOUND_US",
// where MAPPED_US is the touch mapped through the clock estimate, TIMED_US the
// time the rules are handed (a stop's is timed from its start by the phone's
// own clock, rate-corrected) and BOUND_US what the exchanges say of the
// mapping's error.
// Usage: zunpoko_phone_timing_host PORT SECONDS
#include "clock.h"
#include "phone_presses.h"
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
    explicit TimingEvents(Clock &clock)
        : m_presses(clock)
    {
    }
    void pressed(const PhonePress &press) override
    {
        std::lock_guard lock(m_mutex);
        const auto time = m_presses.timeOf(press);
        if (!time)
            return;
        if (++m_count[press.player] % 2 == 1)
            m_presses.started(press, time->micros);
        std::printf("press %d %.3f %lld %lld %.0f\n", press.player, press.phoneMs,
                    static_cast<long long>(press.gameMicros), static_cast<long long>(time->micros), press.boundMicros);
        std::fflush(stdout);
    }
    void seatsChanged(const std::vector<PhoneSeat> &) override { }

private:
    std::mutex m_mutex;
    PhonePresses m_presses;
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
    TimingEvents events(clock);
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
    std::printf("port %u\n", server.listen(static_cast<std::uint16_t>(std::atoi(argv[1]))));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
    return 0;
}
