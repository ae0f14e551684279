#include "phone_room.h"

#include "fake_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

class FakeTransport final : public PhoneTransport
{
public:
    void send(ConnectionId connection, std::string text) override { sent[connection].push_back(json::parse(text)); }
    void close(ConnectionId connection) override { closed.push_back(connection); }

    std::map<ConnectionId, std::vector<json>> sent;
    std::vector<ConnectionId> closed;
};

class RecordingEvents final : public PhoneRoomEvents
{
public:
    void pressed(const PhonePress &press) override { presses.push_back(press); }
    void seatsChanged(const std::vector<PhoneSeat> &now) override { seats = now; }

    std::vector<PhonePress> presses;
    std::vector<PhoneSeat> seats;
};

// A room with a phone or two, their clocks a known offset from the game's.
class PhoneRoomTest : public ::testing::Test
{
protected:
    static constexpr double kOriginMs = 1'700'000'000'000.5;

    PhoneRoomTest() { clock.micros = 50'000'000; }

    const json &last(ConnectionId c) { return transport.sent[c].back(); }
    void say(ConnectionId c, const json &message) { room.received(c, message.dump()); }

    // Connects, says hello and picks a letter; the phone's clock reads the
    // game's minus 3 s, over a 2 ms round trip.
    std::string join(ConnectionId c, const char *letter)
    {
        room.connected(c);
        say(c, {{"type", "hello"}, {"clock", kOriginMs}});
        const std::string session = transport.sent[c].front().at("session");
        say(c, {{"type", "pick"}, {"letter", letter}});
        exchange(c);
        return session;
    }
    void exchange(ConnectionId c)
    {
        const double t0 = phoneNowMs() - 1;
        say(c, {{"type", "clock"}, {"t0", t0}});
        const json answer = last(c);
        say(c, {{"type", "clocked"}, {"t0", t0}, {"g", answer.at("g")}, {"t3", t0 + 2}});
    }
    double phoneNowMs() const { return static_cast<double>(clock.micros) / 1000.0 - 3000.0; }
    json press(const char *letter, std::uint64_t seq, double phoneMs, std::uint64_t round = 1)
    {
        return {{"type", "press"}, {"letter", letter}, {"seq", seq}, {"round", round}, {"t", phoneMs}};
    }
    std::vector<std::string> types(ConnectionId c)
    {
        std::vector<std::string> names;
        for (const json &m : transport.sent[c])
            names.push_back(m.at("type"));
        return names;
    }

    FakeClock clock;
    FakeTransport transport;
    RecordingEvents events;
    int sessions = 0;
    PhoneRoom room{transport, events, clock, [this] { return std::string(31, 's') + char('a' + sessions++); }};
};

TEST_F(PhoneRoomTest, APhonePicksAFreeLetterAndTheOthersSeeItTaken)
{
    room.connected(1);
    room.connected(2);
    say(1, {{"type", "hello"}, {"clock", kOriginMs}});
    say(2, {{"type", "hello"}, {"clock", kOriginMs}});
    EXPECT_EQ(types(1), (std::vector<std::string>{"welcome", "letters"}));
    say(1, {{"type", "pick"}, {"letter", "C"}});
    EXPECT_EQ(last(2), (json{{"type", "letters"}, {"taken", {"C"}}}));
    EXPECT_EQ(events.seats, (std::vector<PhoneSeat>{{3, true}}));

    say(2, {{"type", "pick"}, {"letter", "C"}});
    EXPECT_EQ(transport.sent[2].at(transport.sent[2].size() - 2).at("error"), "letter taken");
    say(2, {{"type", "pick"}, {"letter", "D"}});
    EXPECT_EQ(events.seats, (std::vector<PhoneSeat>{{3, true}, {4, true}}));
    EXPECT_EQ(last(2).at("type"), "panel");
}

