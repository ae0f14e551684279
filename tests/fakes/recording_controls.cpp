/*
 * Stands in for the window in tests by keeping its state in memory. The setters and the timer
 * switches store the new state in screen and append a line of text to writes, so a test can check
 * both the final state and the order of operations. Spoken texts collect in announcements, and
 * refused targets in refusals as well; neither of those two operations adds to writes.
 */
#include "recording_controls.h"

void RecordingControls::setPanelColour(int player, PanelColour colour)
{
    screen.panels.at(player).colour = colour;
    writes.push_back("colour " + std::to_string(player));
}

void RecordingControls::setUpperLine(int player, std::string_view text)
{
    screen.panels.at(player).upper = text;
    // Player 3 set to "1.500" is logged as "upper 3 1.500"; a write is logged even if the text is
    // unchanged.
    writes.push_back("upper " + std::to_string(player) + " " + std::string(text));
}

void RecordingControls::setLowerLine(int player, std::string_view text)
{
    screen.panels.at(player).lower = text;
    writes.push_back("lower " + std::to_string(player) + " " + std::string(text));
}

void RecordingControls::setPrepareCaption(std::string_view text)
{
    screen.prepareCaption = text;
    writes.push_back("caption " + std::string(text));
}

void RecordingControls::setResultsButtonVisible(bool visible)
{
    screen.resultsButtonVisible = visible;
    writes.emplace_back(visible ? "show results button" : "hide results button");
}

void RecordingControls::setTargetText(std::string_view text)
{
    screen.targetText = text;
    writes.push_back("target " + std::string(text));
}

void RecordingControls::setResultBoxVisible(ResultBox which, bool visible)
{
    mutableBox(which).visible = visible;
    // The box is logged by its enum value, so reordering ResultBox changes the expected lines.
    writes.push_back((visible ? "show box " : "hide box ") + std::to_string(static_cast<int>(which)));
}

void RecordingControls::setResultBoxText(ResultBox which, std::string_view text)
{
    mutableBox(which).text = text;
    writes.push_back("box " + std::to_string(static_cast<int>(which)) + " " + std::string(text));
}

void RecordingControls::setBanner(std::string_view text)
{
    screen.banner = text;
    writes.push_back("banner " + std::string(text));
    // Clearing the banner is logged as a write but says nothing, as the contract requires.
    if (!text.empty())
        announcements.emplace_back(text);
}

bool RecordingControls::isTicked(Option option) const
{
    // An option no test has set reads as unticked; find() leaves the map unchanged, which this
    // const method needs.
    const auto found = ticked.find(option);
    return found != ticked.end() && found->second;
}

// Returns a reference so that enabling and disabling can assign through it.
bool &RecordingControls::timerState(Timer timer)
{
    return timer == Timer::RunningTime ? screen.runningTimerEnabled : screen.countdownTimerEnabled;
}

// Moves the countdown's phase without firing a tick. Whole intervals change nothing, so only the
// remainder counts: with a 1000 ms interval and 700 left, 800 more gives -100, wrapped to 900.
// Landing exactly on a tick leaves a full interval.
void RecordingControls::elapse(int ms)
{
    if (!screen.countdownTimerEnabled)
        return;
    screen.countdownMsToTick -= ms % kCountdownIntervalMs;
    if (screen.countdownMsToTick <= 0)
        screen.countdownMsToTick += kCountdownIntervalMs;
}

void RecordingControls::enableTimer(Timer timer)
{
    // An enabled timer keeps the tick it has under way.
    if (timer == Timer::Countdown && !screen.countdownTimerEnabled)
        screen.countdownMsToTick = kCountdownIntervalMs;
    // Set only after the test above, which must still see the old state to know whether a new
    // interval begins.
    timerState(timer) = true;
    writes.emplace_back(timer == Timer::RunningTime ? "enable running timer" : "enable countdown timer");
}

// Leaves the remaining milliseconds as they are; the next enable starts a full interval anyway.
void RecordingControls::disableTimer(Timer timer)
{
    timerState(timer) = false;
    writes.emplace_back(timer == Timer::RunningTime ? "disable running timer" : "disable countdown timer");
}

bool RecordingControls::isTimerEnabled(Timer timer) const
{
    return timer == Timer::RunningTime ? screen.runningTimerEnabled : screen.countdownTimerEnabled;
}

// The message is also announced, since a screen reader must say it.
void RecordingControls::refuseTarget(std::string_view message)
{
    refusals.emplace_back(message);
    announcements.emplace_back(message);
}

void RecordingControls::announce(std::string_view text)
{
    announcements.emplace_back(text);
}
