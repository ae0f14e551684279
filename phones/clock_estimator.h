#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// One exchange of times with a phone: the phone's clock when it sent its
// request and when the answer came back (milliseconds of the page's
// high-resolution clock), and the game's clock as it answered (microseconds).
struct ClockExchange
{
    double sentMs = 0;
    std::int64_t gameMicros = 0;
    double receivedMs = 0;
};

// Maps one phone's clock onto the game's, NTP-fashion, from all the exchanges
// it keeps: the phone's rate against the game's clock is fitted over them,
// weighted towards the shortest round trips, and a time is mapped through the
// exchange whose error bound (half its round trip, plus the drift allowance
// times its distance in time) is smallest, corrected for the fitted rate.
class ClockEstimator
{
public:
    static constexpr std::size_t kMaxExchanges = 256;
    // What the fitted rate may still be wrong by, per unit of time apart.
    static constexpr double kDriftAllowance = 100e-6;
    // Beyond this a phone's crystal is not plausible: the fit is noise.
    static constexpr double kMaxDrift = 1000e-6;

    void add(const ClockExchange &exchange);
    void reset();

    bool ready() const { return !m_exchanges.empty(); }
    // Only when ready.
    std::int64_t toGame(double phoneMs) const;
    // The error bound of toGame at that time, in microseconds.
    double boundMicros(double phoneMs) const;
    // Game microseconds per phone microsecond.
    double rate() const { return 1.0 + m_drift; }

private:
    const ClockExchange &best(double phoneMs, double *cost) const;
    void fitDrift();

    std::deque<ClockExchange> m_exchanges;
    double m_drift = 0;
};
