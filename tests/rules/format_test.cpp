/*
 * Checks the two functions that turn times into panel text, one test for each row of a table.
 * formatSeconds() rounds to three decimals; formatShownDifference() gives the gap between the
 * target and the time as shown, without a sign. The PrintTo friends let a failing row print its
 * values instead of its bytes.
 */
#include "seconds_format.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    float seconds;
    const char *text;

    friend void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.seconds << " -> " << c.text; }
};

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, SecondsShowThreeDecimals)
{
    EXPECT_EQ(formatSeconds(GetParam().seconds), GetParam().text);
}

// 0.0625 is exact in binary and rounds up to 0.063, where rounding half to even would give 0.062.
// 9.9996 carries into the whole seconds.
INSTANTIATE_TEST_SUITE_P(Values, FormatTest,
                         ::testing::Values(FormatCase{0.0f, "0.000"}, FormatCase{0.5f, "0.500"},
                                           FormatCase{30.016f, "30.016"}, FormatCase{0.0625f, "0.063"},
                                           FormatCase{0.0004f, "0.000"}, FormatCase{123.456f, "123.456"},
                                           FormatCase{9.9996f, "10.000"}, FormatCase{86400.5f, "86400.500"},
                                           FormatCase{3000000.0f, "3000000.000"}));

struct DifferenceCase
{
    // Covers the full 32-bit range: the smallest target and 1 s are 2147483649 s apart, more than
    // this type can hold.
    std::int32_t targetSec;
    float elapsedSec;
    const char *text;

    friend void PrintTo(const DifferenceCase &c, std::ostream *os)
    {
        *os << c.targetSec << " s less " << c.elapsedSec << " -> " << c.text;
    }
};

class DifferenceTest : public ::testing::TestWithParam<DifferenceCase>
{
};

TEST_P(DifferenceTest, TheShownDifferenceIsTheTargetLessTheShownTime)
{
    // The time is rounded before it is subtracted: 9.9996 shows as 10.000, so a target of 30
    // leaves 20.000, not 20.0004.
    EXPECT_EQ(formatShownDifference(GetParam().targetSec, GetParam().elapsedSec), GetParam().text);
}

// Targets as large as the box can hold: their thousandths pass 32 bits.
INSTANTIATE_TEST_SUITE_P(Values, DifferenceTest,
                         ::testing::Values(DifferenceCase{30, 29.5f, "0.500"}, DifferenceCase{30, 30.016f, "0.016"},
                                           DifferenceCase{30, 9.9996f, "20.000"}, DifferenceCase{0, 0.25f, "0.250"},
                                           DifferenceCase{3000000, 1.0f, "2999999.000"},
                                           DifferenceCase{2147483647, 0.5f, "2147483646.500"},
                                           DifferenceCase{-2147483647 - 1, 1.0f, "2147483649.000"},
                                           DifferenceCase{-5, 0.016f, "5.016"}));

} // namespace
