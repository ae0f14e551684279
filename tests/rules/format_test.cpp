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

INSTANTIATE_TEST_SUITE_P(Values, FormatTest,
                         ::testing::Values(FormatCase{0.0f, "0.000"}, FormatCase{0.5f, "0.500"},
                                           FormatCase{30.016f, "30.016"}, FormatCase{0.0625f, "0.063"},
                                           FormatCase{0.0004f, "0.000"}, FormatCase{123.456f, "123.456"},
                                           FormatCase{9.9996f, "10.000"}, FormatCase{86400.5f, "86400.500"}));

} // namespace
