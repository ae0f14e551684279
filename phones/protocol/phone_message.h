#pragma once

#include "phone_panel.h"
#include "players.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The messages between a phone's page and the game: small JSON objects named
// by their "type". Phone times are milliseconds of the page's high-resolution
// clock; game times are microseconds of the game's clock.

// The largest message either side sends; the server refuses a larger one.
// The largest the game sends, a welcome or a full letters list, is well below.
inline constexpr std::size_t kMaxPhoneMessageBytes = 512;

// A phone's clock reads from 0 at the page's load, and the game's from an
// arbitrary start: ten years of either is more than any party, and keeps
// every conversion between them exact in 64 bits.
inline constexpr double kMaxPhoneMs = 10.0 * 365 * 24 * 3600 * 1000;
inline constexpr std::int64_t kMaxGameMicros = std::int64_t{10} * 365 * 24 * 3600 * 1'000'000;
// Sequence numbers and rounds are counted by the page, exact up to 2^53.
inline constexpr std::uint64_t kMaxPhoneCount = std::uint64_t{1} << 53;

// The first message on every connection. A phone that joined before names
// its session; clockOrigin tells the page's clock apart from the one it had
// before a reload (or another tab's).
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

// Why a message was refused, for the log; the phone is told "bad message",
// with the message's type and number where it names them.
struct BadMessage
{
    std::string reason;
    std::string type;
    std::optional<std::uint64_t> seq;
};

using PhoneMessage = std::variant<BadMessage, HelloMessage, PickMessage, ClockRequestMessage, ClockReportMessage,
                                  PressMessage, LeaveMessage>;

PhoneMessage parsePhoneMessage(std::string_view text);
// The message's "type", as the phone sent it; empty when it named none.
std::string messageType(const PhoneMessage &message);

// What the game tells a phone that it refused.
enum class PhoneError {
    BadMessage,
    OutOfOrder,
    LetterTaken,
    JoiningClosed,
    Full,
    NotYourLetter,
    ClockUnknown,
    PressFromTheFuture,
    InUse,          // another connection took this phone's session
    TooManyLetters, // the phone's guest (its address) holds as many letters as one may
    TooFast,        // the phone's guest picks and gives back faster than the room lets it
};

// Why a phone no longer holds its letter.
enum class LeftReason {
    GivenBack, // the phone gave it back
    Freed,     // the host freed it
    Away,      // the phone was away too long
};

std::string_view phoneErrorText(PhoneError error);

// The game's messages to a phone. `letter` is a player number, 0 for none.
std::string encodeWelcome(std::string_view session, std::uint64_t acked, std::uint64_t round, int letter);
// taken: per player number (index 0 unused), whether a phone may not pick it;
// open: whether this phone may pick at all (joining is open, and the host has
// not sent its guest away).
std::string encodeLetters(const PerPlayer<bool> &taken, bool open);
std::string encodeJoined(int letter);
std::string encodeLeft(LeftReason reason);
// sincePhoneMs: when a running clock started, on the phone's clock.
std::string encodePanel(int letter, std::uint64_t round, const PhonePanel &panel, std::optional<double> sincePhoneMs);
std::string encodePhase(std::uint64_t round, const RoundPhase &phase);
std::string encodeClock(double sentMs, std::int64_t gameMicros);
std::string encodeAck(std::uint64_t seq);
std::string encodeDone(std::uint64_t seq, PressResult result);
// of, seq: the refused message's type and, for a press, its number.
std::string encodeError(PhoneError error, std::string_view of = {}, std::optional<std::uint64_t> seq = {});
