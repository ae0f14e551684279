/*
 * Checks who may play a letter when the keyboard and phones share the game. A press goes through
 * the roster, which passes it to the game only if its source may use that letter. The roster also
 * observes the game, so a common start gives free letters to the keyboard and the next Prepare
 * releases the keyboard's letters. A phone's pick lasts over Prepare until it is released.
 */
#include "roster.h"
#include "round_fixture.h"

#include <latch>
#include <thread>

namespace {

// A game whose presses go through the roster, as the program's are.
class RosterTest : public RoundTest
{
protected:
    void SetUp() override
    {
        RoundTest::SetUp();
        game.addObserver(roster);
        roster.onKeyboardChanged([this] { ++keyboardChanges; });
    }

    // An empty result means the roster refused the press and the game did not see it. Otherwise
    // the result is the game's own answer, which may still be that nothing happened, as with
    // KeysClosed.
    std::optional<PressOutcome> key(int player)
    {
        return roster.keyboardPress(player, [&] { return game.pressPlayer(player, clock.now()); });
    }
    std::optional<PressOutcome> phone(int player)
    {
        return roster.phonePress(player, [&] { return game.pressPlayer(player, clock.now()); });
    }
    // The first Prepare arms the round, the second starts the countdown, and the fifth tick starts
    // the clocks.
    void startInCommon()
    {
        controls.tick(Option::SimultaneousStart);
        game.prepareRound();
        game.prepareRound();
        countdownTicks(5);
    }
    bool closedToPhones(int player) const { return roster.closedToPhones()[player]; }

