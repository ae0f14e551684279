/*
 * Holds the behaviours an implementation of the controls must show, as free functions gathered
 * into one table by controlsContract(). Each check acts through Controls or the probe's host
 * actions and reads the outcome back mostly through the ControlsProbe, so an implementation cannot
 * pass by merely remembering what it was told. Checks that promise "nothing else changes" compare
 * two Shown snapshots taken around the operation. The countdown checks expect a probe whose
 * countdown is not yet running, and some leave it running or leave texts behind, so give each
 * check a new probe.
 */
#include "controls_contract.h"

#include "controls_probe.h"
#include "players.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The position in kBoxes and kOptions is also the index into the arrays of four in Shown, so a
// fifth entry here needs those arrays widened too.
constexpr std::array kBoxes = {ResultBox::First, ResultBox::Second, ResultBox::Third, ResultBox::Rest};
constexpr std::array kOptions
    = {Option::HideResults, Option::ColourPanels, Option::RunningTime, Option::SimultaneousStart};
constexpr std::array kColours = {PanelColour::Running, PanelColour::Finished, PanelColour::Neutral};

// Everything the window shows, to check that an operation changes nothing else.
struct Shown
{
    PerPlayer<std::string> upper;
    PerPlayer<std::string> lower;
    PerPlayer<std::optional<PanelColour>> colour;
    std::string caption;
    bool resultsButton = false;
    std::string target;
    std::array<bool, 4> boxShown{};
    std::array<std::string, 4> boxText;
    std::string banner;
    std::array<bool, 4> ticked{};
    // Whether a tick is coming, not how long until it: the remaining time moves on between two
    // snapshots and would make them differ for no reason.
    bool countingDown = false;
    bool operator==(const Shown &) const = default;
};

// Reads the whole window through the probe into one comparable value. Beeps, announcements and the
// refusal message are left out on purpose of the comparison: they are what refuseTarget() and
// announce() are expected to change, and the checks look at them separately.
Shown shown(ControlsProbe &probe)
{
    Shown s;
    // Players count from 1, so the loop includes kPlayerCount itself.
    for (int n = 1; n <= kPlayerCount; ++n) {
        s.upper[n] = probe.upperLineShown(n);
        s.lower[n] = probe.lowerLineShown(n);
        s.colour[n] = probe.panelColourShown(n);
    }
    s.caption = probe.prepareCaptionShown();
    s.resultsButton = probe.resultsButtonShown();
    s.target = probe.targetShown();
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        s.boxShown[i] = probe.resultBoxShown(kBoxes[i]);
        s.boxText[i] = probe.resultBoxTextShown(kBoxes[i]);
    }
    s.banner = probe.bannerShown();
    for (std::size_t i = 0; i < kOptions.size(); ++i)
        s.ticked[i] = probe.controls().isTicked(kOptions[i]);
    s.countingDown = probe.msToCountdownTick().has_value();
    return s;
}

void panelLinesShowTheirOwnText(ControlsProbe &p)
{
    Controls &c = p.controls();
    // Read rather than assumed, since the contract does not fix what a panel shows at the start.
    const std::string untouched = p.upperLineShown(2);
    c.setUpperLine(1, "計算中");
    c.setLowerLine(26, "12.345");
    EXPECT_EQ(p.upperLineShown(1), "計算中");
    EXPECT_EQ(p.lowerLineShown(26), "12.345");
    EXPECT_EQ(p.upperLineShown(2), untouched);
    c.setUpperLine(1, "1.500");
    EXPECT_EQ(p.upperLineShown(1), "1.500") << "a new text replaces the whole text";
    c.setUpperLine(1, "");
    c.setLowerLine(26, "");
    EXPECT_EQ(p.upperLineShown(1), "");
    EXPECT_EQ(p.lowerLineShown(26), "");
}

