#pragma once

#include "clock.h"

#include <cstdint>

// The game's clock as the window uses it: besides its readings, it stamps the
// window's key presses with the moment their keys went down, as near as it can tell.
class KeyPressClock : public Clock
{
public:
    // The time of a key press on this clock, given its key event's timestamp
    // (milliseconds on the platform's own base, as Qt reports it), taken as
    // the event is handled; never before an earlier press's stamp.
    virtual std::int64_t keyPressTime(std::uint64_t eventTimestamp) = 0;
};
