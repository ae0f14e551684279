/*
 * Turns the text a phone sends into one typed message, and the game's own values into JSON text
 * for the phone. On the way in, size, syntax and shape are checked in that order, then the "type"
 * picks which fields are read. Each field reader gives an empty optional for a field that is
 * missing, of the wrong kind or out of range, and the caller turns that into a BadMessage, so a
 * refusal is an ordinary value. On the way out, enumerators become fixed words and each object is
 * written by one shared function. No state is kept between calls.
 */
#include "phone_message.h"

#include "players.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using nlohmann::json;

// An exact length in bytes, not a maximum: a session of any other length is refused.
constexpr std::size_t kSessionChars = 32;
// A refusal repeats the refused message's type only when it is one's length at most.
constexpr std::size_t kMaxTypeChars = 16;

std::optional<double> phoneTime(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    // Both ends are accepted. The upper one is 315,360,000,000 ms, or about 3.2e14 microseconds,
    // far inside the signed 64-bit range when a time is later multiplied by 1000.
    if (!std::isfinite(value) || value < 0 || value > kMaxPhoneMs)
        return std::nullopt;
    return value;
}

// Negative times are accepted, since the game's clock has an arbitrary start. A number written
// with a fraction, even 5.0, is refused.
std::optional<std::int64_t> gameTime(const json &object, const char *key)
{
    const auto it = object.find(key);
    // An unsigned value beyond the signed range would wrap in the conversion.
    if (it == object.end() || !it->is_number_integer()
        || (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxGameMicros)))
        return std::nullopt;
    const std::int64_t value = it->get<std::int64_t>();
    // Negative numbers are stored as signed, so the unsigned check above does not bound them; this
    // one does.
    if (value < -kMaxGameMicros || value > kMaxGameMicros)
        return std::nullopt;
    return value;
}

// A negative number parses as signed and a fraction as a float: neither counts.
std::optional<std::uint64_t> count(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned())
        return std::nullopt;
    const auto value = it->get<std::uint64_t>();
    // 2^53 itself still passes. Beyond it a page's numbers, which are doubles, can't tell
    // neighbours apart: 2^53 + 1 would read as 2^53. Zero passes too, so a caller that can't take
    // it must check for itself.
    return value > kMaxPhoneCount ? std::nullopt : std::optional<std::uint64_t>(value);
}

// The letter must be exactly one byte, so an empty string, a longer one or a character of several
// UTF-8 bytes gives no player, as does a key for which playerForKey returns 0.
std::optional<int> player(const json &object)
{
    const auto it = object.find("letter");
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto &letter = it->get_ref<const std::string &>();
    if (letter.size() != 1)
        return std::nullopt;
    const int n = playerForKey(static_cast<unsigned char>(letter[0]));
    return n == 0 ? std::nullopt : std::optional<int>(n);
}

// Refusals made here carry only their reason; parsePhoneMessage adds the type and number from the
// same object. Fields that a type doesn't use are ignored.
PhoneMessage parseObject(const json &object)
{
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string())
        return BadMessage{"no type", {}, {}};
    const auto &name = type->get_ref<const std::string &>();

    if (name == "hello") {
        HelloMessage hello;
        // A missing session and a null one mean the same, and leave hello.session empty. An empty
        // string is refused, as its length is wrong.
        if (const auto session = object.find("session"); session != object.end() && !session->is_null()) {
            if (!session->is_string() || session->get_ref<const std::string &>().size() != kSessionChars)
                return BadMessage{"bad session", {}, {}};
            hello.session = session->get<std::string>();
        }
        // The page's clock origin, in milliseconds since 1970: only compared.
        const auto origin = object.find("clock");
        // Unlike the phone's times, the origin has no range: it is never converted, so a negative
        // one does no harm.
        if (origin == object.end() || !origin->is_number() || !std::isfinite(origin->get<double>()))
            return BadMessage{"bad clock", {}, {}};
        hello.clockOrigin = origin->get<double>();
        return hello;
    }
    if (name == "pick") {
        const auto n = player(object);
        if (!n)
            return BadMessage{"bad letter", {}, {}};
        return PickMessage{*n};
    }
    if (name == "clock") {
        const auto sent = phoneTime(object, "t0");
        if (!sent)
            return BadMessage{"bad time", {}, {}};
        return ClockRequestMessage{*sent};
    }
    if (name == "clocked") {
        const auto sent = phoneTime(object, "t0");
        const auto received = phoneTime(object, "t3");
        const auto game = gameTime(object, "g");
        // Whether the answer came back after the request was sent is not checked here;
        // PhonePresses::report refuses a negative trip.
        if (!sent || !received || !game)
            return BadMessage{"bad time", {}, {}};
        return ClockReportMessage{*sent, *game, *received};
    }
    if (name == "press") {
        const auto n = player(object);
        const auto seq = count(object, "seq");
        const auto round = count(object, "round");
        const auto at = phoneTime(object, "t");
        if (!n)
            return BadMessage{"bad letter", {}, {}};
        // Sequence numbers start at 1, so 0 is refused, while round 0 is accepted. The test for a
        // missing seq must come before the one that reads it.
        if (!seq || *seq == 0 || !round || !at)
            return BadMessage{"bad press", {}, {}};
        return PressMessage{*n, *seq, *round, *at};
    }
    if (name == "leave")
        return LeaveMessage{};
    return BadMessage{"unknown type", {}, {}};
}

