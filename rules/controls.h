#pragma once

#include <string>
#include <string_view>

// The window's controls as the game rules see them. Texts are UTF-8.
// Players are numbered 1 to 26 (A to Z).

enum class PanelColour { Neutral, Running, Finished };

// The four result boxes: first place, second, third, and fourth place onward.
enum class ResultBox { First, Second, Third, Rest };

// The option check boxes, read at the moment a rule needs them.
enum class Option { HideResults, ColourPanels, RunningTime, SimultaneousStart };

enum class Timer {
    RunningTime, // refreshes the running clocks' lower lines
    Countdown,   // one tick a second; its first tick comes one second after it is enabled
};

class Controls
{
public:
    virtual ~Controls() = default;

    // Colours the panel's frame and both of its lines alike.
    virtual void setPanelColour(int player, PanelColour colour) = 0;
    virtual void setUpperLine(int player, std::string_view text) = 0;
    virtual void setLowerLine(int player, std::string_view text) = 0;

    virtual void setPrepareCaption(std::string_view text) = 0;
    virtual void setResultsButtonVisible(bool visible) = 0;

    virtual std::string targetText() const = 0;
    virtual void setTargetText(std::string_view text) = 0;

    // A hidden box keeps its text.
    virtual void setResultBoxVisible(ResultBox box, bool visible) = 0;
    virtual void setResultBoxText(ResultBox box, std::string_view text) = 0;
    virtual std::string resultBoxText(ResultBox box) const = 0;

    virtual void setBanner(std::string_view text) = 0;

    virtual bool isTicked(Option option) const = 0;

    // Enabling an enabled timer changes nothing; a timer ticks exactly while enabled.
    virtual void enableTimer(Timer timer) = 0;
    virtual void disableTimer(Timer timer) = 0;
    virtual bool isTimerEnabled(Timer timer) const = 0;

    // Shows the host why the target box holds no usable number, beeps and
    // announces it; changes no other control.
    virtual void refuseTarget(std::string_view message) = 0;

    // Has a screen reader say a text now; changes no control. (Setting a
    // non-empty banner announces it too.)
    virtual void announce(std::string_view text) = 0;
};
