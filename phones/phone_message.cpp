/*
 * Turns a phone's text into one typed message, or into a BadMessage with the reason.
 * parsePhoneMessage() checks the size and that the text is a JSON object, then parseObject()
 * chooses by "type" and reads the fields through helpers that return nothing for a missing,
 * mistyped or out-of-range one. Whether a message fits the session's state is left to PhoneRoom.
 */
#include "phone_message.h"

#include "players.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

namespace {

using nlohmann::json;

// A phone's clock reads from 0 at the page's load; ten years of it is more
// than any party, and keeps every conversion to microseconds exact in 64 bits.
constexpr double kMaxPhoneMs = 10.0 * 365 * 24 * 3600 * 1000;
constexpr std::size_t kSessionChars = 32;

std::optional<double> phoneTime(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    // Both ends are allowed. The upper one is 315,360,000,000 ms, about 3.15e14 microseconds,
    // which a double still holds exactly, being below 2^53.
    if (!std::isfinite(value) || value < 0 || value > kMaxPhoneMs)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> count(const json &object, const char *key)
{
    const auto it = object.find(key);
    // The parser marks only whole numbers without a minus as unsigned, so -1 and 1.0 are refused
    // here; 0 passes, and a caller that needs more checks for it.
    if (it == object.end() || !it->is_number_unsigned())
        return std::nullopt;
    return it->get<std::uint64_t>();
}

std::optional<int> player(const json &object)
{
    const auto it = object.find("letter");
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto &letter = it->get_ref<const std::string &>();
    if (letter.size() != 1)
        return std::nullopt;
    // Without the cast a byte above 127 could become a negative key code.
    const int n = playerForKey(static_cast<unsigned char>(letter[0]));
    return n == 0 ? std::nullopt : std::optional<int>(n);
}

PhoneMessage parseObject(const json &object)
{
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string())
        return BadMessage{"no type"};
    const auto &name = type->get_ref<const std::string &>();

    if (name == "hello") {
        HelloMessage hello;
        // A missing or null session means a phone without one; the field then stays empty, which
        // PhoneRoom takes as a new guest.
        if (const auto session = object.find("session"); session != object.end() && !session->is_null()) {
            if (!session->is_string() || session->get_ref<const std::string &>().size() != kSessionChars)
                return BadMessage{"bad session"};
            hello.session = session->get<std::string>();
        }
        // The page's clock origin, in milliseconds since 1970: only compared.
        const auto origin = object.find("clock");
        if (origin == object.end() || !origin->is_number() || !std::isfinite(origin->get<double>()))
            return BadMessage{"bad clock"};
        hello.clockOrigin = origin->get<double>();
        return hello;
    }
    if (name == "pick") {
        const auto n = player(object);
        if (!n)
            return BadMessage{"bad letter"};
        return PickMessage{*n};
    }
    if (name == "clock") {
        const auto sent = phoneTime(object, "t0");
        if (!sent)
            return BadMessage{"bad time"};
        return ClockRequestMessage{*sent};
    }
    if (name == "clocked") {
        const auto sent = phoneTime(object, "t0");
        const auto received = phoneTime(object, "t3");
        const auto game = object.find("g");
        if (!sent || !received || game == object.end() || !game->is_number_integer())
            return BadMessage{"bad time"};
        return ClockReportMessage{*sent, game->get<std::int64_t>(), *received};
    }
    if (name == "press") {
        const auto n = player(object);
        const auto seq = count(object, "seq");
        const auto round = count(object, "round");
        const auto at = phoneTime(object, "t");
        if (!n)
            return BadMessage{"bad letter"};
        // Numbers start at 1 because a session's acked count starts at 0: a press numbered 0 would
        // pass for a resend. Round 0 is allowed.
        if (!seq || *seq == 0 || !round || !at)
            return BadMessage{"bad press"};
        return PressMessage{*n, *seq, *round, *at};
    }
    if (name == "leave")
        return LeaveMessage{};
    return BadMessage{"unknown type"};
}

} // namespace

PhoneMessage parsePhoneMessage(std::string_view text)
{
    if (text.size() > kMaxPhoneMessageBytes)
        return BadMessage{"too large"};
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, tested
    // next.
    const json parsed = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        return BadMessage{"not JSON"};
    if (!parsed.is_object())
        return BadMessage{"not an object"};
    return parseObject(parsed);
}
