// The clock estimate offline, on simulated links and on exchanges recorded
// from real pages (bench/clock_bias.sh).
//
//   zunpoko_clock_bench [simulate]      a table of simulated symmetric links
//   zunpoko_clock_bench replay FILE...  recorded exchanges and touches
//   zunpoko_clock_bench cost            the time an exchange and a press take
//
// simulate: phones exchanging as the page does (a request, the game's answer,
// the report, the next request 250 ms after the answer came) over one link
// shared by all of them, as on the test network: each direction delays every
// packet by a base plus jitter (uniform, or wirefilter's, which sends packets
// in the order they came, so that one waits behind a slower one before it);
// a lost packet is sent again a retransmission timeout later and holds back
// its connection's later ones. Each phone's clock runs 100 ppm fast and reads
// to 0.1 ms. After a minute, toGame is asked at random instants; the figures
// are its signed error (a bias shows as the mean) and its absolute p99, in ms.
//
// replay: each touch mapped through the exchanges its page had reported
// before it, against its true instant.
#include "clock_estimator.h"

#include <nlohmann/json.hpp>

#include <queue>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct Figures
{
    std::vector<double> errors; // ms, signed
    void add(double e) { errors.push_back(e); }
    double mean() const
    {
        double sum = 0;
        for (double e : errors)
            sum += e;
        return errors.empty() ? 0 : sum / static_cast<double>(errors.size());
    }
    double absolutePercentile(double p) const
    {
        std::vector<double> a;
        for (double e : errors)
            a.push_back(std::abs(e));
        std::sort(a.begin(), a.end());
        return a.empty()
                   ? 0
                   : a[std::min(a.size() - 1,
                                static_cast<std::size_t>(std::lround(p / 100 * static_cast<double>(a.size() - 1))))];
    }
    double percentile(double p) const
    {
        std::vector<double> a = errors;
        std::sort(a.begin(), a.end());
        return a.empty()
                   ? 0
                   : a[std::min(a.size() - 1,
                                static_cast<std::size_t>(std::lround(p / 100 * static_cast<double>(a.size() - 1))))];
    }
};

struct LinkModel
{
    const char *name;
    int phones;
    double baseMs, jitterMs;
    bool fifo;    // wirefilter's order: a packet never leaves before the one before it
    double loss;  // share of packets lost each way
    double drift; // phone seconds gained per game second
    // The game's kernel acknowledges each message at once with a packet of
    // its own, ahead of the answer (as Linux does here, seen on the wire).
    bool gameAcks = false;
};

// Game time in microseconds drives everything.
class LinkSimulation
{
public:
    LinkSimulation(const LinkModel &model, unsigned seed)
        : m_model(model)
        , m_random(seed)
    {
        std::uniform_real_distribution<double> offset(-1e9, 1e9);
        for (int i = 0; i < model.phones; ++i)
            m_phones.push_back({offset(m_random), {}, 0, 0, 0});
    }

    Figures run(double warmMicros, double measureMicros)
    {
        std::uniform_real_distribution<double> phase(0, 250e3);
        for (int i = 0; i < m_model.phones; ++i)
            at(phase(m_random), [this, i] { request(i); });
        std::uniform_real_distribution<double> gap(0, 2 * 1e6 / m_model.phones);
        for (double t = warmMicros; t < warmMicros + measureMicros; t += gap(m_random))
            at(t, [this, t] { sample(t); });
        while (!m_events.empty() && m_events.top().time < warmMicros + measureMicros + 1e6) {
            auto event = m_events.top();
            m_events.pop();
            m_now = event.time;
            event.action();
        }
        return m_figures;
    }

private:
    struct Phone
    {
        double offsetMicros; // game = phone / (1 + drift) + offset
        ClockEstimator estimator;
        double lastUpArrival, lastDownArrival; // in-order delivery per connection
        double sentMs;
    };
    struct Event
    {
        double time;
        std::uint64_t order;
        std::function<void()> action;
        bool operator<(const Event &other) const
        {
            return time != other.time ? time > other.time : order > other.order;
        }
    };

    double phoneMs(int i, double game) const
    {
        const Phone &p = m_phones[static_cast<std::size_t>(i)];
        return std::round((game - p.offsetMicros) * (1 + m_model.drift) / 100) / 10;
    }
    void at(double time, std::function<void()> action) { m_events.push({time, m_order++, std::move(action)}); }

