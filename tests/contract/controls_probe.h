#pragma once

#include "controls.h"

#include <optional>
#include <string>
#include <vector>

// What an implementation of the controls shows, read the way a person would
// see it rather than through the operations under test, plus what the host
// does to the window by hand (ticking options) and the passing of time.
class ControlsProbe
{
public:
    virtual ~ControlsProbe() = default;

    virtual Controls &controls() = 0;

    virtual std::string upperLineShown(int player) const = 0;
    virtual std::string lowerLineShown(int player) const = 0;
    // None when the frame and the two lines do not all show the same colour.
    virtual std::optional<PanelColour> panelColourShown(int player) const = 0;
    virtual std::string prepareCaptionShown() const = 0;
    virtual bool resultsButtonShown() const = 0;
    virtual std::string targetShown() const = 0;
    virtual bool resultBoxShown(ResultBox box) const = 0;
    virtual std::string resultBoxTextShown(ResultBox box) const = 0;
    virtual std::string bannerShown() const = 0;

    virtual void setTicked(Option option, bool ticked) = 0;

    // How long until the countdown timer's next tick; none while no tick is coming.
    virtual std::optional<int> msToCountdownTick() const = 0;
    // Lets the given time pass.
    virtual void wait(int ms) = 0;

    virtual int beeps() const = 0;
    // The message the host is shown about the target; empty when none is.
    virtual std::string targetRefusalShown() const = 0;
    // What a screen reader has been asked to say, in order.
    virtual std::vector<std::string> announcements() const = 0;
    // Whether the running-time timer's ticks are coming.
    virtual bool runningTimerTicks() const = 0;
};
