#include "clock_estimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The floor under every round trip's excess in the weights: the page's clock
// is read to a tenth of a millisecond, and a few hundred microseconds of
// scheduling are no sign of a worse exchange.
constexpr double kWeightFloorMicros = 500;
// The fit needs its exchanges spread over this much time before it says anything.
constexpr double kMinimumFitSpanMicros = 5'000'000;

double midMicros(const ClockExchange &e)
{
    return (e.sentMs + e.receivedMs) * 500.0;
}

double roundTripMicros(const ClockExchange &e)
{
    return (e.receivedMs - e.sentMs) * 1000.0;
}

// Game minus phone, at the exchange's midpoint.
double offsetMicros(const ClockExchange &e)
{
    return static_cast<double>(e.gameMicros) - midMicros(e);
}

} // namespace

void ClockEstimator::add(const ClockExchange &exchange)
{
    m_exchanges.push_back(exchange);
    if (m_exchanges.size() > kMaxExchanges)
        m_exchanges.pop_front();
    fitDrift();
}

void ClockEstimator::reset()
{
    m_exchanges.clear();
    m_drift = 0;
}

void ClockEstimator::fitDrift()
{
    m_drift = 0;
    if (m_exchanges.size() < 3)
        return;
    double minRoundTrip = std::numeric_limits<double>::max();
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    for (const ClockExchange &e : m_exchanges) {
        minRoundTrip = std::min(minRoundTrip, roundTripMicros(e));
        first = std::min(first, midMicros(e));
        last = std::max(last, midMicros(e));
    }
    if (last - first < kMinimumFitSpanMicros)
        return;

    // Weighted least squares of the offset over time; x is counted from the
    // first exchange to keep the sums well conditioned.
    auto weight = [minRoundTrip](const ClockExchange &e) {
        const double excess = roundTripMicros(e) - minRoundTrip + kWeightFloorMicros;
        return 1.0 / (excess * excess);
    };
    double sw = 0, sx = 0, sy = 0;
    for (const ClockExchange &e : m_exchanges) {
        const double w = weight(e);
        sw += w;
        sx += w * (midMicros(e) - first);
        sy += w * offsetMicros(e);
    }
    const double mx = sx / sw, my = sy / sw;
    double sxx = 0, sxy = 0;
    for (const ClockExchange &e : m_exchanges) {
        const double w = weight(e);
        const double dx = midMicros(e) - first - mx;
        sxx += w * dx * dx;
        sxy += w * dx * (offsetMicros(e) - my);
    }
    if (sxx <= 0)
        return;
    const double slope = sxy / sxx;
    double residuals = 0;
    for (const ClockExchange &e : m_exchanges) {
        const double w = weight(e);
        const double r = offsetMicros(e) - my - slope * (midMicros(e) - first - mx);
        residuals += w * r * r;
    }
    const auto n = static_cast<double>(m_exchanges.size());
    const double slopeVariance = residuals / ((n - 2) * sxx);
    // A slope no larger than its own uncertainty is shrunk towards none, so
    // that a few noisy exchanges cannot stretch a long interval.
    const double shrink = slope * slope / (slope * slope + slopeVariance);
    m_drift = std::clamp(slope * shrink, -kMaxDrift, kMaxDrift);
}

const ClockExchange &ClockEstimator::best(double phoneMs, double *cost) const
{
    const double at = phoneMs * 1000.0;
    const ClockExchange *chosen = &m_exchanges.front();
    double lowest = std::numeric_limits<double>::max();
    for (const ClockExchange &e : m_exchanges) {
        const double c = roundTripMicros(e) / 2 + kDriftAllowance * std::abs(at - midMicros(e));
        if (c <= lowest) {
            lowest = c;
            chosen = &e;
        }
    }
    *cost = lowest;
    return *chosen;
}

std::int64_t ClockEstimator::toGame(double phoneMs) const
{
    double cost = 0;
    const ClockExchange &e = best(phoneMs, &cost);
    const double at = phoneMs * 1000.0;
    return std::llround(static_cast<double>(e.gameMicros) + (at - midMicros(e)) * rate());
}

double ClockEstimator::boundMicros(double phoneMs) const
{
    double cost = 0;
    best(phoneMs, &cost);
    return cost;
}
