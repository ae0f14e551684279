#include "room_token.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace {

// Many rooms' tokens: 32 lowercase hex digits each, no two alike, and every
// digit at every place about as often as any other. A source that filled
// only some of the bits, or repeated itself, leaves a digit out somewhere.
TEST(RoomTokenTest, EveryRoomsTokenIsNewAndEveryDigitIsUsedEverywhere)
{
    constexpr int kRooms = 2000;
    constexpr std::size_t kDigits = 32;
    std::set<std::string> seen;
    std::array<std::array<int, 16>, kDigits> counts{};
    for (int room = 0; room < kRooms; ++room) {
        const std::string token = randomRoomToken();
        ASSERT_EQ(token.size(), kDigits) << token;
        for (std::size_t i = 0; i < kDigits; ++i) {
            const char c = token[i];
            const bool digit = c >= '0' && c <= '9';
            ASSERT_TRUE(digit || (c >= 'a' && c <= 'f')) << token;
            ++counts[i][static_cast<std::size_t>(digit ? c - '0' : c - 'a' + 10)];
        }
        EXPECT_TRUE(seen.insert(token).second) << "a token made twice: " << token;
    }
    for (std::size_t i = 0; i < kDigits; ++i) {
        for (std::size_t value = 0; value < 16; ++value) {
            // 125 expected, 10.8 the standard deviation: six of them either way, by chance less than once in a million
            // runs.
            EXPECT_GT(counts[i][value], 60) << "digit " << value << " at place " << i;
            EXPECT_LT(counts[i][value], 200) << "digit " << value << " at place " << i;
        }
    }
}

} // namespace
