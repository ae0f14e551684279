/*
 * Plays rounds on the game with a hand-set clock and recorded controls, and compares what its
 * observers hear, in order, with the expected lines. RecordingEvents turns the events into text,
 * and take() hands over the lines gathered since the last call, so a test can check a round stage
 * by stage. Other small observers keep the recorded results or read the controls at the moment of
 * the event. The table at the end checks the outcome that pressPlayer returns against the events
 * heard and the record.
 */
#include "recording_events.h"
#include "round_fixture.h"

#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The game with an observer; every event comes after the record and the
// controls have changed, which the observer checks as it hears it.
class EventsTest : public RoundTest
{
protected:
    void SetUp() override
    {
        // Registered before the base set-up runs, so anything told during start-up would be caught
        // as well.
        game.addObserver(events);
        RoundTest::SetUp();
    }

    RecordingEvents events;
};

TEST_F(EventsTest, AnOrdinaryRoundIsToldFromPrepareToResults)
{
    EXPECT_THAT(events.take(), IsEmpty()) << "start-up is no round";
    clock.micros = 1'000'000;
    game.prepareRound();
    EXPECT_THAT(events.take(), ElementsAre("roundPrepared KeysOpen"));

    clock.micros = 2'000'000;
    press('B');
    clock.micros = 3'000'000;
    press('D');
    EXPECT_THAT(events.take(), ElementsAre("clockStarted B 2000000", "clockStarted D 3000000"));
    // B started at 2 s, so this stop makes 30.016 s, 0.016 off the target of 30. D runs from 3 s
    // to 32.5 s, which is 29.500; the difference 0.500 carries no sign.
    clock.micros = 32'016'000;
    press('B');
    clock.micros = 32'500'000;
    press('D');
    press('D');
    EXPECT_THAT(events.take(), ElementsAre("clockStopped B 30.016 0.016", "clockStopped D 29.500 0.500"))
        << "a finished player's press tells nothing";

    game.showResults();
    EXPECT_THAT(events.take(), ElementsAre("resultsShown B1 D2"));
}

TEST_F(EventsTest, HiddenResultsAreToldHiddenThenRevealedBeforeThePlaces)
{
    controls.tick(Option::HideResults);
    game.prepareRound();
    // The rounds follow each other on one clock: A starts at 1'000'000 and stops 30'200'000 later,
    // at 31'200'000, which is the stamp at which C starts.
    play('A', 30'200'000);
    play('C', 30'000'000); // exactly on the target: stays hidden
    play('B', 29'900'000);
    EXPECT_THAT(events.take(), ElementsAre("roundPrepared KeysOpen", "clockStarted A 1000000", "clockStopped A hidden",
                                           "clockStarted C 31200000", "clockStopped C hidden",
                                           "clockStarted B 61200000", "clockStopped B hidden"));
    // The revealed stops come in player order, not by place: A is told first although B, only
    // 0.100 off, takes first place.
    game.showResults();
    EXPECT_THAT(events.take(),
                ElementsAre("clockStopped A 30.200 0.200", "clockStopped B 29.900 0.100", "resultsShown A2 B1"));
    EXPECT_EQ(panel('C').upper, "計測完了");
}

TEST_F(EventsTest, HiddenResultsStayUntoldWhenTheOptionIsUntickedBeforeResults)
{
    controls.tick(Option::HideResults);
    game.prepareRound();
    play('A', 30'200'000);
    controls.tick(Option::HideResults, false);
    // Drops the lines told so far, so that only what showResults tells is compared. The option is
    // read at that moment: with it off there is no reveal, yet A still gets a place.
    events.take();
    game.showResults();
    EXPECT_THAT(events.take(), ElementsAre("resultsShown A1"));
    EXPECT_EQ(panel('A').upper, "計測完了");
}

// What the results ranked, as the evening's record hears it.
class RecordedResults final : public GameEvents
{
public:
    std::vector<RoundResults> heard;
    // Keeps a copy, so the results can be examined after the call has ended.
    void resultsRecorded(const RoundResults &results) override { heard.push_back(results); }
};

TEST_F(EventsTest, TheRecordHearsEveryStopWithItsNumbersAndPlace)
{
    RecordedResults record;
    game.addObserver(record);
    controls.tick(Option::HideResults);
    game.prepareRound();
    play('A', 30'200'000);
    play('C', 30'000'000); // exactly on the target: stopped, but no place
    press('D');            // still running: not in the record
    controls.tick(Option::HideResults, false);
    game.showResults();
    EXPECT_EQ(panel('A').upper, "計測完了") << "the panel still hides it";
    ASSERT_EQ(record.heard.size(), 1u);
    // Both lists are indexed by player number, with A at 1. A stopped clock has a value even
    // without a place: C has the difference 0.000 and place 0, which means unplaced. B and Z never
    // pressed and D still runs, so these have no value.
    const RoundResults &results = record.heard.front();
    EXPECT_EQ(results.targetSec, 30);
    ASSERT_TRUE(results.stopped[1].has_value());
    EXPECT_EQ(results.stopped[1]->elapsed, "30.200");
    EXPECT_EQ(results.stopped[1]->difference, "0.200");
    EXPECT_EQ(results.places[1], 1);
    ASSERT_TRUE(results.stopped[3].has_value());
    EXPECT_EQ(results.stopped[3]->difference, "0.000");
    EXPECT_EQ(results.places[3], 0);
    for (const int player : {2, 4, 26})
        EXPECT_FALSE(results.stopped[player].has_value()) << letterOf(player);
}

