#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// The messages a phone's page sends: small JSON objects named by their "type".
// Phone times are milliseconds of the page's high-resolution clock; game
// times are microseconds of the game's clock.

inline constexpr std::size_t kMaxPhoneMessageBytes = 512;

// The first message on every connection. A phone that joined before names
// its session; clockOrigin tells the page's clock apart from the one it had
// before a reload.
struct HelloMessage
{
    std::string session;
    double clockOrigin = 0;
};

struct PickMessage
{
    int player = 0;
};

struct ClockRequestMessage
{
    double sentMs = 0;
};

// The phone's report of one finished exchange: the request's time, the
// game's answer, and when the answer came back.
struct ClockReportMessage
{
    double sentMs = 0;
    std::int64_t gameMicros = 0;
    double receivedMs = 0;
};

struct PressMessage
{
    int player = 0;
    std::uint64_t seq = 0;
    std::uint64_t round = 0;
    double phoneMs = 0;
};

// The phone gives its letter back.
struct LeaveMessage
{
};

struct BadMessage
{
    std::string reason;
};

using PhoneMessage = std::variant<BadMessage, HelloMessage, PickMessage, ClockRequestMessage, ClockReportMessage,
                                  PressMessage, LeaveMessage>;

PhoneMessage parsePhoneMessage(std::string_view text);