    // A packet entering a direction of the link now; arrive is called as it arrives.
    void transmit(bool up, int phone, std::function<void()> arrive, bool data = true)
    {
        std::uniform_real_distribution<double> jitter(-m_model.jitterMs, m_model.jitterMs);
        std::bernoulli_distribution lost(m_model.loss);
        double entry = m_now;
        // A lost data packet is sent again after the retransmission timeout.
        while (data && lost(m_random))
            entry += std::max(200e3, 3 * 2 * m_model.baseMs * 1000);
        double leaves = entry + (m_model.baseMs + jitter(m_random)) * 1000;
        double &last = up ? m_lastUp : m_lastDown;
        if (m_model.fifo && entry == m_now) {
            leaves = std::max(leaves, last);
            last = leaves;
        }
        if (data) {
            Phone &p = m_phones[static_cast<std::size_t>(phone)];
            double &connection = up ? p.lastUpArrival : p.lastDownArrival;
            leaves = std::max(leaves, connection);
            connection = leaves;
        }
        at(leaves, std::move(arrive));
    }

    void request(int i)
    {
        const double sent = phoneMs(i, m_now);
        transmit(true, i, [this, i, sent] {
            if (m_model.gameAcks)
                transmit(
                    false, i, [] {}, false);
            const auto game = static_cast<std::int64_t>(std::llround(m_now));
            transmit(false, i, [this, i, sent, game] {
                const double received = phoneMs(i, m_now);
                transmit(true, i, [this, i, sent, game, received] {
                    m_phones[static_cast<std::size_t>(i)].estimator.add({sent, game, received});
                    at(m_now + 40e3, [this, i] {
                        transmit(
                            false, i, [] {}, false);
                    }); // the delayed ACK
                });
                at(m_now + 250e3, [this, i] { request(i); });
            });
        });
    }

    void sample(double t)
    {
        std::uniform_int_distribution<int> which(0, m_model.phones - 1);
        const int i = which(m_random);
        const Phone &p = m_phones[static_cast<std::size_t>(i)];
        if (!p.estimator.ready())
            return;
        const double phone = (t - p.offsetMicros) * (1 + m_model.drift) / 1000;
        m_figures.add((static_cast<double>(p.estimator.toGame(phone)) - t) / 1000);
    }

    LinkModel m_model;
    std::mt19937_64 m_random;
    std::vector<Phone> m_phones;
    std::priority_queue<Event> m_events;
    std::uint64_t m_order = 0;
    double m_now = 0, m_lastUp = 0, m_lastDown = 0;
    Figures m_figures;
};

int simulate()
{
    const LinkModel models[] = {
        {"clean, 26 phones", 26, 0.2, 0.05, true, 0, 100e-6},
        {"20 +- 10 uniform, 1 phone", 1, 20, 10, false, 0, 100e-6},
        {"20 +- 10 uniform, 26 phones", 26, 20, 10, false, 0, 100e-6},
        {"20 +- 10 wirefilter, 1 phone", 1, 20, 10, true, 0, 100e-6},
        {"20 +- 10 wirefilter, 10 phones", 10, 20, 10, true, 0, 100e-6},
        {"20 +- 10 wirefilter, 26 phones", 26, 20, 10, true, 0, 100e-6},
        {"20 +- 10 wirefilter, 26 phones, 2% loss", 26, 20, 10, true, 0.02, 100e-6},
        {"20 +- 10 wirefilter, 26 phones, no skew", 26, 20, 10, true, 0, 0},
        {"100 +- 50 uniform, 1 phone", 1, 100, 50, false, 0, 100e-6},
        {"100 +- 50 uniform, 26 phones, 2% loss", 26, 100, 50, false, 0.02, 100e-6},
        {"100 +- 50 wirefilter, 1 phone", 1, 100, 50, true, 0, 100e-6},
        {"100 +- 50 wirefilter, 10 phones", 10, 100, 50, true, 0, 100e-6},
        {"100 +- 50 wirefilter, 26 phones", 26, 100, 50, true, 0, 100e-6},
        {"100 +- 50 wirefilter, 26 phones, 2% loss", 26, 100, 50, true, 0.02, 100e-6},
        {"20 +- 10 wirefilter, 1 phone, game acks", 1, 20, 10, true, 0, 100e-6, true},
        {"20 +- 10 wirefilter, 26 phones, game acks", 26, 20, 10, true, 0, 100e-6, true},
        {"20 +- 10 reordering, 26 phones, game acks", 26, 20, 10, false, 0, 100e-6, true},
        {"100 +- 50 wirefilter, 1 phone, game acks", 1, 100, 50, true, 0, 100e-6, true},
        {"100 +- 50 wirefilter, 26 phones, game acks", 26, 100, 50, true, 0, 100e-6, true},
        {"100 +- 50 reordering, 26 phones, game acks", 26, 100, 50, false, 0, 100e-6, true},
    };
    std::printf("%-44s %8s %8s %8s %8s %6s\n", "link", "mean", "p1", "p99", "|p99|", "n");
    for (const LinkModel &model : models) {
        Figures all;
        for (unsigned seed = 1; seed <= 10; ++seed) {
            LinkSimulation simulation(model, seed);
            const Figures f = simulation.run(60e6, 90e6);
            all.errors.insert(all.errors.end(), f.errors.begin(), f.errors.end());
        }
        std::printf("%-44s %8.3f %8.3f %8.3f %8.3f %6zu\n", model.name, all.mean(), all.percentile(1),
                    all.percentile(99), all.absolutePercentile(99), all.errors.size());
    }
    return 0;
}

