/*
 * Runs each case from controlsContract() as a test of its own against RecordingControls. A case's
 * check receives only the probe: it works the fake through controls(), setTicked() and wait(),
 * then reads the outcome back through the other methods. Each test gets a new fixture and with it
 * a new fake, so no case sees what another left behind.
 */
#include "controls_contract.h"
#include "controls_probe.h"
#include "recording_controls.h"

#include <gtest/gtest.h>

namespace {

// Reads the recording fake the way the contract reads a window.
class RecordingProbe final : public ControlsProbe
{
public:
    Controls &controls() override { return m_controls; }
    std::string upperLineShown(int player) const override { return m_controls.panel(player).upper; }
    std::string lowerLineShown(int player) const override { return m_controls.panel(player).lower; }
    std::optional<PanelColour> panelColourShown(int player) const override { return m_controls.panel(player).colour; }
    std::string prepareCaptionShown() const override { return m_controls.screen.prepareCaption; }
    bool resultsButtonShown() const override { return m_controls.screen.resultsButtonVisible; }
    std::string targetShown() const override { return m_controls.screen.targetText; }
    bool resultBoxShown(ResultBox box) const override { return m_controls.box(box).visible; }
    std::string resultBoxTextShown(ResultBox box) const override { return m_controls.box(box).text; }
    std::string bannerShown() const override { return m_controls.screen.banner; }
    void setTicked(Option option, bool ticked) override { m_controls.tick(option, ticked); }
    // An empty optional means the timer is off, which a plain count could not tell apart from a
    // tick due in 0 ms.
    std::optional<int> msToCountdownTick() const override
    {
        if (!m_controls.screen.countdownTimerEnabled)
            return std::nullopt;
        return m_controls.screen.countdownMsToTick;
    }
    void wait(int ms) override { m_controls.elapse(ms); }
    // The number of beeps is taken from the list of refusals, so one refusal counts as one beep.
    int beeps() const override { return static_cast<int>(m_controls.refusals.size()); }
    // The latest refusal is the one on show. The empty check has to come first, because back() on
    // an empty vector is undefined.
    std::string targetRefusalShown() const override
    {
        return m_controls.refusals.empty() ? std::string() : m_controls.refusals.back();
    }
    std::vector<std::string> announcements() const override { return m_controls.announcements; }
    bool runningTimerTicks() const override { return m_controls.screen.runningTimerEnabled; }

private:
    RecordingControls m_controls;
};

class RecordingControlsContract : public ::testing::TestWithParam<ContractCase>
{
protected:
    RecordingProbe probe;
};

TEST_P(RecordingControlsContract, Holds)
{
    GetParam().check(probe);
}

// The row's name becomes part of the test's name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Contract, RecordingControlsContract, ::testing::ValuesIn(controlsContract()),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