// Nothing the game sends can throw on the server's thread, whatever a text holds.
std::string text(const json &message)
{
    // By default dump throws on invalid UTF-8; the replace handler writes U+FFFD in its place. The
    // -1 keeps the output on one line.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string letterText(int player)
{
    return std::string(1, letterOf(player));
}

// Checks the range before asking for a letter, so 0, which stands for no player, goes out as null.
json letterOrNull(int player)
{
    return player >= 1 && player <= kPlayerCount ? json(letterText(player)) : json(nullptr);
}

const char *panelStateText(PanelState state)
{
    // There is no default case, so a compiler that warns of unhandled enumerators can point out a
    // new one; the return below the switch covers a value that is none of them.
    switch (state) {
    case PanelState::Idle:
        return "idle";
    case PanelState::Ready:
        return "ready";
    case PanelState::Running:
        return "running";
    case PanelState::Measured:
        return "measured";
    case PanelState::Stopped:
        return "stopped";
    }
    return "idle";
}

const char *phaseStateText(PhaseState state)
{
    switch (state) {
    case PhaseState::Idle:
        return "idle";
    case PhaseState::Open:
        return "open";
    case PhaseState::Armed:
        return "armed";
    case PhaseState::Countdown:
        return "countdown";
    case PhaseState::Started:
        return "started";
    }
    return "idle";
}

const char *pressResultText(PressResult result)
{
    switch (result) {
    case PressResult::Started:
        return "started";
    case PressResult::Stopped:
        return "stopped";
    case PressResult::Ignored:
        return "ignored";
    case PressResult::Late:
        return "late";
    }
    // A value outside the enumeration is told as ignored, so the phone is not told that a clock
    // started or stopped.
    return "ignored";
}

const char *leftReasonText(LeftReason reason)
{
    switch (reason) {
    case LeftReason::GivenBack:
        return "given back";
    case LeftReason::Freed:
        return "freed";
    case LeftReason::Away:
        return "away";
    }
    return "given back";
}

} // namespace

PhoneMessage parsePhoneMessage(std::string_view text)
{
    // Checked before parsing, so that an oversized text costs no parsing; exactly
    // kMaxPhoneMessageBytes is still accepted.
    if (text.size() > kMaxPhoneMessageBytes)
        return BadMessage{"too large", {}, {}};
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    const json parsed = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        return BadMessage{"not JSON", {}, {}};
    if (!parsed.is_object())
        return BadMessage{"not an object", {}, {}};
    PhoneMessage message = parseObject(parsed);
    // A refusal names what it refuses, so that the page never guesses.
    if (auto *bad = std::get_if<BadMessage>(&message)) {
        // For example, {"type":"press","seq":7} is refused for its letter, and leaves here with
        // type "press" and seq 7. A type over the limit leaves bad->type empty, and encodeError
        // then omits it.
        if (const auto type = parsed.find("type");
            type != parsed.end() && type->is_string() && type->get_ref<const std::string &>().size() <= kMaxTypeChars)
            bad->type = type->get<std::string>();
        bad->seq = count(parsed, "seq");
    }
    return message;
}

