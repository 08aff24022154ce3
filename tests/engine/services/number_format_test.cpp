/*
 * Pins the exact text that numbers are shown as: fixed-point rounding and digit groups for
 * doubles, the coarser rounding of singles, other separators, and templates with numbered items.
 * The tests are tables or lists of value and expected text and share no state.
 */
#include "engine/services/number_format.h"

#include <gtest/gtest.h>

namespace bz {
namespace {

TEST(NumberFormatTest, FixedPointWithGroups) {
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {0, "N0", "0"},
        {999, "N0", "999"},
        {1000, "N0", "1,000"},
        {1234567, "N0", "1,234,567"},
        {-1234567, "N0", "-1,234,567"},
        {1234.5, "N2", "1,234.50"},
        {1234.5, "N", "1,234.50"},
        {0.25, "N1", "0.3"},  // halves go away from zero
        {-0.25, "N1", "-0.3"},
        {0.35, "N1", "0.4"},  // 0.35 is stored just below; 15 significant digits restore it
        {1.005, "N2", "1.01"},
        {2.5, "N0", "3"},
        {-2.5, "N0", "-3"},
        {999.96, "N1", "1,000.0"},  // the carry reaches a new group
        {-0.4, "N0", "0"},          // nothing left to be negative
        {0.004, "N2", "0.00"},
        {0.005, "N2", "0.01"},
        {12345.678, "F1", "12345.7"},
        {1e21, "N0", "1,000,000,000,000,000,000,000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
}

TEST(NumberFormatTest, SinglesRoundToSevenDigitsFirst) {
    // 1.05f is 1.04999995...; as a float it reads 1.050000 and then rounds up.
    EXPECT_EQ(FormatSingle(1.05f, "N1"), "1.1");
    // The same float widened to a double keeps 15 digits, 1.04999995231628, which lies below the
    // half and rounds down.
    EXPECT_EQ(FormatNumber(static_cast<double>(1.05f), "N1"), "1.0");
    EXPECT_EQ(FormatSingle(2.147483647e9f / 1e9f, "N2"), "2.15");
    // Seven digits give 999.4990, so one decimal rounds up to 999.5.
    EXPECT_EQ(FormatSingle(999.499f, "N1"), "999.5");
    EXPECT_EQ(FormatSingle(1.005f, "N2"), "1.01");  // 1.00499999..., 1.005000 at 7 digits
    EXPECT_EQ(FormatSingle(99.999f, "N1"), "100.0");
    EXPECT_EQ(FormatSingle(12.345f, "N1"), "12.3");
    // The value has eight digits. Rounding to seven gives 1.677722e7, so the last digit shown is a
    // zero.
    EXPECT_EQ(FormatSingle(16777215.0f, "N0"), "16,777,220");
}

TEST(NumberFormatTest, OtherLocalesAndNonFinite) {
    // The fields are the decimal mark, the group mark, the minus sign and the group size.
    NumberLocale de{",", ".", "-", 3};
    EXPECT_EQ(FormatNumber(1234567.891, "N2", de), "1.234.567,89");
    // A group size of 0 turns grouping off, even though a group mark is set.
    NumberLocale none{".", ",", "-", 0};
    EXPECT_EQ(FormatNumber(1234567, "N0", none), "1234567");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), "N0"), "NaN");
    EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity(), "N0"), "-Infinity");
}

TEST(NumberFormatTest, CompositeFormats) {
    EXPECT_EQ(FormatComposite("{0}/{1}", 0, 6), "0/6");
    EXPECT_EQ(FormatComposite("+${0}", 10), "+$10");
    EXPECT_EQ(FormatComposite("${0}{1}", "1.0", "k"), "$1.0k");
    EXPECT_EQ(FormatComposite("{1} then {0}", 1, 2), "2 then 1");
    EXPECT_EQ(FormatComposite("{0:N0} coins", 1234567), "1,234,567 coins");
    // 2.25 is exact in binary, so this is a true half and goes away from zero.
    EXPECT_EQ(FormatComposite("{0:N1}", 2.25), "2.3");
    // A float argument is formatted as a float. Widened to a double it would show the digits of
    // 0.100000001490116.
    EXPECT_EQ(FormatComposite("{0}", 0.1f), "0.1");
    EXPECT_EQ(FormatComposite("{0}", -3), "-3");
    // Doubled braces stand for literal ones: the outer pairs become { and }, and the {0} between
    // them becomes 5.
    EXPECT_EQ(FormatComposite("{{{0}}}", 5), "{5}");
    // Items that cannot be filled stay as written.
    EXPECT_EQ(FormatComposite("{2}/{x}/{0", 1), "{2}/{x}/{0");
}

}  // namespace
}  // namespace bz
