#pragma once

// What a player's press did. Every outcome but the first two leaves the game
// as it was, and says why.
enum class PressOutcome {
    Started,          // the player's clock started
    Stopped,          // the player's clock stopped; the result is recorded
    KeysClosed,       // no round takes presses now
    BeforeKeysOpened, // stamped before the keys last opened
    BeforeStart,      // a stop stamped before its own start
    Finished,         // the player's result is already in
    NotAPlayer,       // no player 1 to 26
};
