#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

// One exchange of times with a phone: the phone's clock when it sent its
// request and when the answer came back (milliseconds of the page's
// high-resolution clock), and the game's clock as it answered (microseconds).
struct ClockExchange
{
    double sentMs = 0;
    std::int64_t gameMicros = 0;
    double receivedMs = 0;
};

// Maps one phone's clock onto the game's from all the exchanges it keeps.
// Each direction of the link is seen on its own: the game's time less the
// phone's at sending is the offset plus the way up, the phone's at receiving
// less the game's is the way down less the offset. A line is fitted to each
// over time, by least squares without the points far above it (a way is at
// times much slower, a packet lost and sent again or a queue, never much
// quicker); their slopes are the phone's drift, one rising and one falling,
// and half their difference is the offset, with only the difference of the
// two directions' usual ways unseen. Over the first seconds, too few for a
// slope, each direction is taken at its quickest way.
class ClockEstimator
{
public:
    static constexpr std::size_t kMaxExchanges = 512;
    // What the fitted rate may still be wrong by, per unit of time apart.
    static constexpr double kDriftAllowance = 100e-6;
    // Beyond this a phone's crystal is not plausible: the fit is noise.
    static constexpr double kMaxDrift = 1000e-6;
    // The page's clock reads to a tenth of a millisecond.
    static constexpr double kResolutionMicros = 100;

    void add(const ClockExchange &exchange);
    void reset();

    bool ready() const { return !m_exchanges.empty(); }
    // Only when ready.
    std::int64_t toGame(double phoneMs) const;
    // Half the quickest round trip, plus the drift allowance times the time
    // from it, plus the page clock's resolution: what an exchange itself says
    // of toGame's error, in microseconds.
    double boundMicros(double phoneMs) const;
    // Game microseconds per phone microsecond.
    double rate() const;

    // A line through one direction's points: at phone time x (microseconds),
    // level + slope * (x - at).
    struct Way
    {
        double level = 0;
        double slope = 0;
        double at = 0;
        double operator()(double x) const { return level + slope * (x - at); }
    };

private:
    struct Fit
    {
        Way up, down;
        double drift = 0;
    };
    // Fitted when first asked for after a change: exchanges come several
    // times a second, presses seldom.
    const Fit &fitted() const;
    Fit fit() const;

    std::deque<ClockExchange> m_exchanges;
    mutable std::optional<Fit> m_fit;
};
