/*
 * Checks what phones are told when the real game rules write their panels through PhoneControls.
 * Key presses go into GameState, which writes to PhoneControls; that passes the writes on to the
 * recording window and reports to the recording views. The tests compare the two ends: the window
 * may show more than a phone is told.
 */
#include "phone_controls.h"

#include "fake_clock.h"
#include "game_state.h"
#include "recording_controls.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class RecordingViews final : public PhoneViews
{
public:
    void roundPrepared() override { ++rounds; }
    void panelChanged(int player, const PanelView &view) override
    {
        // Keeps the latest view of each player only; the counter tells whether anything was sent
        // at all.
        views[player] = view;
        ++changes;
    }

    int rounds = 0;
    int changes = 0;
    std::map<int, PanelView> views;
};

// The real rules write through the decorator to the fake controls.
class PhoneControlsTest : public ::testing::Test
{
protected:
    void SetUp() override { game.startUp(); }
    // One whole turn: a press starts the letter's clock, the same letter stops it that many
    // microseconds later.
    void play(char letter, std::int64_t micros)
    {
        game.handleKey(letter, clock.micros);
        clock.micros += micros;
        game.handleKey(letter, clock.micros);
    }

    // Declared in the order they depend on each other: the controls refer to the two recorders,
    // the game to the controls and the clock.
    RecordingControls window;
    RecordingViews phones;
    PhoneControls controls{window, phones};
    FakeClock clock;
    GameState game{controls, clock};
};

TEST_F(PhoneControlsTest, APhoneSeesItsPanelsWordsButNeverARunningTime)
{
    EXPECT_EQ(phones.views[2], (PanelView{"準備", "", 0}));
    game.prepareRound();
    EXPECT_EQ(phones.rounds, 1);
    EXPECT_EQ(phones.views[2], (PanelView{"準備完了", "", 0}));
    window.tick(Option::RunningTime);
    clock.micros += 1000;
    game.handleKey('B', clock.micros);
    clock.micros += 1'234'000;
    const int before = phones.changes;
    game.liveTick();
    EXPECT_EQ(window.panel(2).lower, "1.234") << "the window counts";
    EXPECT_EQ(phones.views[2], (PanelView{"計算中", "", 0}));
    EXPECT_EQ(phones.changes, before) << "nothing to tell the phone";
}

TEST_F(PhoneControlsTest, AfterResultsEachPhoneSeesItsPlace)
{
    window.tick(Option::HideResults);
    game.prepareRound();
    // Distances from the 30 s target: B 0.1, A 1, C 1.5, D 3 and E 4 s, hence the places 1 to 5
    // below.
    play('A', 31'000'000);
    play('B', 30'100'000);
    play('C', 28'500'000);
    play('D', 33'000'000);
    play('E', 34'000'000);
    EXPECT_EQ(phones.views[2], (PanelView{"計測完了", "", 0}));
    game.showResults();
    EXPECT_EQ(phones.views[2], (PanelView{"30.100", "0.100", 1}));
    EXPECT_EQ(phones.views[1].place, 2);
    EXPECT_EQ(phones.views[3].place, 3);
    EXPECT_EQ(phones.views[4].place, 4);
    EXPECT_EQ(phones.views[5].place, 5);
    EXPECT_EQ(phones.views[6].place, 0) << "F did not play";
    game.prepareRound();
    EXPECT_EQ(phones.views[2], (PanelView{"準備完了", "", 0})) << "places go with the boxes";
}

TEST_F(PhoneControlsTest, EachPrepareThatGoesAheadIsANewRound)
{
    window.tick(Option::SimultaneousStart);
    game.prepareRound();
    game.prepareRound();
    EXPECT_EQ(phones.rounds, 2);
    window.screen.targetText = "x";
    game.prepareRound();
    EXPECT_EQ(phones.rounds, 2) << "a refused target changes nothing";
}

} // namespace
