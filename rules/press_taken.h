#pragma once

// How a phone's press was timed, for the host to see. Every press but a late
// one is timed at its touch.
enum class PressTaken {
    AtTouch,      // within what the link's round trips explain
    AfterSilence, // earlier than that, explained only by a time the game heard nothing from the phone
    Late,         // explained by nothing: timed at the earliest its arrival explains
};