TEST_F(EventsTest, TheCommonStartIsToldStepByStep)
{
    controls.tick(Option::SimultaneousStart);
    game.prepareRound();
    EXPECT_THAT(events.take(), ElementsAre("roundPrepared Armed"));
    // The first call armed the round; the second starts the countdown. Four ticks tell 4 down to
    // 1, and the fifth starts all clocks with one stamp, so E's first press is already a stop:
    // 39.1 s - 9 s = 30.100.
    game.prepareRound();
    EXPECT_THAT(events.take(), ElementsAre("roundPrepared CountingDown"));
    countdownTicks(4);
    EXPECT_THAT(events.take(), ElementsAre("countdownStep 4", "countdownStep 3", "countdownStep 2", "countdownStep 1"));
    clock.micros = 9'000'000;
    game.countdownTick();
    EXPECT_THAT(events.take(), ElementsAre("commonStart 9000000")) << "one event for all 26 clocks";
    clock.micros = 39'100'000;
    press('E');
    EXPECT_THAT(events.take(), ElementsAre("clockStopped E 30.100 0.100"));
}

TEST_F(EventsTest, ARefusedTargetIsNoRound)
{
    controls.screen.targetText = "3a";
    // The target text is no number, so the call ends without a roundPrepared.
    game.prepareRound();
    EXPECT_THAT(events.take(), IsEmpty());
}

TEST_F(EventsTest, TheRunningTimeIsToldOnceWhenItTurnsOn)
{
    game.prepareRound();
    press('A');
    // Ticked while A already runs: the event comes once, ahead of B's start, and C's start does
    // not repeat it. The clock never moves here, so the three stamps are equal.
    controls.tick(Option::RunningTime);
    press('B');
    press('C');
    EXPECT_THAT(events.take(), ElementsAre("roundPrepared KeysOpen", "clockStarted A 1000000", "runningTimeShown",
                                           "clockStarted B 1000000", "clockStarted C 1000000"));
}

TEST_F(EventsTest, TheRunningTimeTurnedOnAtTheCommonStartIsToldBeforeIt)
{
    controls.tick(Option::SimultaneousStart);
    // Ticking the option tells nothing by itself; the event waits for the clocks to start, after
    // the last countdown step.
    controls.tick(Option::RunningTime);
    game.prepareRound();
    game.prepareRound();
    countdownTicks(5);
    EXPECT_THAT(events.take(),
                ElementsAre("roundPrepared Armed", "roundPrepared CountingDown", "countdownStep 4", "countdownStep 3",
                            "countdownStep 2", "countdownStep 1", "runningTimeShown", "commonStart 1000000"));
}

// Each observer hears every event, after the controls changed.
class CheckingEvents final : public GameEvents
{
public:
    // Each handler notes the text or state that the change should already have written to the
    // controls. An event sent too early would leave the old value in the list. The controls are
    // held by reference and must outlive this observer.
    explicit CheckingEvents(const RecordingControls &controls)
        : m_controls(controls)
    {
    }
    std::vector<std::string> seen;

    void roundPrepared(RoundStart) override { seen.push_back(m_controls.screen.prepareCaption); }
    void countdownStep(int) override { seen.push_back(m_controls.screen.banner); }
    // Reads the panel of the last player, 26, to stand for all the clocks.
    void commonStart(std::int64_t) override { seen.push_back(m_controls.screen.panels[26].upper); }
    void clockStarted(int player, std::int64_t) override { seen.push_back(m_controls.screen.panels[player].upper); }
    void clockStopped(int player, const StoppedClock &) override
    {
        seen.push_back(m_controls.screen.panels[player].upper);
    }
    void resultsShown(const PerPlayer<int> &) override { seen.push_back(m_controls.screen.resultBoxes[0].text); }
    void runningTimeShown() override { seen.push_back(m_controls.screen.runningTimerEnabled ? "on" : "off"); }

private:
    const RecordingControls &m_controls;
};

TEST_F(EventsTest, EveryObserverHearsAfterTheControlsChanged)
{
    CheckingEvents checking(controls);
    game.addObserver(checking);
    controls.tick(Option::RunningTime);
    game.prepareRound();
    play('F', 30'123'000);
    game.showResults();
    // In order: the prepare caption, the running-time timer, F's panel while running, F's panel
    // after the stop, and the first result box.
    EXPECT_THAT(checking.seen, ElementsAre("準備完了", "on", "計算中", "30.123", "F"));
    EXPECT_EQ(events.take().size(), 5U) << "the first observer heard them too";
}