void panelColourCoversFrameAndLines(ControlsProbe &p)
{
    // The first, a middle and the last panel. The probe gives no colour when the frame and the two
    // lines disagree, so a part left in the old colour fails the comparison.
    for (const int player : {1, 13, 26}) {
        for (const PanelColour colour : kColours) {
            p.controls().setPanelColour(player, colour);
            EXPECT_EQ(p.panelColourShown(player), colour) << "player " << player;
        }
    }
    // Two neighbours get different colours, and the one set first is read last: painting panel 26
    // must not spill over to 25.
    p.controls().setPanelColour(25, PanelColour::Running);
    p.controls().setPanelColour(26, PanelColour::Finished);
    EXPECT_EQ(p.panelColourShown(25), PanelColour::Running) << "a panel's colour is its own";
}

void prepareCaptionShowsItsText(ControlsProbe &p)
{
    for (const char *caption : {"準備完了", "スタート", "初めからボタン", "準備"}) {
        p.controls().setPrepareCaption(caption);
        EXPECT_EQ(p.prepareCaptionShown(), caption);
    }
}

void resultsButtonShowsAndHides(ControlsProbe &p)
{
    // Shown first, so that the hiding that follows is a real change whatever the button's starting
    // state was.
    p.controls().setResultsButtonVisible(true);
    EXPECT_TRUE(p.resultsButtonShown());
    p.controls().setResultsButtonVisible(false);
    EXPECT_FALSE(p.resultsButtonShown());
    p.controls().setResultsButtonVisible(true);
    EXPECT_TRUE(p.resultsButtonShown());
}

void targetBoxReadsWhatItShows(ControlsProbe &p)
{
    Controls &c = p.controls();
    // The text must come back exactly as set: "007" keeps its zeros, the full-width digits stay
    // full-width and an empty box is allowed. An implementation that stored a number would fail
    // here.
    for (const char *text : {"45", "", "007", "３０"}) {
        c.setTargetText(text);
        EXPECT_EQ(p.targetShown(), text);
        EXPECT_EQ(c.targetText(), text);
    }
}

void hiddenResultBoxKeepsItsText(ControlsProbe &p)
{
    Controls &c = p.controls();
    for (const ResultBox box : kBoxes) {
        const auto i = static_cast<int>(box);
        c.setResultBoxText(box, "B");
        c.setResultBoxVisible(box, true);
        EXPECT_TRUE(p.resultBoxShown(box)) << "box " << i;
        c.setResultBoxVisible(box, false);
        EXPECT_FALSE(p.resultBoxShown(box)) << "box " << i;
        EXPECT_EQ(c.resultBoxText(box), "B") << "box " << i;
        // Written while the box is hidden; the new text must be there once the box is shown again.
        c.setResultBoxText(box, "C");
        c.setResultBoxVisible(box, true);
        EXPECT_EQ(p.resultBoxTextShown(box), "C") << "box " << i;
        EXPECT_EQ(c.resultBoxText(box), "C") << "box " << i;
    }
    // The loop leaves all four boxes visible, so hiding the second shows whether the first is
    // touched.
    c.setResultBoxVisible(ResultBox::Second, false);
    EXPECT_TRUE(p.resultBoxShown(ResultBox::First)) << "each box shows and hides alone";
}

void resultListGrowsByReadingItBack(ControlsProbe &p)
{
    Controls &c = p.controls();
    c.setResultBoxText(ResultBox::Rest, "");
    // The list grows from "" to "D ", "D K " and "D K A ". A box that trimmed its text would end
    // up with "DKA " or "DKA", because each step appends to what it reads back.
    for (const char *letter : {"D ", "K ", "A "})
        c.setResultBoxText(ResultBox::Rest, c.resultBoxText(ResultBox::Rest) + letter);
    EXPECT_EQ(c.resultBoxText(ResultBox::Rest), "D K A ") << "the trailing space is kept";
    EXPECT_EQ(p.resultBoxTextShown(ResultBox::Rest), "D K A ");
    c.setResultBoxText(ResultBox::Rest, "");
    EXPECT_EQ(c.resultBoxText(ResultBox::Rest), "");
}

void bannerShowsItsText(ControlsProbe &p)
{
    for (const char *banner : {"４秒前", "実行中", ""}) {
        p.controls().setBanner(banner);
        EXPECT_EQ(p.bannerShown(), banner);
    }
}

