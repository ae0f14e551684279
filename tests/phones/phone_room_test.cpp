#include "phone_presses.h"
#include "phone_room.h"
#include "roster.h"

#include "fake_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// Texts are kept parsed, so tests compare JSON values whatever the order of their keys, and a text
// that is not JSON throws here. Closing is only recorded: no disconnected() follows unless a test
// calls it.
class FakeTransport final : public PhoneTransport
{
public:
    void send(ConnectionId connection, std::string text) override { sent[connection].push_back(json::parse(text)); }
    void close(ConnectionId connection) override { closed.push_back(connection); }

    // Looking up a connection that was sent nothing makes an empty list, so tests may ask about
    // any id.
    std::map<ConnectionId, std::vector<json>> sent;
    std::vector<ConnectionId> closed;
};

// Presses pile up in the order they were passed on, while seats holds just the latest list the
// room reported.
class RecordingEvents final : public PhoneRoomEvents
{
public:
    void pressed(const PhonePress &press) override { presses.push_back(press); }
    void seatsChanged(const std::vector<PhoneSeat> &now) override { seats = now; }

    std::vector<PhonePress> presses;
    std::vector<PhoneSeat> seats;
};

using Held = std::vector<std::pair<int, bool>>; // player, connected

// A room with a phone or two, their clocks a known offset from the game's.
class PhoneRoomTest : public ::testing::Test
{
protected:
    // What a page names as its clock in its hello. A hello with the same value continues the same
    // page's estimate; another value stands for a reloaded page or a second tab.
    static constexpr double kOriginMs = 1'700'000'000'000.5;

    // 50 s on the game's clock lets a phone 3 s behind read 47'000 ms, well above zero, as a
    // negative press time is refused.
    PhoneRoomTest() { clock.micros = 50'000'000; }

    // Something must have been sent to c already, as back() of an empty list is undefined.
    const json &last(ConnectionId c) { return transport.sent[c].back(); }
    // The last message of that type the phone was sent, or null.
    json lastOf(ConnectionId c, const std::string &type)
    {
        const auto &all = transport.sent[c];
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->at("type") == type)
                return *it;
        }
        // Becomes a JSON null, which callers test with is_null().
        return nullptr;
    }
    // Searches all that c was sent, so an error stays the last one until another follows, whatever
    // else came in between. Empty when there was none.
    std::string lastError(ConnectionId c)
    {
        const json error = lastOf(c, "error");
        return error.is_null() ? std::string() : error.at("error").get<std::string>();
    }
    void say(ConnectionId c, const json &message) { room.received(c, message.dump()); }

    // Each connection from an address of its own unless told otherwise.
    static std::string guestOf(ConnectionId c)
    {
        return "10.0." + std::to_string(c / 256) + "." + std::to_string(c % 256);
    }
    std::string hello(ConnectionId c, const json &session = nullptr, double origin = kOriginMs)
    {
        return helloFrom(guestOf(c), c, session, origin);
    }
    std::string helloFrom(const std::string &guest, ConnectionId c, const json &session = nullptr,
                          double origin = kOriginMs)
    {
        room.connected(c, guest);
        say(c, {{"type", "hello"}, {"session", session}, {"clock", origin}});
        const json welcome = lastOf(c, "welcome");
        return welcome.is_null() ? std::string() : welcome.at("session").get<std::string>();
    }
    // Connects, says hello and picks a letter; the phone's clock reads the
    // game's minus 3 s, over a 2 ms round trip.
    std::string join(ConnectionId c, const char *letter)
    {
        const std::string session = hello(c);
        say(c, {{"type", "pick"}, {"letter", letter}});
        exchange(c);
        return session;
    }
    void exchange(ConnectionId c, double tripMs = 2)
    {
        const double t0 = phoneNowMs() - tripMs / 2;
        say(c, {{"type", "clock"}, {"t0", t0}});
        const json answer = last(c);
        say(c, {{"type", "clocked"}, {"t0", t0}, {"g", answer.at("g")}, {"t3", t0 + tripMs}});
    }
    // Time passes while the phone exchanges as the page does, four times a second.
    void playFor(ConnectionId c, std::int64_t ms)
    {
        for (std::int64_t step = 0; step < ms / 250; ++step) {
            clock.advanceMs(250);
            exchange(c);
        }
        clock.advanceMs(ms % 250);
    }
    double phoneNowMs() const { return static_cast<double>(clock.micros) / 1000.0 - phoneBehindMs; }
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
    Held held() const
    {
        Held now;
        for (const PhoneSeat &seat : events.seats)
            now.emplace_back(seat.player, seat.connected);
        return now;
    }
    static json letters(std::vector<std::string> taken, bool full = false, bool open = true)
    {
        return {{"type", "letters"}, {"taken", taken}, {"full", full}, {"open", open}};
    }
    // A key on the keyboard that started or stopped its letter's clock.
    void keyboardPlays(int player)
    {
        ASSERT_EQ(roster.keyboardPress(player, [] { return PressOutcome::Started; }), PressOutcome::Started);
    }

    double phoneBehindMs = 3000; // how far the phone's clock reads behind the game's
    FakeClock clock;
    FakeTransport transport;
    RecordingEvents events;
    std::vector<std::string> logged;
    int sessions = 0;
    Roster roster;
    PhoneRoom room{transport,
                   events,
                   roster,
                   clock,
                   [this] { return std::string(31, 's') + char('a' + sessions++); },
                   [this](std::string_view line) { logged.emplace_back(line); }};
};

TEST_F(PhoneRoomTest, APhonePicksAFreeLetterAndTheOthersSeeItTaken)
{
    hello(1);
    hello(2);
    // The second phone's hello sends the first one nothing, since it has taken no letter yet.
    EXPECT_EQ(types(1), (std::vector<std::string>{"welcome", "letters"}));
    say(1, {{"type", "pick"}, {"letter", "C"}});
    EXPECT_EQ(last(2), letters({"C"}));
    // Seats carry the player's number, counted from A as 1, so C is 3.
    EXPECT_EQ(held(), (Held{{3, true}}));

    // The phone that lost the race is told, with the letters as they are now.
    say(2, {{"type", "pick"}, {"letter", "C"}});
    EXPECT_EQ(lastError(2), "letter taken");
    EXPECT_EQ(last(2), letters({"C"}));
    say(2, {{"type", "pick"}, {"letter", "D"}});
    EXPECT_EQ(held(), (Held{{3, true}, {4, true}}));
    EXPECT_EQ(last(2).at("type"), "panel");
}

