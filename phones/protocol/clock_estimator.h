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
// less the game's is the way down less the offset. The points far above a
// least-squares line through each are left out (a way is at times much
// slower, a packet lost and sent again, never much quicker). Then each way's
// ceiling is fitted, the line that all but a few of its points lie below,
// both with one drift that the way up rises with and the way down falls with;
// half the ceilings' difference is the offset. A ceiling, not a usual way: on
// a link that keeps packets in order a packet waits behind the one before it
// and leaves at the later of their two times, and the game's answer leaves
// right behind the acknowledgement of its request, so that the way down is
// usually slower than the way up, while the slowest either way is the link's
// own. Over the first seconds, too few for a slope, each direction is taken
// at its quickest way.
//
// A phone's clock may stand still (the device suspended) or step: an exchange
// whose answer lies outside its own window, as the estimate maps it, by more
// than the estimate can be wrong, no longer fits the exchanges before it, and
// the estimate starts afresh from that exchange (a new epoch).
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
    // Beyond twice the bound, what a step of the phone's clock must exceed to
    // be seen: never a link's jitter, always a suspended phone's pause.
    static constexpr double kStepFloorMicros = 25'000;

    // Starts afresh from the exchange when it does not fit (see fits).
    void add(const ClockExchange &exchange);

    // Counts the estimate's restarts: presses mapped in one epoch and timed
    // from each other share the phone's clock as the estimate knew it.
    std::uint64_t epoch() const { return m_epoch; }
    // Whether the game's answer lies within the exchange's window, mapped
    // through the estimate, up to twice the bound plus kStepFloorMicros; true
    // when not ready.
    bool fits(const ClockExchange &exchange) const;
    // Whether a message the phone sent at phoneMs can have arrived at the
    // game's arrivalMicros: false when it maps beyond its arrival by more
    // than the estimate can be wrong (the phone's clock stepped forward since
    // the last exchange). True when not ready.
    bool fitsArrival(double phoneMs, std::int64_t arrivalMicros) const;
    // Whether the estimate holds an exchange the phone began at or after
    // phoneMs. A clock that stood still reads on from its last exchange, and
    // the next one restarts the estimate: a press mapped before its arrival
    // allows and not exchanged since may be of a clock that stood still, and
    // once exchanged since, its mapping is of the clock as it is.
    bool exchangedSince(double phoneMs) const;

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
    // For telling whether an exchange fits, a fit made over the last few
    // seconds serves: what it may be wrong by is far below the thresholds.
    const Fit &recentFit(double phoneMs) const;
    Fit fit() const;
    // The fitted mapping held inside every exchange's window, in microseconds.
    double map(const Fit &lines, double atMicros) const;
    // What a mapping through the estimate can be wrong by before the phone's
    // clock is taken to have stepped.
    double stepLimitMicros(double phoneMs) const;

    std::deque<ClockExchange> m_exchanges;
    std::uint64_t m_epoch = 0;
    mutable std::optional<Fit> m_fit;
    mutable bool m_fitCurrent = false;
    mutable double m_fitAtMs = 0; // the latest exchange's receiving time when the fit was made
};
