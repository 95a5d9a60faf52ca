#include "engine/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmorand {
namespace {

TEST(TextValue, ReadsTheNumberATextBeginsWith) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"20", 20},          {" 2.5 sec", 2.5},  {"1,5", 1},        {"1 2", 12},
        {"1e2", 100},        {"-3", -3},         {"abc", 0},        {"", 0},
        {"\t\n7", 7},        {"+4", 4},          {".5", 0.5},       {"-.5", -0.5},
        {"1.2.3", 1.2},      {"2E-1x", 0.2},     {"3e", 3},         {"3e+", 3},
        {"&H1F", 31},        {"&hff", 255},      {"&O17", 15},      {"&o8", 0},
        {"&X1", 0},          {"- 3", -3},        {"1e2 5", 1e25},   {".", 0},
        {"12abc", 12},       {"\r5", 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(text_value(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(TextValue, HugeAndTinyExponentsDoNotFail) {
    EXPECT_TRUE(std::isinf(text_value("1e999")));
    EXPECT_EQ(text_value("1e-999"), 0.0);
    EXPECT_TRUE(std::isinf(text_value("-1e999")) && text_value("-1e999") < 0);
}

TEST(ToInt16, RoundsTiesToEvenAndChecksTheRange) {
    EXPECT_EQ(to_int16(2.5), 2);
    EXPECT_EQ(to_int16(3.5), 4);
    EXPECT_EQ(to_int16(-2.5), -2);
    EXPECT_EQ(to_int16(32767.4), 32767);
    EXPECT_EQ(to_int16(-32768.4), -32768);
    EXPECT_THROW(to_int16(32767.5), OverflowError);
    EXPECT_THROW(to_int16(-32768.6), OverflowError);
    EXPECT_THROW(to_int16(std::numeric_limits<double>::infinity()), OverflowError);
    EXPECT_EQ(to_int16(int32_t{-32768}), -32768);
    EXPECT_THROW(to_int16(int32_t{32768}), OverflowError);
}

TEST(ToInt32, RoundsTiesToEvenAndChecksTheRange) {
    EXPECT_EQ(to_int32(511.5), 512);
    EXPECT_EQ(to_int32(682.5), 682);
    EXPECT_EQ(to_int32(2147483647.4), 2147483647);
    EXPECT_THROW(to_int32(2147483647.5), OverflowError);
}

TEST(ToInt16Clamped, GivesTheNearestEndOfTheRange) {
    EXPECT_EQ(to_int16_clamped(99999), 32767);
    EXPECT_EQ(to_int16_clamped(-99999), -32768);
    EXPECT_EQ(to_int16_clamped(3.5), 4);
    EXPECT_EQ(to_int16_clamped(std::numeric_limits<double>::infinity()), 32767);
}

}  // namespace
}  // namespace pelmorand