void optionsReadAsTheHostTicksThem(ControlsProbe &p)
{
    for (const Option option : kOptions) {
        const auto i = static_cast<int>(option);
        // Clears the four options first, so that exactly one is ticked when they are read: a
        // mix-up between two options shows up as a wrong pair in the message.
        for (const Option other : kOptions)
            p.setTicked(other, false);
        p.setTicked(option, true);
        for (const Option other : kOptions)
            EXPECT_EQ(p.controls().isTicked(other), other == option)
                << "ticked " << i << ", read " << static_cast<int>(other);
        p.setTicked(option, false);
        EXPECT_FALSE(p.controls().isTicked(option)) << "option " << i;
    }
}

void runningTimeTimerTicksExactlyWhileEnabled(ControlsProbe &p)
{
    Controls &c = p.controls();
    c.disableTimer(Timer::RunningTime);
    EXPECT_FALSE(c.isTimerEnabled(Timer::RunningTime));
    EXPECT_FALSE(p.runningTimerTicks());
    c.enableTimer(Timer::RunningTime);
    // Enabled twice but disabled once below: enabling is a state, not a count, so one disable must
    // be enough to stop the ticks.
    c.enableTimer(Timer::RunningTime);
    EXPECT_TRUE(c.isTimerEnabled(Timer::RunningTime));
    EXPECT_TRUE(p.runningTimerTicks());
    EXPECT_FALSE(c.isTimerEnabled(Timer::Countdown)) << "the timers are separate";
    c.disableTimer(Timer::RunningTime);
    EXPECT_FALSE(c.isTimerEnabled(Timer::RunningTime));
    EXPECT_FALSE(p.runningTimerTicks()) << "no wake-ups once disabled";
}

// Timers are real on the widgets: allow for the event loop's own delays.
constexpr int kSlackMs = 60;

void countdownTicksAFullSecondAfterItIsEnabled(ControlsProbe &p)
{
    Controls &c = p.controls();
    EXPECT_FALSE(p.msToCountdownTick().has_value());
    c.enableTimer(Timer::Countdown);
    EXPECT_TRUE(c.isTimerEnabled(Timer::Countdown));
    ASSERT_TRUE(p.msToCountdownTick().has_value());
    // The upper limit is strict, as the remaining time can only shrink; the lower one allows 60 ms
    // for the reads, so 940 to 1000 passes.
    EXPECT_GE(*p.msToCountdownTick(), 1000 - kSlackMs);
    EXPECT_LE(*p.msToCountdownTick(), 1000);
}

void enablingAnEnabledCountdownChangesNothing(ControlsProbe &p)
{
    Controls &c = p.controls();
    c.enableTimer(Timer::Countdown);
    p.wait(300);
    c.enableTimer(Timer::Countdown);
    ASSERT_TRUE(p.msToCountdownTick().has_value());
    // After 300 ms of a 1000 ms tick at most 700 ms are left. Had the second enable restarted the
    // timer, close to 1000 would remain and this would fail. The lower limit is 700 - 3 * 60 =
    // 520, since the wait itself may run long.
    EXPECT_LE(*p.msToCountdownTick(), 700) << "the tick already under way stays where it was";
    EXPECT_GE(*p.msToCountdownTick(), 700 - 3 * kSlackMs);
}

void disablingTheCountdownStopsItsTicks(ControlsProbe &p)
{
    Controls &c = p.controls();
    c.enableTimer(Timer::Countdown);
    p.wait(300);
    c.disableTimer(Timer::Countdown);
    EXPECT_FALSE(c.isTimerEnabled(Timer::Countdown));
    EXPECT_FALSE(p.msToCountdownTick().has_value());
    // Disabling a stopped countdown is allowed and must not bring a tick back.
    c.disableTimer(Timer::Countdown);
    EXPECT_FALSE(p.msToCountdownTick().has_value());
    c.enableTimer(Timer::Countdown);
    ASSERT_TRUE(p.msToCountdownTick().has_value());
    EXPECT_GE(*p.msToCountdownTick(), 1000 - kSlackMs) << "enabled again, it waits a full second";
    c.disableTimer(Timer::Countdown);
}