// Another estimate, for comparison: each direction's lower envelope (the
// line under all its points that lies highest at their mean time: the edge
// of their lower convex hull there), the offset half the two envelopes'
// difference. Exact for a way with a sharp floor alike in both directions.
double envelopeOf(std::vector<std::pair<double, double>> points, double at)
{
    std::sort(points.begin(), points.end());
    std::vector<std::pair<double, double>> hull;
    for (const auto &p : points) {
        while (hull.size() >= 2) {
            const auto &a = hull[hull.size() - 2], &b = hull.back();
            if ((b.first - a.first) * (p.second - a.second) - (b.second - a.second) * (p.first - a.first) <= 0)
                hull.pop_back();
            else
                break;
        }
        hull.push_back(p);
    }
    double mean = 0;
    for (const auto &p : points)
        mean += p.first / static_cast<double>(points.size());
    if (hull.size() == 1 || points.back().first - points.front().first < 10e6)
        return std::min_element(points.begin(), points.end(), [](auto &a, auto &b) { return a.second < b.second; })
            ->second;
    std::size_t i = 1;
    while (i + 1 < hull.size() && hull[i].first < mean)
        ++i;
    const auto &a = hull[i - 1], &b = hull[i];
    return a.second + (b.second - a.second) / (b.first - a.first) * (at - a.first);
}

double envelopeToGame(const std::vector<ClockExchange> &exchanges, double phoneMs)
{
    std::vector<std::pair<double, double>> up, down;
    for (const ClockExchange &e : exchanges) {
        up.emplace_back(e.sentMs * 1000, static_cast<double>(e.gameMicros) - e.sentMs * 1000);
        down.emplace_back(e.receivedMs * 1000, e.receivedMs * 1000 - static_cast<double>(e.gameMicros));
    }
    const double at = phoneMs * 1000;
    return at + (envelopeOf(up, at) - envelopeOf(down, at)) / 2;
}

// Phone clocks standing still that long, or stepping forward (negative), in ms.
constexpr double kSteps[] = {1000, 5000, 20000, -400, -3000};