std::string messageType(const PhoneMessage &message)
{
    // There is no catch-all overload, so a new alternative in PhoneMessage won't compile until it
    // is named here. The words must stay the same as those parseObject compares with.
    struct Names
    {
        std::string operator()(const BadMessage &bad) const { return bad.type; }
        std::string operator()(const HelloMessage &) const { return "hello"; }
        std::string operator()(const PickMessage &) const { return "pick"; }
        std::string operator()(const ClockRequestMessage &) const { return "clock"; }
        std::string operator()(const ClockReportMessage &) const { return "clocked"; }
        std::string operator()(const PressMessage &) const { return "press"; }
        std::string operator()(const LeaveMessage &) const { return "leave"; }
    };
    return std::visit(Names{}, message);
}

// The views point at string literals, so they stay valid however long a caller keeps them.
std::string_view phoneErrorText(PhoneError error)
{
    switch (error) {
    case PhoneError::BadMessage:
        return "bad message";
    case PhoneError::OutOfOrder:
        return "out of order";
    case PhoneError::LetterTaken:
        return "letter taken";
    case PhoneError::JoiningClosed:
        return "joining closed";
    case PhoneError::Full:
        return "full";
    case PhoneError::NotYourLetter:
        return "not your letter";
    case PhoneError::ClockUnknown:
        return "clock unknown";
    case PhoneError::PressFromTheFuture:
        return "press from the future";
    case PhoneError::InUse:
        return "in use";
    case PhoneError::TooManyLetters:
        return "too many letters";
    case PhoneError::TooFast:
        return "too fast";
    }
    return "bad message";
}

std::string encodeWelcome(std::string_view session, std::uint64_t acked, std::uint64_t round, int letter)
{
    // A braced list becomes a JSON object only while each element is a pair that begins with a
    // string; otherwise it would turn into an array.
    return text(json{{"type", "welcome"},
                     {"session", session},
                     {"acked", acked},
                     {"round", round},
                     {"letter", letterOrNull(letter)}});
}

std::string encodeLetters(const PerPlayer<bool> &taken, bool open)
{
    // Made an array from the start, so that with no letter taken the page gets [] and not null.
    json letters = json::array();
    // Stays true only if no player number from 1 to kPlayerCount is free.
    bool full = true;
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (taken[n])
            letters.push_back(letterText(n));
        else
            full = false;
    }
    return text(json{{"type", "letters"}, {"taken", letters}, {"full", full}, {"open", open}});
}

std::string encodeJoined(int letter)
{
    return text(json{{"type", "joined"}, {"letter", letterOrNull(letter)}});
}

std::string encodeLeft(LeftReason reason)
{
    return text(json{{"type", "left"}, {"reason", leftReasonText(reason)}});
}

std::string encodePanel(int letter, std::uint64_t round, const PhonePanel &panel, std::optional<double> sincePhoneMs)
{
    // panel.startedMicros is not sent, being on the game's clock; the caller passes that moment on
    // the phone's clock as sincePhoneMs, and "since" is null without it.
    return text(json{{"type", "panel"},
                     {"letter", letterOrNull(letter)},
                     {"round", round},
                     {"state", panelStateText(panel.state)},
                     {"elapsed", panel.elapsed},
                     {"diff", panel.diff},
                     {"place", panel.place},
                     {"late", panel.late},
                     {"ticking", panel.ticking},
                     {"since", sincePhoneMs ? json(*sincePhoneMs) : json(nullptr)}});
}

std::string encodePhase(std::uint64_t round, const RoundPhase &phase)
{
    return text(
        json{{"type", "phase"}, {"round", round}, {"state", phaseStateText(phase.state)}, {"left", phase.secondsLeft}});
}

std::string encodeClock(double sentMs, std::int64_t gameMicros)
{
    // The phone sends both values back in its "clocked" report, and PhonePresses::report compares
    // them for exact equality. They survive the trip: the library writes a double so that it reads
    // back the same, and game times within kMaxGameMicros are far below 2^53.
    return text(json{{"type", "clock"}, {"t0", sentMs}, {"g", gameMicros}});
}

std::string encodeAck(std::uint64_t seq)
{
    return text(json{{"type", "ack"}, {"seq", seq}});
}

std::string encodeDone(std::uint64_t seq, PressResult result)
{
    return text(json{{"type", "done"}, {"seq", seq}, {"result", pressResultText(result)}});
}

std::string encodeError(PhoneError error, std::string_view of, std::optional<std::uint64_t> seq)
{
    json message{{"type", "error"}, {"error", phoneErrorText(error)}};
    // Unknown parts are left out of the object altogether, not sent as null or an empty string.
    if (!of.empty())
        message["of"] = of;
    if (seq)
        message["seq"] = *seq;
    return text(message);
}
