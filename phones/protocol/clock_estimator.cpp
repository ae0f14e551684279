#include "clock_estimator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Below this spread of exchanges the slopes are mostly the page's 0.1 ms
// rounding and the jitter of a few exchanges: no drift is fitted.
constexpr double kMinimumFitSpanMicros = 10'000'000;

using Point = std::pair<double, double>;
using Way = ClockEstimator::Way;

Way leastSquares(const std::vector<Point> &points)
{
    const auto n = static_cast<double>(points.size());
    double meanX = 0, meanY = 0;
    for (const auto &[x, y] : points) {
        meanX += x / n;
        meanY += y / n;
    }
    double sxx = 0, sxy = 0;
    for (const auto &[x, y] : points) {
        sxx += (x - meanX) * (x - meanX);
        sxy += (x - meanX) * (y - meanY);
    }
    return {meanY, sxx > 0 ? sxy / sxx : 0, meanX};
}

double median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Least squares, refitted a few times without the points more than three
// deviations (robustly estimated) above the line; the points left are those kept.
Way fitWay(std::vector<Point> &points)
{
    constexpr int kPasses = 3;
    constexpr double kDeviations = 3 * 1.4826; // median absolute deviations, as standard deviations
    Way way = leastSquares(points);
    for (int pass = 0; pass < kPasses; ++pass) {
        std::vector<double> residuals;
        residuals.reserve(points.size());
        for (const auto &[x, y] : points)
            residuals.push_back(y - way(x));
        const double middle = median(residuals);
        std::vector<double> deviations;
        deviations.reserve(residuals.size());
        for (double r : residuals)
            deviations.push_back(std::abs(r - middle));
        // No spread is finer than the page clock's resolution.
        const double limit = middle + kDeviations * std::max(median(deviations), ClockEstimator::kResolutionMicros);
        std::vector<Point> kept;
        kept.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (residuals[i] <= limit)
                kept.push_back(points[i]);
        }
        if (kept.size() == points.size() || kept.size() < 3)
            break;
        points = std::move(kept);
        way = leastSquares(points);
    }
    return way;
}

// The share of a way's points that its ceiling lies above: nearly all, short
// of the few that the ends or the link held back beyond its usual jitter.
constexpr double kCeilingShare = 0.95;

// A way's points less a line of the given slope through at.
void residualsOf(const std::vector<Point> &points, double slope, double at, std::vector<double> &residuals)
{
    residuals.clear();
    for (const auto &[x, y] : points)
        residuals.push_back(y - slope * (x - at));
}

// The level that the share of the residuals lies below (reorders them).
double ceilingLevel(std::vector<double> &residuals)
{
    const auto k
        = std::min(residuals.size() - 1,
                   static_cast<std::size_t>(std::ceil(kCeilingShare * static_cast<double>(residuals.size()))) - 1);
    const auto at = residuals.begin() + static_cast<std::ptrdiff_t>(k);
    std::nth_element(residuals.begin(), at, residuals.end());
    return *at;
}

// How far the residuals lie from their ceiling, weighed as quantile
// regression weighs them (reorders them).
double ceilingLoss(std::vector<double> &residuals)
{
    const double level = ceilingLevel(residuals);
    double loss = 0;
    for (const double r : residuals)
        loss += r >= level ? kCeilingShare * (r - level) : (1 - kCeilingShare) * (level - r);
    return loss;
}

// A way's ceiling on a line of the given slope through at.
Way ceilingOf(const std::vector<Point> &points, double slope, double at)
{
    std::vector<double> residuals;
    residualsOf(points, slope, at, residuals);
    return {ceilingLevel(residuals), slope, at};
}

// The drift that the way up's ceiling rises with and the way down's falls
// with, fitted to both ways at once (quantile regression with one slope). The
// loss is convex in the drift: a golden-section search within the limit.
double ceilingDrift(const std::vector<Point> &up, const std::vector<Point> &down, double at, double limit)
{
    std::vector<double> residuals;
    auto loss = [&](double drift) {
        residualsOf(up, drift, at, residuals);
        double sum = ceilingLoss(residuals);
        residualsOf(down, -drift, at, residuals);
        return sum + ceilingLoss(residuals);
    };
    constexpr double kGolden = 0.6180339887498949;
    constexpr double kPrecision = 1e-9; // a microsecond over 1000 s
    double low = -limit, high = limit;
    double a = high - kGolden * (high - low), b = low + kGolden * (high - low);
    double lossA = loss(a), lossB = loss(b);
    while (high - low > kPrecision) {
        if (lossA <= lossB) {
            high = b, b = a, lossB = lossA;
            a = high - kGolden * (high - low);
            lossA = loss(a);
        } else {
            low = a, a = b, lossA = lossB;
            b = low + kGolden * (high - low);
            lossB = loss(b);
        }
    }
    return (low + high) / 2;
}

