#pragma once

#include <string>

// A new room's token: 128 bits from the system's cryptographic source, as 32
// lowercase hex digits. Only who has seen the room's code knows it.
std::string randomRoomToken();
