#pragma once

#include "controls.h"
#include "players.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// A fake of the window's controls: it keeps what each control shows, so a test
// reads as "after these events the panels show this", and it logs every write.
class RecordingControls final : public Controls
{
public:
    struct Panel
    {
        std::string upper;
        std::string lower;
        PanelColour colour = PanelColour::Neutral;
        bool operator==(const Panel &) const = default;
    };
    struct Box
    {
        std::string text;
        bool visible = false;
        bool operator==(const Box &) const = default;
    };
    // Everything the controls show, comparable as a whole.
    struct Screen
    {
        PerPlayer<Panel> panels{};
        std::string prepareCaption = "準備";
        bool resultsButtonVisible = true;
        std::string targetText = "30";
        std::array<Box, 4> resultBoxes{};
        std::string banner;
        bool runningTimerEnabled = false;
        bool countdownTimerEnabled = false;
        int countdownMsToTick = 0; // while enabled
        bool operator==(const Screen &) const = default;
    };

    static constexpr int kCountdownIntervalMs = 1000;

    Screen screen;
    std::map<Option, bool> ticked{{Option::ColourPanels, true}};
    std::vector<std::string> writes;
    std::vector<std::string> refusals;
    std::vector<std::string> announcements; // what a screen reader was asked to say, in order

    const Panel &panel(int player) const { return screen.panels[player]; }
    const Box &box(ResultBox which) const { return screen.resultBoxes[static_cast<std::size_t>(which)]; }
    void tick(Option option, bool on = true) { ticked[option] = on; }
    // Lets time pass for the countdown timer; its ticks come every second.
    void elapse(int ms);

    void setPanelColour(int player, PanelColour colour) override;
    void setUpperLine(int player, std::string_view text) override;
    void setLowerLine(int player, std::string_view text) override;
    void setPrepareCaption(std::string_view text) override;
    void setResultsButtonVisible(bool visible) override;
    std::string targetText() const override { return screen.targetText; }
    void setTargetText(std::string_view text) override;
    void setResultBoxVisible(ResultBox which, bool visible) override;
    void setResultBoxText(ResultBox which, std::string_view text) override;
    std::string resultBoxText(ResultBox which) const override { return box(which).text; }
    void setBanner(std::string_view text) override;
    bool isTicked(Option option) const override;
    void enableTimer(Timer timer) override;
    void disableTimer(Timer timer) override;
    bool isTimerEnabled(Timer timer) const override;
    void refuseTarget(std::string_view message) override;
    void announce(std::string_view text) override;

private:
    Box &mutableBox(ResultBox which) { return screen.resultBoxes[static_cast<std::size_t>(which)]; }
    bool &timerState(Timer timer);
};