// Level at the direction's quickest way.
Way quickest(const std::vector<Point> &points)
{
    const Point p = *std::min_element(points.begin(), points.end(),
                                      [](const Point &a, const Point &b) { return a.second < b.second; });
    return {p.second, 0, p.first};
}

} // namespace

void ClockEstimator::add(const ClockExchange &exchange)
{
    if (!fits(exchange)) {
        m_exchanges.clear();
        m_fit.reset();
        ++m_epoch;
    }
    m_exchanges.push_back(exchange);
    if (m_exchanges.size() > kMaxExchanges)
        m_exchanges.pop_front();
    m_fitCurrent = false;
}

const ClockEstimator::Fit &ClockEstimator::fitted() const
{
    if (!m_fit || !m_fitCurrent) {
        m_fit = fit();
        m_fitCurrent = true;
        m_fitAtMs = m_exchanges.back().receivedMs;
    }
    return *m_fit;
}

const ClockEstimator::Fit &ClockEstimator::recentFit(double phoneMs) const
{
    constexpr double kRecentMs = 5000;
    if (m_fit && std::abs(phoneMs - m_fitAtMs) <= kRecentMs)
        return *m_fit;
    return fitted();
}

bool ClockEstimator::fits(const ClockExchange &exchange) const
{
    if (!ready())
        return true;
    const Fit &lines = recentFit(exchange.sentMs);
    const auto game = static_cast<double>(exchange.gameMicros);
    return game >= map(lines, exchange.sentMs * 1000.0) - stepLimitMicros(exchange.sentMs)
           && game <= map(lines, exchange.receivedMs * 1000.0) + stepLimitMicros(exchange.receivedMs);
}

bool ClockEstimator::fitsArrival(double phoneMs, std::int64_t arrivalMicros) const
{
    return !ready() || map(fitted(), phoneMs * 1000.0) - stepLimitMicros(phoneMs) <= static_cast<double>(arrivalMicros);
}

bool ClockEstimator::exchangedSince(double phoneMs) const
{
    return ready() && m_exchanges.back().sentMs >= phoneMs;
}

double ClockEstimator::stepLimitMicros(double phoneMs) const
{
    return 2 * boundMicros(phoneMs) + kStepFloorMicros;
}

ClockEstimator::Fit ClockEstimator::fit() const
{
    std::vector<Point> up, down;
    up.reserve(m_exchanges.size());
    down.reserve(m_exchanges.size());
    double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
    for (const ClockExchange &e : m_exchanges) {
        const double sent = e.sentMs * 1000.0, received = e.receivedMs * 1000.0;
        const auto game = static_cast<double>(e.gameMicros);
        up.emplace_back(sent, game - sent);
        down.emplace_back(received, received - game);
        first = std::min(first, sent);
        last = std::max(last, received);
    }
    if (last - first >= kMinimumFitSpanMicros) {
        Fit lines{fitWay(up), fitWay(down)};
        // The way up rises with the drift and the way down falls with it.
        lines.drift = (lines.up.slope - lines.down.slope) / 2;
        if (std::abs(lines.drift) <= kMaxDrift) {
            const double at = (first + last) / 2;
            const double drift = ceilingDrift(up, down, at, kMaxDrift);
            return {ceilingOf(up, drift, at), ceilingOf(down, -drift, at), drift};
        }
    }
    return {quickest(up), quickest(down), 0};
}

double ClockEstimator::rate() const
{
    return m_exchanges.empty() ? 1.0 : 1.0 + fitted().drift;
}

std::int64_t ClockEstimator::toGame(double phoneMs) const
{
    return std::llround(map(fitted(), phoneMs * 1000.0));
}

double ClockEstimator::map(const Fit &lines, double at) const
{
    const double estimate = at + (lines.up(at) - lines.down(at)) / 2;
    const double rate = 1.0 + lines.drift;
    // Every exchange says the game's clock read its time after the phone
    // sent and before the phone received: the estimate stays inside all
    // those windows, carried to this time at the fitted rate.
    double earliest = std::numeric_limits<double>::lowest(), latest = std::numeric_limits<double>::max();
    for (const ClockExchange &e : m_exchanges) {
        const double sent = e.sentMs * 1000.0, received = e.receivedMs * 1000.0;
        const auto game = static_cast<double>(e.gameMicros);
        const double slack = kDriftAllowance * std::abs(at - (sent + received) / 2) + kResolutionMicros;
        earliest = std::max(earliest, game - (received - at) * rate - slack);
        latest = std::min(latest, game + (at - sent) * rate + slack);
    }
    return earliest <= latest ? std::clamp(estimate, earliest, latest) : estimate;
}

double ClockEstimator::boundMicros(double phoneMs) const
{
    const double at = phoneMs * 1000.0;
    double lowest = std::numeric_limits<double>::max();
    for (const ClockExchange &e : m_exchanges) {
        const double mid = (e.sentMs + e.receivedMs) * 500.0;
        lowest = std::min(lowest, (e.receivedMs - e.sentMs) * 500.0 + kDriftAllowance * std::abs(at - mid));
    }
    return lowest + kResolutionMicros;
}