int replay(int argc, char *argv[])
{
    for (int a = 2; a < argc; ++a) {
        std::ifstream file(argv[a]);
        const nlohmann::json dump = nlohmann::json::parse(file);
        Figures figures, recorded, envelope;
        std::uint64_t restarts = 0;
        int phones = 0;
        std::array<int, std::size(kSteps)> steppedRight{};
        for (const auto &[letter, phone] : dump.items()) {
            std::vector<ClockExchange> exchanges;
            for (const auto &e : phone["exchanges"])
                exchanges.push_back({e[0].get<double>(), e[1].get<std::int64_t>(), e[2].get<double>()});
            // A page's whole history, for restarts no clock made.
            ClockEstimator whole;
            for (const ClockExchange &e : exchanges)
                whole.add(e);
            restarts += whole.epoch();
            // The same history with the phone's clock standing still (or
            // stepping forward, for a negative time) halfway through it.
            for (std::size_t k = 0; k < std::size(kSteps); ++k) {
                const double middle = (exchanges.front().sentMs + exchanges.back().sentMs) / 2;
                ClockEstimator stepped;
                std::optional<bool> atOnce;
                for (const ClockExchange &e : exchanges) {
                    if (e.sentMs >= middle && e.sentMs < middle + std::max(kSteps[k], 0.0))
                        continue; // asleep
                    ClockExchange shifted = e;
                    if (e.sentMs >= middle) {
                        shifted.sentMs -= kSteps[k];
                        shifted.receivedMs -= kSteps[k];
                    }
                    const auto before = stepped.epoch();
                    stepped.add(shifted);
                    if (e.sentMs >= middle && !atOnce)
                        atOnce = stepped.epoch() == before + 1;
                }
                steppedRight[k] += stepped.epoch() == 1 && atOnce.value_or(false);
            }
            ++phones;
            for (const auto &touch : phone["touches"]) {
                const double phoneMs = touch[0].get<double>();
                const auto truth = touch[1].get<double>();
                ClockEstimator estimator;
                std::vector<ClockExchange> kept;
                for (const ClockExchange &e : exchanges) {
                    if (e.receivedMs < phoneMs) {
                        estimator.add(e);
                        kept.push_back(e);
                    }
                }
                if (!estimator.ready())
                    continue;
                if (kept.size() > ClockEstimator::kMaxExchanges)
                    kept.erase(kept.begin(), kept.end() - ClockEstimator::kMaxExchanges);
                envelope.add((envelopeToGame(kept, phoneMs) - truth) / 1000);
                figures.add((static_cast<double>(estimator.toGame(phoneMs)) - truth) / 1000);
                recorded.add((touch[2].get<double>() - truth) / 1000);
            }
        }
        std::printf("%s: replayed mean %.3f p1 %.3f p99 %.3f |p99| %.3f; as recorded mean %.3f |p99| %.3f; lower "
                    "envelopes mean %.3f |p99| %.3f (%zu touches); restarts %llu\n",
                    argv[a], figures.mean(), figures.percentile(1), figures.percentile(99),
                    figures.absolutePercentile(99), recorded.mean(), recorded.absolutePercentile(99), envelope.mean(),
                    envelope.absolutePercentile(99), figures.errors.size(), static_cast<unsigned long long>(restarts));
        std::printf("  phones restarted once, at their first exchange after the clock stood still 1, 5, 20 s or "
                    "stepped forward 0.4, 3 s:");
        for (int right : steppedRight)
            std::printf(" %d", right);
        std::printf(" of %d\n", phones);
    }
    return 0;
}

} // namespace

// What an exchange costs the game: adding one to a full history (which
// tells whether it fits, refitting every few seconds), and a press's mapping.
int cost()
{
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> jitter(-50, 50);
    ClockEstimator estimator;
    double at = 0;
    auto exchange = [&] {
        at += 520;
        const double up = 100 + jitter(random), down = 100 + jitter(random);
        return ClockExchange{at, std::llround((at + up) * 1000), at + up + down};
    };
    for (int i = 0; i < 1000; ++i)
        estimator.add(exchange());
    constexpr int kRounds = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        estimator.add(exchange());
    const auto added = std::chrono::steady_clock::now();
    std::int64_t sum = 0;
    for (int i = 0; i < kRounds / 10; ++i) {
        estimator.add(exchange());
        sum += estimator.toGame(at);
    }
    const auto pressed = std::chrono::steady_clock::now();
    const auto micros = [](auto d) { return std::chrono::duration<double, std::micro>(d).count(); };
    std::printf("add: %.2f us an exchange; add and map a press: %.2f us (%lld)\n", micros(added - start) / kRounds,
                micros(pressed - added) / (kRounds / 10), static_cast<long long>(sum % 10));
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc >= 2 && std::string(argv[1]) == "cost")
        return cost();
    if (argc >= 2 && std::string(argv[1]) == "replay")
        return replay(argc, argv);
    return simulate();
}