    Roster roster;
    int keyboardChanges = 0;
};

// The last letter, so that tables indexed by player number are tried at their upper end.
constexpr int kZ = 26;

TEST_F(RosterTest, AKeyThatStartsAClockKeepsTheLetterFromPhonesUntilTheNextPrepare)
{
    // The press is answered by the game, not refused by the roster, because no phone holds the
    // letter.
    EXPECT_EQ(key(kZ), PressOutcome::KeysClosed) << "no round yet";
    EXPECT_EQ(roster.source(kZ), LetterSource::Nobody) << "a key that did nothing takes nothing";
    EXPECT_EQ(keyboardChanges, 0) << "and tells no phone";
    EXPECT_TRUE(roster.pick(kZ, "phone"));
    roster.release("phone");

    game.prepareRound();
    EXPECT_EQ(key(kZ), PressOutcome::Started);
    EXPECT_EQ(roster.source(kZ), LetterSource::Keyboard);
    EXPECT_EQ(keyboardChanges, 1);
    EXPECT_FALSE(roster.pick(kZ, "phone"));
    EXPECT_EQ(phone(kZ), std::nullopt) << "no phone's press reaches the keyboard's letter";
    clock.advanceMs(1500);
    EXPECT_EQ(key(kZ), PressOutcome::Stopped);
    EXPECT_EQ(keyboardChanges, 1) << "a stop changes no letter";
    EXPECT_FALSE(roster.pick(kZ, "phone")) << "finished this round, still the keyboard's";

    game.prepareRound();
    EXPECT_EQ(roster.source(kZ), LetterSource::Nobody);
    EXPECT_FALSE(closedToPhones(kZ));
    EXPECT_TRUE(roster.pick(kZ, "phone"));
    EXPECT_EQ(key(kZ), std::nullopt) << "now the phone's";
    EXPECT_EQ(phone(kZ), PressOutcome::Started);
    EXPECT_EQ(roster.letterOf("phone"), kZ);
}

// Phones pick their letters before the round is prepared, and the picks must survive both calls of
// Prepare.
TEST_F(RosterTest, ACommonStartGivesTheKeyboardEveryLetterNoPhoneHeld)
{
    ASSERT_TRUE(roster.pick(6, "phone F"));
    ASSERT_TRUE(roster.pick(kZ, "phone Z"));
    startInCommon();
    // A lower bound, so the test does not fix whether the keyboard's 24 letters are reported
    // together or one by one.
    EXPECT_GE(keyboardChanges, 1);
    for (int n = 1; n <= kPlayerCount; ++n) {
        // Letters held by phones are closed as well, since no other phone may take a letter in
        // play.
        EXPECT_TRUE(closedToPhones(n)) << n;
        EXPECT_EQ(roster.source(n), n == 6 || n == kZ ? LetterSource::Phone : LetterSource::Keyboard) << n;
    }
    EXPECT_FALSE(roster.pick(1, "phone A")) << "a running clock is no phone's to take";

    // Each source stops its own letters' clocks.
    clock.advanceMs(1269);
    // A refused press must leave the clock running, which the next line proves by stopping it.
    EXPECT_EQ(phone(1), std::nullopt);
    EXPECT_EQ(key(1), PressOutcome::Stopped);
    EXPECT_EQ(key(6), std::nullopt);
    EXPECT_EQ(phone(6), PressOutcome::Stopped);
    EXPECT_EQ(phone(kZ), PressOutcome::Stopped);

    // A phone that gives back a letter in play leaves it to no other phone this round.
    roster.release("phone F");
    EXPECT_TRUE(closedToPhones(6));
    EXPECT_FALSE(roster.pick(6, "phone A"));
    game.prepareRound();
    EXPECT_TRUE(roster.pick(6, "phone A"));
}

// A phone refused a letter while a key that did nothing held it hears that it is free after all.
TEST_F(RosterTest, APickRefusedDuringAKeyThatDidNothingIsToldTheLetterIsFree)
{
    // The letter is held while the action runs, so the pick inside it is refused at once and does
    // not wait. The change is reported because of that refusal: in the first test a key that did
    // nothing, with no pick in between, reported none.
    const auto outcome = roster.keyboardPress(3, [&] {
        EXPECT_FALSE(roster.pick(3, "phone"));
        return PressOutcome::KeysClosed;
    });
    EXPECT_EQ(outcome, PressOutcome::KeysClosed);
    EXPECT_EQ(keyboardChanges, 1);
    EXPECT_FALSE(closedToPhones(3));
    EXPECT_TRUE(roster.pick(3, "phone"));
}

// Player numbers run from 1 to 26, so 0 can stand for no letter in the answer of letterOf. A
// release by a session that holds nothing must not free another's letter.
TEST_F(RosterTest, ALetterHasOneOwnerAndIsNoLetterOutsideAToZ)
{
    EXPECT_TRUE(roster.pick(2, "one"));
    EXPECT_FALSE(roster.pick(2, "two"));
    EXPECT_FALSE(roster.pick(0, "two"));
    EXPECT_FALSE(roster.pick(kPlayerCount + 1, "two"));
    EXPECT_FALSE(roster.pick(3, ""));
    roster.release("two");
    EXPECT_EQ(roster.letterOf("one"), 2);
    EXPECT_EQ(roster.letterOf("two"), 0);
    game.prepareRound();
    EXPECT_EQ(key(kPlayerCount + 1), PressOutcome::NotAPlayer);
}

// A key and a phone's pick of the same letter at once, on two threads, many
// times: one wins, and the winner, only, starts and stops the clock.
TEST_F(RosterTest, AKeyAndAPickAtOnceHaveOneWinnerWhoPlaysTheLetter)
{
    constexpr int kRounds = 400;
    int keyboardWon = 0;
    for (int round = 0; round < kRounds; ++round) {
        game.prepareRound();
        const int letter = 1 + round % kPlayerCount;
        std::optional<PressOutcome> pressed;
        bool picked = false;
        // Both threads wait here until the other has arrived, so that the key and the pick start
        // as close together as possible. A latch cannot be used twice, hence a new one each round.
        std::latch go(2);
        const std::string session = "phone " + std::to_string(round);
        std::thread phoneThread([&] {
            go.arrive_and_wait();
            picked = roster.pick(letter, session);
        });
        go.arrive_and_wait();
        pressed = key(letter);
        // The join must come before picked is read, as it makes the other thread's write visible.
        // It also comes before the first assertion that can leave the test, because destroying a
        // thread that is not joined ends the program.
        phoneThread.join();

        ASSERT_NE(picked, pressed == PressOutcome::Started) << round;
        clock.advanceMs(1000);
        if (picked) {
            EXPECT_EQ(pressed, std::nullopt);
            EXPECT_EQ(roster.source(letter), LetterSource::Phone);
            EXPECT_EQ(phone(letter), PressOutcome::Started) << round;
            clock.advanceMs(1000);
            EXPECT_EQ(key(letter), std::nullopt);
            EXPECT_EQ(phone(letter), PressOutcome::Stopped) << round;
            // Without this the pick would outlast Prepare, and the letter would still be taken
            // when its turn comes again 26 rounds later.
            roster.release(session);
        } else {
            ++keyboardWon;
            EXPECT_EQ(roster.source(letter), LetterSource::Keyboard);
            EXPECT_EQ(phone(letter), std::nullopt);
            EXPECT_EQ(key(letter), PressOutcome::Stopped) << round;
        }
    }
    // Only reported, not checked, because how the wins are split depends on how the threads are
    // scheduled.
    RecordProperty("keyboardWon", keyboardWon);
}

} // namespace