void refusedTargetBeepsAndTellsTheHostOnly(ControlsProbe &p)
{
    Controls &c = p.controls();
    c.setTargetText("1.5");
    c.setUpperLine(3, "計算中");
    c.setResultBoxText(ResultBox::First, "A");
    const int beepsBefore = p.beeps();
    // Taken after the setup and before the refusal, so the comparison covers the refusal alone,
    // including the refused "1.5", which must stay in the box.
    const Shown before = shown(p);

    c.refuseTarget("挑戦時間には整数の秒数を入力してください");

    EXPECT_EQ(p.beeps(), beepsBefore + 1);
    EXPECT_EQ(p.targetRefusalShown(), "挑戦時間には整数の秒数を入力してください");
    // Stops the check here, because back() on an empty vector is undefined.
    ASSERT_FALSE(p.announcements().empty());
    EXPECT_EQ(p.announcements().back(), "挑戦時間には整数の秒数を入力してください") << "a screen reader says it";
    EXPECT_TRUE(shown(p) == before) << "no other control changes";

    c.refuseTarget("挑戦時間は-2147483648から2147483647までの整数の秒数で入力してください");
    EXPECT_EQ(p.targetRefusalShown(), "挑戦時間は-2147483648から2147483647までの整数の秒数で入力してください")
        << "a new refusal replaces the message";
}

void bannerAnnouncesWhatItShows(ControlsProbe &p)
{
    Controls &c = p.controls();
    // Announcements add up over the probe's life, so the comparison starts behind those already
    // made.
    const auto said = p.announcements().size();
    c.setBanner("４秒前");
    c.setBanner({});
    c.setBanner("実行中");
    // announcements() returns a new vector at each call; one copy is kept so that begin() and
    // end() belong to the same vector.
    const std::vector<std::string> all = p.announcements();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(said), all.end()),
              (std::vector<std::string>{"４秒前", "実行中"}))
        << "an emptied banner says nothing";
}

void announcementSaysItsTextAndChangesNoControl(ControlsProbe &p)
{
    Controls &c = p.controls();
    c.setUpperLine(2, "1.024");
    const Shown before = shown(p);
    c.announce("B 1.024");
    c.announce("1位 B、2位 D");
    const std::vector<std::string> all = p.announcements();
    // Without this, size() - 2 would wrap round to a huge index when fewer than two texts were
    // announced.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "B 1.024");
    EXPECT_EQ(all.back(), "1位 B、2位 D");
    EXPECT_TRUE(shown(p) == before);
}

} // namespace

// Pairs each check with the name that PrintTo() writes for it. The checks are private to this
// file, so one that is not listed here never runs.
std::vector<ContractCase> controlsContract()
{
    return {
        {"PanelLinesShowTheirOwnText", panelLinesShowTheirOwnText},
        {"PanelColourCoversFrameAndLines", panelColourCoversFrameAndLines},
        {"PrepareCaptionShowsItsText", prepareCaptionShowsItsText},
        {"ResultsButtonShowsAndHides", resultsButtonShowsAndHides},
        {"TargetBoxReadsWhatItShows", targetBoxReadsWhatItShows},
        {"HiddenResultBoxKeepsItsText", hiddenResultBoxKeepsItsText},
        {"ResultListGrowsByReadingItBack", resultListGrowsByReadingItBack},
        {"BannerShowsItsText", bannerShowsItsText},
        {"OptionsReadAsTheHostTicksThem", optionsReadAsTheHostTicksThem},
        {"RunningTimeTimerTicksExactlyWhileEnabled", runningTimeTimerTicksExactlyWhileEnabled},
        {"CountdownTicksAFullSecondAfterItIsEnabled", countdownTicksAFullSecondAfterItIsEnabled},
        {"EnablingAnEnabledCountdownChangesNothing", enablingAnEnabledCountdownChangesNothing},
        {"DisablingTheCountdownStopsItsTicks", disablingTheCountdownStopsItsTicks},
        {"RefusedTargetBeepsAndTellsTheHostOnly", refusedTargetBeepsAndTellsTheHostOnly},
        {"BannerAnnouncesWhatItShows", bannerAnnouncesWhatItShows},
        {"AnnouncementSaysItsTextAndChangesNoControl", announcementSaysItsTextAndChangesNoControl},
    };
}