TEST_F(PhoneRoomTest, APressIsMappedActedOnOnceAndAcknowledgedEveryTime)
{
    join(1, "B");
    room.showRound(1);
    const double touch = phoneNowMs() - 20;
    say(1, press("B", 1, touch));
    say(1, press("B", 1, touch)); // resent: the ack was lost
    ASSERT_EQ(events.presses.size(), 1u);
    const PhonePress &pressed = events.presses[0];
    EXPECT_EQ(pressed.player, 2);
    EXPECT_EQ(pressed.round, 1u);
    EXPECT_EQ(pressed.seq, 1u);
    EXPECT_NEAR(static_cast<double>(pressed.micros), 50'000'000 - 20'000, 1000);
    EXPECT_EQ(pressed.taken, PressTaken::AtTouch);
    EXPECT_EQ(last(1), (json{{"type", "ack"}, {"seq", 1}}));
    EXPECT_EQ(transport.sent[1].at(transport.sent[1].size() - 2), (json{{"type", "ack"}, {"seq", 1}}));

    room.pressDone(2, 1, PressResult::Started);
    EXPECT_EQ(last(1), (json{{"type", "done"}, {"seq", 1}, {"result", "started"}}));
}

// The answer follows the press and not the letter: by then player 2 is connection 3, yet
// connection 1, now holding D, made press 7.
TEST_F(PhoneRoomTest, WhatTheRulesDidGoesToThePressingPhoneOnly)
{
    join(1, "B");
    join(2, "C");
    room.showRound(1);
    say(1, press("B", 7, phoneNowMs()));
    say(1, {{"type", "leave"}});
    say(1, {{"type", "pick"}, {"letter", "D"}});
    join(3, "B"); // B is another phone's before the rules' answer comes
    const auto heardByC = transport.sent[2].size();
    const auto heardByNewB = transport.sent[3].size();
    room.pressDone(2, 7, PressResult::Late);
    EXPECT_EQ(last(1), (json{{"type", "done"}, {"seq", 7}, {"result", "late"}}));
    EXPECT_EQ(transport.sent[2].size(), heardByC);
    EXPECT_EQ(transport.sent[3].size(), heardByNewB);
    // Press 7 has had its answer and press 8 was never made, so neither call sends anything.
    room.pressDone(2, 7, PressResult::Late);
    room.pressDone(2, 8, PressResult::Started);
    EXPECT_EQ(transport.sent[1].back(), (json{{"type", "done"}, {"seq", 7}, {"result", "late"}}))
        << "told once, of presses made";
}

TEST_F(PhoneRoomTest, ThePhoneKeepsItsLetterAndItsPressesAcrossAReconnect)
{
    const std::string session = join(1, "B");
    room.showRound(1);
    say(1, press("B", 1, phoneNowMs()));
    room.disconnected(1);
    EXPECT_EQ(held(), (Held{{2, false}}));

    clock.micros += PhoneRoom::kSeatHoldMicros - 1;
    room.tick();
    hello(2, session);
    EXPECT_EQ(transport.sent[2].front().at("letter"), "B");
    EXPECT_EQ(transport.sent[2].front().at("acked"), 1);
    EXPECT_EQ(held(), (Held{{2, true}}));
    // The exchanges made on the old connection still map the press.
    say(2, press("B", 2, phoneNowMs()));
    ASSERT_EQ(events.presses.size(), 2u);
    EXPECT_NEAR(static_cast<double>(events.presses[1].micros), static_cast<double>(clock.micros), 1000);
}

TEST_F(PhoneRoomTest, ALetterAwayForAMinuteIsFreedAndThePhoneToldWhenItComesBack)
{
    const std::string session = join(1, "B");
    hello(2);
    room.disconnected(1);
    clock.micros += 60'000'000 - 1;
    room.tick();
    EXPECT_EQ(held().size(), 1u);
    clock.micros += 1;
    room.tick();
    EXPECT_TRUE(held().empty()) << "the key is the keyboard's again";
    EXPECT_EQ(last(2), letters({})) << "a choosing phone sees the letter free";

    hello(3, session);
    EXPECT_EQ(transport.sent[3].front(), (json{{"type", "left"}, {"reason", "away"}}));
    EXPECT_EQ(lastOf(3, "welcome").at("letter"), nullptr) << "a new phone now";
}

TEST_F(PhoneRoomTest, AConnectedPhoneNeverLosesItsLetter)
{
    const std::string session = join(1, "B");
    join(2, "C");
    // C was away a while and came back: its time away is over.
    room.disconnected(2);
    clock.micros += 60'000'000;
    hello(3, lastOf(2, "welcome").at("session"));
    // Five minutes with neither message nor exchange: a silent phone keeps its letter as long as
    // its connection stands, and C's earlier minute away must not be added up.
    for (int minute = 0; minute < 5; ++minute) {
        clock.micros += 60'000'000;
        room.tick();
    }
    EXPECT_EQ(held(), (Held{{2, true}, {3, true}}));
}

TEST_F(PhoneRoomTest, ANewConnectionOfTheSamePhoneTakesItsSessionAndTheOldOneIsDone)
{
    const std::string session = join(1, "B");
    room.showRound(1);
    // No disconnected(1) came first, as when a phone changes networks and its old connection
    // lingers. The newest hello wins.
    hello(2, session);
    EXPECT_EQ(lastError(1), "in use");
    EXPECT_EQ(transport.closed, std::vector<ConnectionId>{1});

    // The old connection no longer speaks for the phone, and its drop, seen late, marks nothing away.
    say(1, press("B", 1, phoneNowMs()));
    say(1, {{"type", "leave"}});
    EXPECT_TRUE(events.presses.empty());
    room.disconnected(1);
    EXPECT_EQ(held(), (Held{{2, true}}));
    EXPECT_FALSE(logged.empty());

    // The same page's clock: its estimate holds on.
    say(2, press("B", 1, phoneNowMs()));
    EXPECT_EQ(events.presses.size(), 1u);
}

TEST_F(PhoneRoomTest, AMessageOnAConnectionTheRoomNoLongerKnowsIsIgnored)
{
    join(1, "B");
    room.showRound(1);
    room.disconnected(1);
    const auto heard = transport.sent[1].size();
    say(1, press("B", 1, phoneNowMs()));
    // Not even a hello is answered once the connection is gone, nor on connection 9, which was
    // never announced. The seat stays marked away, waiting for a new connection.
    say(1, {{"type", "hello"}, {"clock", kOriginMs}});
    say(9, {{"type", "hello"}, {"clock", kOriginMs}});
    EXPECT_EQ(transport.sent[1].size(), heard);
    EXPECT_TRUE(transport.sent[9].empty());
    EXPECT_TRUE(events.presses.empty());
    EXPECT_EQ(held(), (Held{{2, false}}));
}

// Two tabs of one phone, with their own page clocks, take the session in
// turn: each keeps its own estimate, and a stop is never timed from the other
// tab's start.
TEST_F(PhoneRoomTest, TwoTabsTakingTheSessionInTurnKeepTheirEstimates)
{
    const std::string session = join(1, "B");
    room.showRound(1);
    say(1, press("B", 1, phoneNowMs()));
    hello(2, session, kOriginMs + 5000);
    say(2, press("B", 2, phoneNowMs()));
    EXPECT_EQ(lastError(2), "clock unknown");
    exchange(2);
    say(2, press("B", 2, phoneNowMs()));
    hello(3, session, kOriginMs);
    say(3, press("B", 3, phoneNowMs()));
    EXPECT_EQ(lastError(3), "") << "the first tab's estimate was kept";
    ASSERT_EQ(events.presses.size(), 3u);
    for (const PhonePress &pressed : events.presses)
        EXPECT_NEAR(static_cast<double>(pressed.micros), static_cast<double>(clock.micros), 1000);
    EXPECT_EQ(transport.closed, (std::vector<ConnectionId>{1, 2}));
}

TEST_F(PhoneRoomTest, JoiningClosedKeepsJoinedPhonesAndRefusesNewLetters)
{
    const std::string session = join(1, "B");
    hello(4);
    room.disconnected(1);
    room.setJoiningOpen(false);
    EXPECT_EQ(last(4), letters({"B"}, false, false)) << "a phone choosing is told at once";
    hello(2);
    EXPECT_EQ(lastError(2), "joining closed");
    EXPECT_EQ(types(2), std::vector<std::string>{"error"}) << "no welcome";
    EXPECT_EQ(transport.closed, std::vector<ConnectionId>{2}) << "not a phone of the room: its slot goes";
    say(2, {{"type", "pick"}, {"letter", "D"}});
    EXPECT_EQ(transport.sent[2].size(), 1u) << "the room no longer hears it";
    hello(3, session);
    EXPECT_EQ(transport.sent[3].front().at("letter"), "B");
    say(4, {{"type", "pick"}, {"letter", "D"}});
    EXPECT_EQ(lastError(4), "joining closed") << "a phone that was choosing picks nothing now";
    EXPECT_EQ(held(), (Held{{2, true}}));
    say(3, {{"type", "leave"}});
    EXPECT_EQ(last(3), letters({}, false, false)) << "a phone that gives its letter back is told it cannot pick";
    say(3, {{"type", "pick"}, {"letter", "B"}});
    EXPECT_EQ(lastError(3), "joining closed");

    room.setJoiningOpen(true);
    EXPECT_EQ(last(4), letters({})) << "and is told when joining opens again";
    EXPECT_EQ(last(3), letters({}));
    say(4, {{"type", "pick"}, {"letter", "D"}});
    EXPECT_EQ(held(), (Held{{4, true}}));
}

// What one guest with the room's code can hold: letters of its own, never the
// room's, however many connections it opens; the honest phones play on.
class OneGuestTest : public PhoneRoomTest
{
protected:
    static constexpr const char *kPrankster = "10.9.9.9";
    static constexpr ConnectionId kFirst = 1000;
    // The prankster's connections, each with a hello and a pick of its own letter, A to Z.
    int grabEveryLetter()
    {
        int held = 0;
        for (int n = 1; n <= kPlayerCount; ++n) {
            const ConnectionId c = kFirst + static_cast<ConnectionId>(n);
            helloFrom(kPrankster, c);
            say(c, {{"type", "pick"}, {"letter", std::string(1, letterOf(n))}});
            held += lastOf(c, "joined").is_null() ? 0 : 1;
        }
        return held;
    }
    // An honest phone joins from an address of its own and plays a round on the letter.
    void honestPhonePlays(ConnectionId c, const char *letter)
    {
        join(c, letter);
        ASSERT_FALSE(lastOf(c, "joined").is_null()) << letter;
        const auto before = events.presses.size();
        say(c, press(letter, 1, phoneNowMs(), m_round));
        ASSERT_EQ(events.presses.size(), before + 1);
        EXPECT_EQ(events.presses.back().player, letter[0] - 'A' + 1);
    }
    std::uint64_t m_round = 1;
};

TEST_F(OneGuestTest, HoldsTwoLettersHoweverManyConnectionsItOpens)
{
    room.showRound(1);
    EXPECT_EQ(grabEveryLetter(), 2);
    EXPECT_EQ(lastError(kFirst + 3), "too many letters");
    EXPECT_EQ(lastError(kFirst + kPlayerCount), "too many letters") << "Z at the edge too";
    EXPECT_EQ(held(), (Held{{1, true}, {2, true}}));
    for (int n = 3; n <= kPlayerCount; ++n)
        EXPECT_EQ(roster.source(n), LetterSource::Nobody) << "the keyboard's keys play " << letterOf(n);
    honestPhonePlays(1, "C");

    // Two more addresses of the same guest hold two each; the room is never shut out.
    int more = 0;
    for (int n = 4; n <= 9; ++n) {
        const ConnectionId c = 2000 + static_cast<ConnectionId>(n);
        helloFrom(n < 7 ? "10.9.9.10" : "10.9.9.11", c);
        say(c, {{"type", "pick"}, {"letter", std::string(1, letterOf(n))}});
        more += lastOf(c, "joined").is_null() ? 0 : 1;
    }
    EXPECT_EQ(more, 4);

    // Its phones come back from another address: their letters still count where they were picked.
    const std::string first = lastOf(kFirst + 1, "welcome").at("session");
    room.disconnected(kFirst + 1);
    helloFrom("10.9.9.12", 4000, first);
    helloFrom(kPrankster, 4001);
    say(4001, {{"type", "pick"}, {"letter", "X"}});
    EXPECT_EQ(lastError(4001), "too many letters");
}

TEST_F(OneGuestTest, AFreedLetterIsNotTakenBackByItsGuest)
{
    room.showRound(1);
    grabEveryLetter();
    const std::string held = lastOf(kFirst + 1, "welcome").at("session");
    room.freeLetter(1);
    EXPECT_EQ(lastOf(kFirst + 1, "left"), (json{{"type", "left"}, {"reason", "freed"}}));
    EXPECT_EQ(last(kFirst + 1), letters({"B"}, false, false)) << "told it may pick no more";
    EXPECT_EQ(last(kFirst + 5), letters({"B"}, false, false)) << "nor may its other connections";

    // Not the same connection, another of the guest's, a reconnect of the session, nor a new one.
    say(kFirst + 1, {{"type", "pick"}, {"letter", "A"}});
    EXPECT_EQ(lastError(kFirst + 1), "joining closed");
    say(kFirst + 5, {{"type", "pick"}, {"letter", "A"}});
    EXPECT_EQ(lastError(kFirst + 5), "joining closed");
    room.disconnected(kFirst + 1);
    helloFrom("10.9.9.77", 3000, held); // even from another address
    say(3000, {{"type", "pick"}, {"letter", "A"}});
    EXPECT_EQ(lastError(3000), "joining closed");
    helloFrom(kPrankster, 3001);
    say(3001, {{"type", "pick"}, {"letter", "A"}});
    EXPECT_EQ(lastError(3001), "joining closed");
    EXPECT_EQ(roster.source(1), LetterSource::Nobody);

    // Freed while away, and back after the session is forgotten: still sent away.
    room.freeLetter(2);
    room.disconnected(kFirst + 2);
    room.disconnected(3000);
    clock.micros += 60'000'000;
    room.tick();
    helloFrom("10.9.9.78", 3002, held);
    EXPECT_EQ(transport.sent[3002].front(), (json{{"type", "left"}, {"reason", "freed"}}));
    say(3002, {{"type", "pick"}, {"letter", "A"}});
    EXPECT_EQ(lastError(3002), "joining closed");

    honestPhonePlays(1, "A");
}

// 3 addresses x 32 connections picking and leaving 35 times a second: each
// address gets a few picks, then one a second, and an honest phone picks at
// its first try and plays.
TEST_F(OneGuestTest, ChurnedPicksAndLeavesKeepNoHonestPhoneOut)
{
    room.showRound(1);
    const std::vector<std::string> addresses{"10.9.9.1", "10.9.9.2", "10.9.9.3"};
    std::vector<ConnectionId> churners;
    for (std::size_t a = 0; a < addresses.size(); ++a) {
        for (ConnectionId k = 0; k < 32; ++k) {
            const ConnectionId c = kFirst + a * 100 + k;
            helloFrom(addresses[a], c);
            churners.push_back(c);
        }
    }
    hello(2); // a phone choosing meanwhile
    int picked = 0;
    const auto heardBefore = transport.sent[2].size();
    constexpr int kSeconds = 10;
    for (int tick = 0; tick < kSeconds * 35; ++tick) {
        clock.micros += 1'000'000 / 35;
        const ConnectionId c = churners[static_cast<std::size_t>(tick) % churners.size()];
        say(c, {{"type", "pick"}, {"letter", std::string(1, letterOf(1 + tick % kPlayerCount))}});
        if (!lastOf(c, "joined").is_null() && last(c).at("type") != "error") {
            ++picked;
            say(c, {{"type", "leave"}});
        }
        if (tick == kSeconds * 35 / 2)
            honestPhonePlays(1, "Q");
    }
    // At most the first few, then one a second for each address (a leave spends one too).
    EXPECT_LE(picked, 3 * (4 + kSeconds / 2 + 1));
    EXPECT_GE(picked, 3);
    EXPECT_LE(transport.sent[2].size() - heardBefore, static_cast<std::size_t>(2 * picked + 1))
        << "a choosing phone hears of each letter taken or given back, no more";
    EXPECT_EQ(held(), (Held{{17, true}})) << "the honest phone still holds Q";
}

TEST_F(PhoneRoomTest, AHeldLetterIsNeverAnotherPhones)
{
    join(1, "B");
    room.disconnected(1); // away, but coming back
    hello(2);
    say(2, {{"type", "pick"}, {"letter", "B"}});
    EXPECT_EQ(lastError(2), "letter taken");
    EXPECT_EQ(held(), (Held{{2, false}}));
}

TEST_F(PhoneRoomTest, KeyboardLettersAreClosedToPhonesUntilTheNextRound)
{
    room.showRound(1);
    join(1, "B");
    hello(2);
    keyboardPlays(24); // X runs on the keyboard
    keyboardPlays(25); // and Y, before the phones are told
    say(2, {{"type", "pick"}, {"letter", "Y"}});
    EXPECT_EQ(lastError(2), "letter taken");
    EXPECT_EQ(last(2), letters({"B", "X", "Y"}));
    room.lettersChanged();
    EXPECT_EQ(last(2), letters({"B", "X", "Y"}));
    say(2, {{"type", "pick"}, {"letter", "X"}});
    EXPECT_EQ(lastError(2), "letter taken");
    EXPECT_EQ(held(), (Held{{2, true}}));

    roster.roundPrepared(RoundStart::KeysOpen);
    room.lettersChanged();
    room.showRound(2);
    EXPECT_EQ(last(2), letters({"B"}));
    say(2, {{"type", "pick"}, {"letter", "X"}});
    EXPECT_EQ(held(), (Held{{2, true}, {24, true}}));
}

TEST_F(PhoneRoomTest, TheTwentySeventhPhoneIsToldTheRoomIsFull)
{
    keyboardPlays(1); // A on the keyboard
    for (int n = 2; n <= kPlayerCount; ++n) {
        const std::string letter(1, letterOf(n));
        join(static_cast<ConnectionId>(n), letter.c_str());
    }
    hello(100);
    EXPECT_EQ(lastOf(100, "letters").at("full"), true);
    say(100, {{"type", "pick"}, {"letter", "A"}});
    EXPECT_EQ(lastError(100), "full");
    EXPECT_EQ(held().size(), 25u);
}

// However a letter is freed, the phones choosing hear of it.
struct FreedCase
{
    const char *name;
    // Null where the holder's own message gives the letter back, which the test sends itself. The
    // clock is passed in so that a way can let time run.
    void (*free)(PhoneRoom &room, std::int64_t &micros);
    const char *reason; // what the holder's phone is told, if it hears
};

class FreedLetterTest : public PhoneRoomTest, public ::testing::WithParamInterface<FreedCase>
{
};

TEST_P(FreedLetterTest, IsShownFreeToChoosingPhones)
{
    join(1, "B");
    hello(2);
    ASSERT_EQ(last(2), letters({"B"}));
    if (std::string(GetParam().name) == "GivenBack")
        say(1, {{"type", "leave"}});
    else
        GetParam().free(room, clock.micros);
    EXPECT_EQ(last(2), letters({}));
    EXPECT_TRUE(held().empty());
    if (GetParam().reason) {
        EXPECT_EQ(lastOf(1, "left"), (json{{"type", "left"}, {"reason", GetParam().reason}}));
        const bool sentAway = std::string(GetParam().reason) == "freed";
        EXPECT_EQ(last(1), letters({}, false, !sentAway)) << "the phone chooses again, unless the host sent it away";
    }
}

const FreedCase kFreedCases[] = {
    {"GivenBack", nullptr, "given back"},
    {"FreedByTheHost", [](PhoneRoom &room, std::int64_t &) { room.freeLetter(2); }, "freed"},
    {"AwayTooLong",
     [](PhoneRoom &room, std::int64_t &micros) {
         room.disconnected(1);
         micros += PhoneRoom::kSeatHoldMicros;
         room.tick();
     },
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Ways, FreedLetterTest, ::testing::ValuesIn(kFreedCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PhoneRoomTest, APhoneFreedWhileAwayIsToldWhenItComesBack)
{
    const std::string session = join(1, "B");
    room.disconnected(1);
    room.freeLetter(2);
    EXPECT_TRUE(held().empty());
    // The letter was free at once, but its former phone could not be told, so the reason waits for
    // its session to return.
    hello(2, session);
    EXPECT_EQ(transport.sent[2].front(), (json{{"type", "left"}, {"reason", "freed"}}));
}

TEST_F(PhoneRoomTest, APanelGoesToItsPhoneOnlyAndAReturningPhoneGetsIt)
{
    const std::string session = join(1, "B");
    join(2, "C");
    room.showRound(3);
    const auto heardByC = transport.sent[2].size();
    // The final 0 is the start of a running clock; since this panel does not tick, the phone gets
    // a null "since" and not a time.
    room.showPanel(2, {PanelState::Stopped, "30.016", "0.016", 1, true, false, 0});
    const json shown = {{"type", "panel"}, {"letter", "B"}, {"round", 3},   {"state", "stopped"}, {"elapsed", "30.016"},
                        {"diff", "0.016"}, {"place", 1},    {"late", true}, {"ticking", false},   {"since", nullptr}};
    EXPECT_EQ(last(1), shown);
    EXPECT_EQ(transport.sent[2].size(), heardByC) << "C's phone hears nothing of B's panel";

    room.disconnected(1);
    hello(3, session);
    // The room keeps the panel, so a returning phone shows it without another showPanel().
    EXPECT_EQ(lastOf(3, "panel"), shown);
}

TEST(PhoneMessageTest, NoTextTheGameSendsCanThrow)
{
    PhonePanel panel;
    panel.state = PanelState::Stopped;
    // These bytes are not UTF-8, on which the JSON library's dump() throws by default. A message
    // must come out all the same.
    panel.elapsed = "\xff\xfe";
    EXPECT_NO_THROW(EXPECT_NE(encodePanel(2, 1, panel, std::nullopt).find("\"elapsed\""), std::string::npos));
}

TEST_F(PhoneRoomTest, ANewRoundReachesEveryPhoneEvenWhereItsPanelIsUnchanged)
{
    join(1, "B");
    PhonePanel ready;
    ready.state = PanelState::Ready;
    room.showPanel(2, ready);
    // The panel message carries the round too. Comparing panels alone would send nothing here, and
    // the phone would go on naming the old round in presses that are then ignored.
    room.showRound(4);
    EXPECT_EQ(last(1).at("round"), 4);
    EXPECT_EQ(last(1).at("state"), "ready");
}

TEST_F(PhoneRoomTest, ARunningClockIsShownFromItsStartOnThePhonesClock)
{
    join(1, "B");
    playFor(1, 3000);
    const std::int64_t started = clock.micros - 1'234'567;
    room.showPanel(2, {PanelState::Running, "", "", 0, false, true, started});
    EXPECT_EQ(last(1).at("ticking"), true);
    // The clock stands at 53 s after playFor, so the start is at 51'765.433 ms of the game and
    // 48'765.433 ms of the phone, 3000 less.
    EXPECT_NEAR(last(1).at("since").get<double>(), static_cast<double>(started) / 1000.0 - 3000.0, 0.01);
}

TEST_F(PhoneRoomTest, ThePhaseOfTheRoundReachesEveryPhone)
{
    join(1, "B");
    hello(2);
    room.showRound(2);
    room.showPhase({PhaseState::Countdown, 3});
    const json phase = {{"type", "phase"}, {"round", 2}, {"state", "countdown"}, {"left", 3}};
    EXPECT_EQ(last(1), phase);
    EXPECT_EQ(last(2), phase);
    // A phone that arrives in the middle of the phase gets it after its hello, without another
    // showPhase().
    hello(3);
    EXPECT_EQ(lastOf(3, "phase"), phase);
}

TEST_F(PhoneRoomTest, SeatsTellWhenEachPhoneWasLastHeard)
{
    join(1, "B");
    clock.micros = 70'000'000;
    exchange(1);
    clock.micros = 71'000'000;
    // The tick publishes the seats, and 70 s must survive it: being reported is not being heard.
    room.tick();
    ASSERT_EQ(events.seats.size(), 1u);
    EXPECT_EQ(events.seats[0].lastHeardMicros, 70'000'000);
}

// A press made on a phone is acted on or answered for good: no phone stays
// where no press of its can act.
TEST_F(PhoneRoomTest, APhoneThatLostAPressThroughAReloadPlaysOn)
{
    const std::string session = join(1, "B");
    room.showRound(1);
    say(1, press("B", 1, phoneNowMs())); // start
    room.disconnected(1);                // the connection stalls; the stop, seq 2, is lost with the page
    clock.advanceMs(7000);
    // The reloaded page has another clock, so it must exchange again before it presses.
    hello(2, session, kOriginMs + 7000);
    exchange(2);
    // Sequence 2 never arrived, and the gap must not block the phone: any number above the last
    // one counts as new.
    say(2, press("B", 3, phoneNowMs()));
    say(2, press("B", 4, phoneNowMs()));
    ASSERT_EQ(events.presses.size(), 3u);
    EXPECT_EQ(events.presses[1].seq, 3u);
    EXPECT_EQ(events.presses[2].seq, 4u);
    EXPECT_EQ(lastError(2), "");

    // A press queued in the round before is answered, not refused.
    room.showRound(2);
    // Round 1 is over. The press gets an ack and a result, so the page can drop it, but it is not
    // passed on.
    say(2, press("B", 5, phoneNowMs(), 1));
    EXPECT_EQ(lastOf(2, "done"), (json{{"type", "done"}, {"seq", 5}, {"result", "ignored"}}));
    EXPECT_EQ(lastOf(2, "ack"), (json{{"type", "ack"}, {"seq", 5}}));
    say(2, press("B", 6, phoneNowMs(), 2));
    EXPECT_EQ(events.presses.size(), 4u);
}

// The press for B is refused but acknowledged, so the page stops sending it. Without that ack it
// would sit in front of the presses for C.
TEST_F(PhoneRoomTest, AFormerLettersPressIsAnsweredAndTheNewLetterPlays)
{
    join(1, "B");
    room.showRound(1);
    say(1, press("B", 1, phoneNowMs()));
    say(1, {{"type", "leave"}});
    say(1, {{"type", "pick"}, {"letter", "C"}});
    say(1, press("B", 2, phoneNowMs())); // queued before the letter went back
    EXPECT_EQ(lastError(1), "not your letter");
    EXPECT_EQ(last(1), (json{{"type", "ack"}, {"seq", 2}}));
    // Sent again it gets its ack again, and still no press comes out of it.
    say(1, press("B", 2, phoneNowMs()));
    EXPECT_EQ(last(1), (json{{"type", "ack"}, {"seq", 2}}));
    say(1, press("C", 3, phoneNowMs()));
    ASSERT_EQ(events.presses.size(), 2u);
    EXPECT_EQ(events.presses[1].player, 3);
}

// Each bad message is answered with an error, logged, and changes nothing.
struct BadCase
{
    const char *name;
    std::string text;
    const char *error;
    const char *logged; // what the log says besides the error
};

class BadMessageTest : public PhoneRoomTest, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(BadMessageTest, IsRefusedAndChangesNothing)
{
    join(1, "B");
    join(2, "C");
    room.showRound(1);
    say(1, press("B", 1, phoneNowMs()));
    const auto seats = events.seats;
    const auto heard = transport.sent[1].size();

    room.received(1, GetParam().text);
    EXPECT_EQ(transport.sent[1].at(heard).at("type"), "error");
    EXPECT_EQ(transport.sent[1].at(heard).at("error"), GetParam().error);
    EXPECT_EQ(events.presses.size(), 1u);
    EXPECT_EQ(events.seats, seats);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find(GetParam().error), std::string::npos) << logged.back();
    EXPECT_NE(logged.back().find(GetParam().logged), std::string::npos) << logged.back();
    // The next press acts after it (after the next exchange, for one that waits for the clock).
    exchange(1);
    say(1, press("B", 3, phoneNowMs()));
    EXPECT_EQ(events.presses.size(), 2u);
}

// Phone times are in ms, so 4e11 is about 12.7 years. 9007199254740993 is 2^53 + 1, the first
// whole number a double cannot hold, and 9223372036854775813 is past the signed 64-bit maximum.
// 1e400 overflows a double, so it already fails in parsing. RoundNotYetBegun sends 47000, the
// phone's present, so that only its round is wrong; FromTheFuture lies some 13 hours ahead.
const BadCase kBadCases[] = {
    {"TooLarge", R"({"type":"clock","t0":1,"pad":")" + std::string(600, 'x') + R"("})", "bad message", "too large"},
    {"NotJson", "{\"type\":", "bad message", "not JSON"},
    {"NotAnObject", "[1,2]", "bad message", "not an object"},
    {"NoType", R"({"letter":"B"})", "bad message", "no type"},
    {"UnknownType", R"({"type":"cheat"})", "bad message", "unknown type"},
    {"OthersLetter", R"({"type":"press","letter":"C","seq":2,"round":1,"t":1})", "not your letter", "press 2"},
    {"NoLetter", R"({"type":"press","letter":"b","seq":2,"round":1,"t":1})", "bad message", "bad letter"},
    {"RoundNotYetBegun", R"({"type":"press","letter":"B","seq":2,"round":2,"t":47000})", "out of order", "press 2"},
    {"NegativeTime", R"({"type":"press","letter":"B","seq":2,"round":1,"t":-5})", "bad message", "bad press"},
    {"TimeBeyondTenYears", R"({"type":"press","letter":"B","seq":2,"round":1,"t":4e11})", "bad message", "bad press"},
    {"TimeNotFinite", R"({"type":"press","letter":"B","seq":2,"round":1,"t":1e400})", "bad message", ""},
    // Far past its arrival: a clock that stepped, left for an exchange to restart the estimate.
    {"FromTheFuture", R"({"type":"press","letter":"B","seq":2,"round":1,"t":4.7e7})", "clock unknown", "refused"},
    {"SequenceZero", R"({"type":"press","letter":"B","seq":0,"round":1,"t":1})", "bad message", "bad press"},
    {"SequenceNegative", R"({"type":"press","letter":"B","seq":-2,"round":1,"t":1})", "bad message", "bad press"},
    {"SequenceFractional", R"({"type":"press","letter":"B","seq":2.5,"round":1,"t":1})", "bad message", "bad press"},
    {"SequenceBeyondThePagesCount", R"({"type":"press","letter":"B","seq":9007199254740993,"round":1,"t":1})",
     "bad message", "bad press"},
    {"RoundNegative", R"({"type":"press","letter":"B","seq":2,"round":-1,"t":1})", "bad message", "bad press"},
    {"RoundFractional", R"({"type":"press","letter":"B","seq":2,"round":0.5,"t":1})", "bad message", "bad press"},
    {"PressNamingNoRound", R"({"type":"press","letter":"B","seq":2,"t":1})", "bad message", "bad press"},
    {"PressWithoutATime", R"({"type":"press","letter":"B","seq":2,"round":1})", "bad message", "bad press"},
    {"SecondHello", R"({"type":"hello","clock":5})", "out of order", "hello"},
    {"SecondPick", R"({"type":"pick","letter":"D"})", "out of order", "letter"},
    {"UnaskedClockReport", R"({"type":"clocked","t0":1,"g":2,"t3":3})", "out of order", "clock"},
    {"BadSession", R"({"type":"hello","session":"short","clock":5})", "bad message", "bad session"},
    {"HelloWithAWordForAClock", R"({"type":"hello","clock":"now"})", "bad message", "bad clock"},
    {"HelloWithNoClock", R"({"type":"hello","session":null})", "bad message", "bad clock"},
    {"HelloWithANullClock", R"({"type":"hello","clock":null})", "bad message", "bad clock"},
    {"HelloWithATruthForAClock", R"({"type":"hello","clock":true})", "bad message", "bad clock"},
    {"HelloWithAnEndlessClock", R"({"type":"hello","clock":1e400})", "bad message", ""},
    {"PickOfNoLetter", R"({"type":"pick","letter":"AB"})", "bad message", "bad letter"},
    {"ClockWithoutATime", R"({"type":"clock","t0":"soon"})", "bad message", "bad time"},
    {"ClockBeyondTenYears", R"({"type":"clock","t0":4e11})", "bad message", "bad time"},
    {"ClockReportWithAFractionForTheGamesTime", R"({"type":"clocked","t0":1,"g":2.5,"t3":3})", "bad message",
     "bad time"},
    {"ClockReportBeyondTheSignedRange", R"({"type":"clocked","t0":1,"g":9223372036854775813,"t3":3})", "bad message",
     "bad time"},
    {"ClockReportBeyondTenYears", R"({"type":"clocked","t0":1,"g":400000000000000000,"t3":3})", "bad message",
     "bad time"},
    {"ClockReportTenYearsBack", R"({"type":"clocked","t0":1,"g":-400000000000000000,"t3":3})", "bad message",
     "bad time"},
};

// The names become part of the test names, so they must be unique and keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Messages, BadMessageTest, ::testing::ValuesIn(kBadCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PhoneRoomTest, NothingButHelloBeforeHello)
{
    room.connected(1, guestOf(1));
    say(1, press("A", 1, 5));
    say(1, {{"type", "pick"}, {"letter", "A"}});
    EXPECT_EQ(types(1), (std::vector<std::string>{"error", "error"}));
    EXPECT_EQ(lastError(1), "out of order");
    EXPECT_TRUE(events.seats.empty());
}

TEST_F(PhoneRoomTest, AClockReportCountsOnceAndOnlyForTheLastAnswer)
{
    hello(1);
    say(1, {{"type", "clock"}, {"t0", 10.0}});
    const json answer = last(1);
    // Neither this report nor the next one, which ends before it began, uses up the answer: the
    // true report after them is still accepted, without a reply.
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

// The earliest time a press's arrival explains: its arrival less the link's
// slowest recent round trip (or its quickest, with few recent), the
// estimate's bound and the page's margin; never more than the room allows.
struct SleepCase
{
    const char *name;
    double stepMs; // the phone's clock falls behind by this much (it stood still), or ahead when negative
};

class SleepingPhoneTest : public PhoneRoomTest, public ::testing::WithParamInterface<SleepCase>
{
};

// A phone asleep between rounds: its clock stands still (or, set anew, steps)
// while the estimate still holds the exchanges before. Its first press after
// waking waits for one exchange, then acts at its touch, never at a time
// mapped through the old clock, and is timed from nothing before the sleep.
TEST_P(SleepingPhoneTest, PlaysItsNextRoundWithinOneExchangeOfWaking)
{
    join(1, "B");
    playFor(1, 20'000);
    room.showRound(1);
    say(1, press("B", 1, phoneNowMs() - 10));
    room.pressDone(2, 1, PressResult::Started, true);

    clock.advanceMs(30'000); // asleep, no exchanges
    phoneBehindMs += GetParam().stepMs;
    const double touch = phoneNowMs() - 20;
    say(1, press("B", 2, touch));
    EXPECT_EQ(events.presses.size(), 1u) << "no press through the clock as it was before the sleep";
    EXPECT_EQ(lastError(1), "clock unknown");
    EXPECT_TRUE(lastOf(1, "ack").at("seq") == 1) << "left unanswered, so that the page sends it again";

    exchange(1);
    say(1, press("B", 2, touch));
    ASSERT_EQ(events.presses.size(), 2u);
    const PhonePress &woken = events.presses[1];
    EXPECT_NEAR(static_cast<double>(woken.micros), static_cast<double>(clock.micros) - 20'000, 1'500)
        << "where the fresh estimate puts it: no span is timed across the sleep";
    EXPECT_EQ(woken.taken, PressTaken::AtTouch);
}

INSTANTIATE_TEST_SUITE_P(Clocks, SleepingPhoneTest,
                         ::testing::Values(SleepCase{"StoodStill1s", 1'000}, SleepCase{"StoodStill20s", 20'000},
                                           SleepCase{"SteppedForward3s", -3'000}, SleepCase{"SteppedBack2s", 2'000}),
                         [](const auto &row) { return std::string(row.param.name); });

// A cheater's phone claims a stop at exactly its start plus the target, and
// sends it 0.6 s later, exchanging four times a second over a link the fake
// clock makes instant: the game's side takes it late, at the earliest its
// arrival explains (150 ms of the page's own delay, and the 250 ms between
// two exchanges, in which the game heard nothing), or, where the phone was
// silent for long, at its word but shown to the host.
class ForgedTimeTest : public PhoneRoomTest
{
protected:
    static constexpr std::int64_t kTarget = 30'000'000;

    ForgedTimeTest()
    {
        session = join(1, "B");
        playFor(1, 2000);
        room.showRound(1);
    }
    const PhonePress &start(ConnectionId c = 1)
    {
        startPhone = phoneNowMs() - 1;
        say(c, press("B", 1, startPhone));
        EXPECT_EQ(events.presses.back().taken, PressTaken::AtTouch) << "an honest press over a quick link";
        room.pressDone(2, 1, PressResult::Started, true);
        return events.presses.back();
    }

    std::string session;
    double startPhone = 0;
};

TEST_F(ForgedTimeTest, InAnOrdinaryRound)
{
    const std::int64_t started = start().micros;
    playFor(1, 30'600);
    const std::int64_t arrival = clock.micros;
    say(1, press("B", 2, startPhone + kTarget / 1000.0));
    ASSERT_EQ(events.presses.size(), 2u);
    EXPECT_EQ(events.presses[1].taken, PressTaken::Late);
    EXPECT_EQ(arrival - events.presses[1].micros, 150'000 + 250'000);
    EXPECT_EQ(events.presses[1].micros - started, kTarget + 201'000) << "the start was touched 1 ms before";
}

TEST_F(ForgedTimeTest, AgainstTheCommonStart)
{
    const std::int64_t commonStart = clock.micros;
    const double commonStartPhone = phoneNowMs();
    playFor(1, 30'600);
    say(1, press("B", 1, commonStartPhone + kTarget / 1000.0));
    ASSERT_EQ(events.presses.size(), 1u);
    EXPECT_EQ(events.presses[0].taken, PressTaken::Late);
    EXPECT_NEAR(static_cast<double>(events.presses[0].micros - commonStart - kTarget), 200'000, 1000);
}

// Gone quiet for 1.6 s, the phone's claim leans on the silence: taken at its
// word, and shown to the host.
TEST_F(ForgedTimeTest, LeaningOnAFakedReconnect)
{
    const std::int64_t started = start().micros;
    playFor(1, 29'000);
    room.disconnected(1);
    clock.advanceMs(1600);
    hello(2, session);
    say(2, press("B", 2, startPhone + kTarget / 1000.0));
    EXPECT_EQ(lastError(2), "clock unknown") << "not exchanged since its time: perhaps a clock that stood still";
    clock.advanceMs(100);
    exchange(2);
    say(2, press("B", 2, startPhone + kTarget / 1000.0));
    ASSERT_EQ(events.presses.size(), 2u);
    EXPECT_EQ(events.presses[1].taken, PressTaken::AfterSilence);
    EXPECT_EQ(events.presses[1].micros - started, kTarget);
}

// The page could not send its stop while its link was down: once it comes
// back, the stop is taken at its touch, before and after the exchange that
// follows the reconnect alike.
TEST_F(ForgedTimeTest, AnHonestStopResentAfterAReconnectActsAtItsTouch)
{
    const std::int64_t started = start().micros;
    playFor(1, 30'000);
    const double touch = phoneNowMs();
    room.disconnected(1);
    clock.advanceMs(5000);
    hello(2, session);
    say(2, press("B", 2, touch)); // the page resends before its first exchange
    EXPECT_EQ(lastError(2), "clock unknown");
    clock.advanceMs(100);
    exchange(2);
    say(2, press("B", 2, touch)); // and again after it
    EXPECT_EQ(last(2), (json{{"type", "ack"}, {"seq", 2}}));
    ASSERT_EQ(events.presses.size(), 2u);
    EXPECT_EQ(events.presses[1].taken, PressTaken::AfterSilence);
    EXPECT_NEAR(static_cast<double>(events.presses[1].micros - started), 30'000'000 + 1000, 1);
}

// A press mapped past its arrival by more than the estimate can be wrong,
// but within a second, is of a clock that stepped forward: it waits for an
// exchange to restart the estimate. One mapped further ahead is no touch:
// refused for good, by name.
TEST_F(ForgedTimeTest, APressFromTheFutureNeverActs)
{
    for (const double ahead : {50.0, 500.0}) {
        say(1, press("B", 1, phoneNowMs() + ahead));
        EXPECT_EQ(lastOf(1, "error"),
                  (json{{"type", "error"}, {"error", "clock unknown"}, {"of", "press"}, {"seq", 1}}))
            << ahead;
        exchange(1);
        say(1, press("B", 1, phoneNowMs() + ahead));
        EXPECT_EQ(lastError(1), "clock unknown") << ahead;
    }
    EXPECT_TRUE(lastOf(1, "ack").is_null());
    std::uint64_t seq = 2;
    for (const double ahead : {1'100.0, 100'000.0}) {
        const double stamp = phoneNowMs() + ahead;
        say(1, press("B", ++seq, stamp));
        EXPECT_EQ(lastError(1), "clock unknown");
        clock.advanceMs(100);
        exchange(1);
        say(1, press("B", seq, stamp));
        EXPECT_EQ(lastOf(1, "error"),
                  (json{{"type", "error"}, {"error", "press from the future"}, {"of", "press"}, {"seq", seq}}));
        EXPECT_EQ(lastOf(1, "ack"), (json{{"type", "ack"}, {"seq", seq}})) << "settled: never sent again";
    }
    EXPECT_TRUE(events.presses.empty());
    say(1, press("B", ++seq, phoneNowMs() - 5));
    EXPECT_EQ(events.presses.size(), 1u) << "the phone's next honest press acts";
}

// Every refusal names what it refuses, so that the page drops only the press refused.
TEST_F(PhoneRoomTest, ARefusalNamesTheMessageItRefuses)
{
    join(1, "B");
    room.showRound(1);
    say(1, press("B", 4, phoneNowMs(), 2));
    EXPECT_EQ(lastOf(1, "error"), (json{{"type", "error"}, {"error", "out of order"}, {"of", "press"}, {"seq", 4}}));
    say(1, {{"type", "clocked"}, {"t0", 1}, {"g", 2}, {"t3", 3}});
    EXPECT_EQ(lastOf(1, "error"), (json{{"type", "error"}, {"error", "out of order"}, {"of", "clocked"}}));
    say(1, {{"type", "press"}, {"letter", "B"}, {"seq", 5}});
    EXPECT_EQ(lastOf(1, "error"), (json{{"type", "error"}, {"error", "bad message"}, {"of", "press"}, {"seq", 5}}));
    say(1, {{"type", "pick"}, {"letter", "C"}});
    EXPECT_EQ(lastOf(1, "error"), (json{{"type", "error"}, {"error", "out of order"}, {"of", "pick"}}));
    room.received(1, "[]");
    EXPECT_EQ(lastOf(1, "error"), (json{{"type", "error"}, {"error", "bad message"}}));
}

} // namespace