TEST_F(PhoneRoomTest, APressIsMappedActedOnOnceAndAcknowledgedEveryTime)
{
    clock.micros = 50'000'000;
    join(1, "B");
    room.showRound(1);
    const double touch = phoneNowMs() - 20;
    say(1, press("B", 1, touch));
    say(1, press("B", 1, touch)); // resent: the ack was lost
    ASSERT_EQ(events.presses.size(), 1u);
    EXPECT_EQ(events.presses[0].player, 2);
    EXPECT_EQ(events.presses[0].round, 1u);
    EXPECT_NEAR(static_cast<double>(events.presses[0].gameMicros), 50'000'000 - 20'000, 1000);
    EXPECT_NEAR(events.presses[0].boundMicros, 1000 + 2 + 100, 0.01)
        << "half the round trip, the drift over 20 ms and the page clock's resolution";
    EXPECT_EQ(last(1), (json{{"type", "ack"}, {"seq", 1}}));
    EXPECT_EQ(transport.sent[1].at(transport.sent[1].size() - 2), (json{{"type", "ack"}, {"seq", 1}}));
}

TEST_F(PhoneRoomTest, ThePhoneKeepsItsLetterAndItsPressesAcrossAReconnect)
{
    clock.micros = 50'000'000;
    const std::string session = join(1, "B");
    room.showRound(1);
    say(1, press("B", 1, phoneNowMs()));
    room.disconnected(1);
    EXPECT_EQ(events.seats, (std::vector<PhoneSeat>{{2, false}}));

    clock.micros += 100'000'000;
    room.tick();
    room.connected(2);
    say(2, {{"type", "hello"}, {"session", session}, {"clock", kOriginMs}});
    EXPECT_EQ(transport.sent[2].front().at("letter"), "B");
    EXPECT_EQ(transport.sent[2].front().at("acked"), 1);
    EXPECT_EQ(events.seats, (std::vector<PhoneSeat>{{2, true}}));
    // The exchanges made on the old connection still map the press.
    say(2, press("B", 2, phoneNowMs()));
    ASSERT_EQ(events.presses.size(), 2u);
    EXPECT_NEAR(static_cast<double>(events.presses[1].gameMicros), 150'000'000, 1000);
}

TEST_F(PhoneRoomTest, ALetterAwayForTwoMinutesIsFreedAndAReloadedClockForgotten)
{
    clock.micros = 50'000'000;
    const std::string session = join(1, "B");
    room.disconnected(1);
    clock.micros += PhoneRoom::kSeatHoldMicros - 1;
    room.tick();
    EXPECT_EQ(events.seats.size(), 1u);
    clock.micros += 1;
    room.tick();
    EXPECT_TRUE(events.seats.empty()) << "the key is the keyboard's again";

    room.connected(2);
    say(2, {{"type", "hello"}, {"session", session}, {"clock", kOriginMs}});
    EXPECT_EQ(transport.sent[2].front().at("letter"), nullptr) << "a new phone now";
}

TEST_F(PhoneRoomTest, ANewConnectionOfTheSamePhoneClosesTheOldOne)
{
    const std::string session = join(1, "B");
    room.connected(2);
    say(2, {{"type", "hello"}, {"session", session}, {"clock", kOriginMs + 1}});
    EXPECT_EQ(transport.closed, std::vector<ConnectionId>{1});
    // A reloaded page has another clock: its presses wait for a fresh exchange.
    room.showRound(1);
    say(2, press("B", 1, phoneNowMs()));
    EXPECT_EQ(last(2).at("error"), "clock unknown");
    EXPECT_TRUE(events.presses.empty());
}

TEST_F(PhoneRoomTest, JoiningClosedKeepsJoinedPhones)
{
    const std::string session = join(1, "B");
    room.disconnected(1);
    room.setJoiningOpen(false);
    room.connected(2);
    say(2, {{"type", "hello"}, {"clock", kOriginMs}});
    EXPECT_EQ(last(2).at("error"), "joining closed");
    room.connected(3);
    say(3, {{"type", "hello"}, {"session", session}, {"clock", kOriginMs}});
    EXPECT_EQ(transport.sent[3].front().at("letter"), "B");
}

TEST_F(PhoneRoomTest, ANewRoundReachesEveryPhoneEvenWhereItsPanelIsUnchanged)
{
    join(1, "B");
    PhonePanel ready;
    ready.state = PanelState::Ready;
    room.showPanel(2, ready);
    room.showRound(4);
    EXPECT_EQ(
        last(1),
        (json{{"type", "panel"}, {"letter", "B"}, {"round", 4}, {"upper", "準備完了"}, {"lower", ""}, {"place", 0}}));
}

TEST_F(PhoneRoomTest, PanelsGoToTheirPhoneOnly)
{
    join(1, "B");
    join(2, "C");
    room.showRound(3);
    const auto heardByC = transport.sent[2].size();
    PhonePanel stopped;
    stopped.state = PanelState::Stopped;
    stopped.elapsed = "30.016";
    stopped.diff = "0.016";
    stopped.place = 1;
    room.showPanel(2, stopped);
    EXPECT_EQ(
        last(1),
        (json{
            {"type", "panel"}, {"letter", "B"}, {"round", 3}, {"upper", "30.016"}, {"lower", "0.016"}, {"place", 1}}));
    EXPECT_EQ(transport.sent[2].size(), heardByC) << "C's phone hears nothing of B's panel";
}

// Each bad message is answered with an error and changes nothing.
struct BadCase
{
    const char *name;
    std::string text;
    const char *error;
};

class BadMessageTest : public PhoneRoomTest, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(BadMessageTest, IsRefusedAndChangesNothing)
{
    clock.micros = 50'000'000;
    join(1, "B");
    join(2, "C");
    room.showRound(1);
    say(1, press("B", 1, phoneNowMs()));
    const auto seats = events.seats;

    room.received(1, GetParam().text);
    EXPECT_EQ(last(1), (json{{"type", "error"}, {"error", GetParam().error}}));
    EXPECT_EQ(events.presses.size(), 1u);
    EXPECT_EQ(events.seats, seats);
    // Still in order after it: the next press acts.
    say(1, press("B", 2, phoneNowMs()));
    EXPECT_EQ(events.presses.size(), 2u);
}

const BadCase kBadCases[] = {
    {"TooLarge", R"({"type":"clock","t0":1,"pad":")" + std::string(600, 'x') + R"("})", "too large"},
    {"NotJson", "{\"type\":", "not JSON"},
    {"NotAnObject", "[1,2]", "not an object"},
    {"NoType", R"({"letter":"B"})", "no type"},
    {"UnknownType", R"({"type":"cheat"})", "unknown type"},
    {"OthersLetter", R"({"type":"press","letter":"C","seq":2,"round":1,"t":1})", "not your letter"},
    {"NoLetter", R"({"type":"press","letter":"b","seq":2,"round":1,"t":1})", "bad letter"},
    {"SkipsASequenceNumber", R"({"type":"press","letter":"B","seq":3,"round":1,"t":47000})", "out of order"},
    {"RoundNotYetBegun", R"({"type":"press","letter":"B","seq":2,"round":2,"t":47000})", "out of order"},
    {"NegativeTime", R"({"type":"press","letter":"B","seq":2,"round":1,"t":-5})", "bad press"},
    {"FromTheFuture", R"({"type":"press","letter":"B","seq":2,"round":1,"t":4.7e7})", "press from the future"},
    {"SequenceZero", R"({"type":"press","letter":"B","seq":0,"round":1,"t":1})", "bad press"},
    {"SecondHello", R"({"type":"hello","clock":5})", "out of order"},
    {"SecondPick", R"({"type":"pick","letter":"D"})", "out of order"},
    {"UnaskedClockReport", R"({"type":"clocked","t0":1,"g":2,"t3":3})", "out of order"},
    {"BadSession", R"({"type":"hello","session":"short","clock":5})", "bad session"},
    {"HelloWithoutAClock", R"({"type":"hello","clock":"now"})", "bad clock"},
    {"PickOfNoLetter", R"({"type":"pick","letter":"AB"})", "bad letter"},
    {"ClockWithoutATime", R"({"type":"clock","t0":"soon"})", "bad time"},
    {"ClockReportWithoutTheGamesTime", R"({"type":"clocked","t0":1,"g":2.5,"t3":3})", "bad time"},
    {"PressWithoutATime", R"({"type":"press","letter":"B","seq":2,"round":1})", "bad press"},
};

INSTANTIATE_TEST_SUITE_P(Messages, BadMessageTest, ::testing::ValuesIn(kBadCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PhoneRoomTest, NothingButHelloBeforeHello)
{
    room.connected(1);
    say(1, press("A", 1, 5));
    say(1, {{"type", "pick"}, {"letter", "A"}});
    EXPECT_EQ(types(1), (std::vector<std::string>{"error", "error"}));
    EXPECT_TRUE(events.seats.empty());
}

TEST_F(PhoneRoomTest, AClockReportCountsOnceAndOnlyForTheLastAnswer)
{
    room.connected(1);
    say(1, {{"type", "hello"}, {"clock", kOriginMs}});
    say(1, {{"type", "clock"}, {"t0", 10.0}});
    const json answer = last(1);
    say(1, {{"type", "clocked"}, {"t0", 10.0}, {"g", answer.at("g").get<std::int64_t>() + 1}, {"t3", 12.0}});
    EXPECT_EQ(last(1).at("error"), "out of order") << "the game never answered that";
    say(1, {{"type", "clocked"}, {"t0", 10.0}, {"g", answer.at("g")}, {"t3", 9.0}});
    EXPECT_EQ(last(1).at("error"), "out of order") << "back before it was sent";
    const auto before = transport.sent[1].size();
    say(1, {{"type", "clocked"}, {"t0", 10.0}, {"g", answer.at("g")}, {"t3", 12.0}});
    EXPECT_EQ(transport.sent[1].size(), before);
    say(1, {{"type", "clocked"}, {"t0", 10.0}, {"g", answer.at("g")}, {"t3", 12.0}});
    EXPECT_EQ(last(1).at("error"), "out of order") << "counted once";
}

TEST_F(PhoneRoomTest, ALeavingPhoneGivesItsLetterBack)
{
    join(1, "B");
    say(1, {{"type", "leave"}});
    EXPECT_TRUE(events.seats.empty());
    EXPECT_EQ(last(1), (json{{"type", "letters"}, {"taken", json::array()}}));
}

} // namespace