// What each press did, and that only the first two outcomes change anything.
struct OutcomeCase
{
    const char *name;
    // How far the test takes the round before the press: no prepare, one prepare, one or two with
    // the common start ticked, or the countdown run to its end.
    enum class Round { None, Ordinary, Armed, CountingDown, CommonStart } round;
    int player;
    int pressesBefore;              // presses of the same player that came first
    std::int64_t pressBeforeMicros; // how long before now the press was stamped
    PressOutcome outcome;
};

class OutcomeTest : public EventsTest, public ::testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(OutcomeTest, EachPressSaysWhatItDid)
{
    const OutcomeCase &row = GetParam();
    using Round = OutcomeCase::Round;
    clock.micros = 10'000'000;
    if (row.round == Round::Armed || row.round == Round::CountingDown || row.round == Round::CommonStart)
        controls.tick(Option::SimultaneousStart);
    if (row.round != Round::None)
        game.prepareRound();
    if (row.round == Round::CountingDown || row.round == Round::CommonStart)
        game.prepareRound();
    if (row.round == Round::CommonStart)
        countdownTicks(5);
    for (int i = 0; i < row.pressesBefore; ++i) {
        clock.micros += 1'000'000;
        game.pressPlayer(row.player, clock.now());
    }
    // The earlier presses lie one second apart, and the tested one comes two seconds after the
    // last of them or after the preparation.
    clock.micros += 2'000'000;
    events.take();
    const GameRecord before = record();

    // A stamp 2.5 s old falls before different moments. With no earlier press the round was
    // prepared at 10 s and now is 12 s, so 9.5 s is before the keys opened. With one press at 11 s
    // now is 13 s, so 10.5 s is after the opening but before the player's own start.
    const PressOutcome outcome = game.pressPlayer(row.player, clock.now() - row.pressBeforeMicros);
    EXPECT_EQ(outcome, row.outcome);
    const std::vector<std::string> heard = events.take();
    switch (outcome) {
    case PressOutcome::Started:
        EXPECT_THAT(heard, ElementsAre(::testing::StartsWith("clockStarted")));
        break;
    case PressOutcome::Stopped:
        EXPECT_THAT(heard, ElementsAre(::testing::StartsWith("clockStopped")));
        break;
    default:
        EXPECT_THAT(heard, IsEmpty());
        EXPECT_EQ(record().startStamp, before.startStamp) << "an ignored press changes nothing";
        EXPECT_EQ(record().diffMicros, before.diffMicros);
        break;
    }
}

using Round = OutcomeCase::Round;
// The player numbers 0, 27 and -1 lie just outside 1 to 26. The last row shows which check wins: a
// number that is no player's gives NotAPlayer even when the keys are closed.
INSTANTIATE_TEST_SUITE_P(
    Presses, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"Start", Round::Ordinary, 2, 0, 0, PressOutcome::Started},
        OutcomeCase{"Stop", Round::Ordinary, 2, 1, 0, PressOutcome::Stopped},
        OutcomeCase{"StopAfterTheCommonStart", Round::CommonStart, 26, 0, 0, PressOutcome::Stopped},
        OutcomeCase{"BeforeTheFirstRound", Round::None, 2, 0, 0, PressOutcome::KeysClosed},
        OutcomeCase{"WhileArmed", Round::Armed, 2, 0, 0, PressOutcome::KeysClosed},
        OutcomeCase{"DuringTheCountdown", Round::CountingDown, 2, 0, 0, PressOutcome::KeysClosed},
        OutcomeCase{"StampedBeforePrepare", Round::Ordinary, 2, 0, 2'500'000, PressOutcome::BeforeKeysOpened},
        OutcomeCase{"StampedBeforeTheCommonStart", Round::CommonStart, 1, 0, 2'500'000, PressOutcome::BeforeKeysOpened},
        OutcomeCase{"StopStampedBeforeItsStart", Round::Ordinary, 2, 1, 2'500'000, PressOutcome::BeforeStart},
        OutcomeCase{"AfterTheStop", Round::Ordinary, 2, 2, 0, PressOutcome::Finished},
        OutcomeCase{"NoPlayer", Round::Ordinary, 0, 0, 0, PressOutcome::NotAPlayer},
        OutcomeCase{"PastZ", Round::Ordinary, 27, 0, 0, PressOutcome::NotAPlayer},
        OutcomeCase{"Negative", Round::Ordinary, -1, 0, 0, PressOutcome::NotAPlayer},
        OutcomeCase{"NotAPlayerEvenWithKeysClosed", Round::None, 100, 0, 0, PressOutcome::NotAPlayer}),
    rowName);

TEST_F(EventsTest, AKeyIsItsPlayersPress)
{
    game.prepareRound();
    game.handleKey('Q', clock.now());
    EXPECT_THAT(events.take(), ElementsAre("roundPrepared KeysOpen", "clockStarted Q 1000000"));
    game.handleKey(0, clock.now());
    // The character right after Z; like key 0 it belongs to no player and tells nothing.
    game.handleKey('Z' + 1, clock.now());
    EXPECT_THAT(events.take(), IsEmpty());
}

} // namespace
