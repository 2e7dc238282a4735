/*
 * Checks Decimal, a fixed-point number held as integer units and a scale, the count of digits
 * after the point. It covers text parsing and printing, rounding and truncation, arithmetic across
 * scales, and overflow. Products and quotients pass through Decimal::Exact, which keeps values
 * such as one third exact until a result is rounded or truncated. An overflow yields an invalid
 * value that spreads through later operations and prints as "####".
 */
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/Decimal.h"
#include "tests/common/Decimals.h"

using namespace zarn;

namespace {

using zarn::test::dec;

} // namespace

TEST(Decimal, TextRoundTripKeepsTheScale)
{
    struct Case {
        const char* text;
        int64_t units;
        int scale;
    };
    // Each text gives units and scale: "-1234.56" is -123456 units at scale 2, and "0.00" keeps
    // scale 2 when printed back.
    const Case cases[] = {
        {"0", 0, 0},      {"-1234.56", -123456, 2}, {"0.00", 0, 2},
        {"12.5", 125, 1}, {"-0.000001", -1, 6},     {"9223372036854775807", std::numeric_limits<int64_t>::max(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Decimal d = dec(c.text);
        EXPECT_EQ(d.units(), c.units);
        EXPECT_EQ(d.scale(), c.scale);
        EXPECT_EQ(d.toText(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(Decimal(-5, 2).toText(), u"-0.05");
    // The int64 minimum at scale 2 has a magnitude with no positive int64 counterpart, yet it
    // still prints exactly.
    EXPECT_EQ(Decimal(std::numeric_limits<int64_t>::min(), 2).toText(), u"-92233720368547758.08");
}

TEST(Decimal, FromTextRefusesAnythingButThePlainForm)
{
    // Refused: an empty string, a lone minus, ".5", a plus sign, spaces, grouping commas, a
    // currency sign, exponents, seven decimal places, a second point and one past the int64
    // maximum.
    for (const char* bad :
         {"", "-", ".5", "1,000.00", "$5", " 1", "1 ", "1.2345678", "+1", "1e3", "9223372036854775808", "1.2.3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Decimal::fromText(QString::fromLatin1(bad)).has_value());
    }
}

TEST(Decimal, RoundingIsHalfAwayFromZero)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.005", "1.01"}, {"-1.005", "-1.01"}, {"2.344", "2.34"}, {"-2.344", "-2.34"}, {"2.345", "2.35"},
        {"0.004", "0.00"}, {"-0.005", "-0.01"}, {"7", "7.00"},     {"1.5", "1.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Half away from zero: 1.005 goes to 1.01 and -0.005 to -0.01, while 0.004 goes to 0.00
        // and 7 gains two zeros.
        EXPECT_EQ(dec(c.in).rounded(2).toText(), QString::fromLatin1(c.out));
        // The same through the exact intermediate.
        EXPECT_EQ((dec(c.in) * Decimal(1)).rounded(2).toText(), QString::fromLatin1(c.out));
    }
    EXPECT_EQ(dec("2.5").rounded(0).toText(), u"3");
    EXPECT_EQ(dec("-2.5").rounded(0).toText(), u"-3");
}

TEST(Decimal, TruncationCutsTowardsZero)
{
    const struct {
        const char* in;
        int scale;
        const char* out;
    } cases[] = {
        {"1.009", 2, "1.00"},         {"-1.009", 2, "-1.00"}, {"2.999", 0, "2"},
        {"-2.999", 0, "-2"},          {"1.25", 2, "1.25"},    {"-0.5", 0, "0"},
        {"0.004", 2, "0.00"},         {"7", 2, "7.00"},       {"1.5", 4, "1.5000"},
        {"123.456789", 3, "123.456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " to " + std::to_string(c.scale));
        // Truncating to a larger scale pads with zeros, so 1.5 to scale 4 gives 1.5000. To a
        // smaller scale it drops digits, so -0.5 to scale 0 gives 0.
        EXPECT_EQ(dec(c.in).truncated(c.scale).toText(), QString::fromLatin1(c.out));
        EXPECT_EQ((dec(c.in) * Decimal(1)).truncated(c.scale).toText(), QString::fromLatin1(c.out));
    }
    // A fraction that never ends is cut, not rounded up.
    EXPECT_EQ((Decimal(2) / 3).truncated(2).toText(), u"0.66");
    EXPECT_EQ((Decimal(-2) / 3).truncated(2).toText(), u"-0.66");
    EXPECT_FALSE(Decimal::invalid().truncated(2).isValid());
    // Moving the int64 maximum to scale 2 needs units a hundred times larger, which overflow, so
    // the result is invalid.
    EXPECT_FALSE(Decimal(std::numeric_limits<int64_t>::max(), 0).truncated(2).isValid());
}

TEST(Decimal, AddAndSubtractAreExactAtTheLargerScale)
{
    const Decimal sum = dec("0.1") + dec("0.02");
    EXPECT_EQ(sum.toText(), u"0.12");
    EXPECT_EQ(sum.scale(), 2);
    Decimal total(0, 2);
    for (int i = 0; i < 10; ++i)
        total += dec("0.10");
    // Ten times 0.10 at scale 2 is 1.00, which compares equal to 1 at scale 0.
    EXPECT_EQ(total, Decimal(1));
    EXPECT_EQ((dec("100.00") - dec("0.001")).toText(), u"99.999");
}

TEST(Decimal, GstSplitAndProducts)
{
    // The GST part of an inclusive amount, rounded once where it is stored.
    const Decimal rate = dec("10.00");
    const Decimal inc = dec("220.00");
    // With a rate of 10.00, 220.00 × 10 / 110 is exactly 20, so rounding leaves 20.00 and the
    // exclusive part is 200.00.
    const Decimal gst = (inc * rate / (100 + rate)).rounded(2);
    EXPECT_EQ(gst.toText(), u"20.00");
    EXPECT_EQ((inc - gst).toText(), u"200.00");

    // An hour and a half at 350.00 an hour; a third of 100.00.
    EXPECT_EQ((dec("1.5") * dec("350.00")).rounded(2).toText(), u"525.00");
    EXPECT_EQ((dec("100.00") / 3).rounded(2).toText(), u"33.33");
    // -100 / 3 × 2 is -66.666..., which rounds half away from zero to -66.67.
    EXPECT_EQ((dec("-100.00") / 3 * 2).rounded(2).toText(), u"-66.67");
    // The intermediate stays exact through the whole expression: (1/3) * 3 is 1.
    EXPECT_EQ((Decimal(1) / 3 * 3).rounded(6).toText(), u"1.000000");
    EXPECT_EQ(((Decimal(1) / 3) + (Decimal(2) / 3)).rounded(0).toText(), u"1");
    EXPECT_EQ((Decimal(1) / 3 - Decimal(1) / 3).sign(), 0);
}

TEST(Decimal, DivisionByZeroGivesZero)
{
    // Dividing by zero gives a valid zero, not an invalid value. This holds for a zero at scale 2
    // and for a zero computed from other values.
    EXPECT_EQ((dec("123.45") / Decimal(0, 2)).rounded(2).toText(), u"0.00");
    EXPECT_EQ((dec("123.45") / (Decimal(1) - Decimal(1))).rounded(2), Decimal(0));
    EXPECT_TRUE((dec("5") / 0).rounded(2).isValid());
}

TEST(Decimal, OverflowGivesAnInvalidValueThatSpreads)
{
    const Decimal big(std::numeric_limits<int64_t>::max(), 0);
    const Decimal overflowed = big + Decimal(1);
    EXPECT_FALSE(overflowed.isValid());
    EXPECT_FALSE((overflowed - Decimal(1)).isValid());
    EXPECT_FALSE((overflowed * Decimal(0)).rounded(2).isValid());
    EXPECT_FALSE((-big - Decimal(2)).isValid());
    EXPECT_FALSE((-Decimal(std::numeric_limits<int64_t>::min(), 0)).isValid());
    // Adding scale is an overflow too: the value does not fit in cents.
    EXPECT_FALSE(big.rounded(2).isValid());
    int64_t units = 0;
    EXPECT_FALSE(big.unitsAt(2, units));
    EXPECT_FALSE((big * big).rounded(0).isValid());
    EXPECT_FALSE(Decimal::fromWhole(std::numeric_limits<int64_t>::max() / 10, 2).isValid());
    EXPECT_EQ(Decimal::invalid().toText(), u"####");
    // A large intermediate that comes back into range is fine.
    EXPECT_EQ((big * Decimal(4) / Decimal(8)).rounded(0).units(), std::numeric_limits<int64_t>::max() / 2 + 1);
    // A chain that lands exactly on the bottom of the working range, which has
    // no positive counterpart, is an overflow too: its sign cannot be turned.
    const Decimal::Exact low(Decimal(std::numeric_limits<int64_t>::min(), 0));
    // The int64 minimum times its negation is -2^126, and doubled it is -2^127. That product is
    // expected invalid, while -2^126 alone stays valid.
    const Decimal::Exact bottom = low * -low * Decimal::Exact(2);
    EXPECT_FALSE(bottom.isValid());
    EXPECT_FALSE((-bottom).rounded(0).isValid());
    EXPECT_FALSE((bottom * bottom).isValid());
    EXPECT_TRUE((low * -low).isValid());
}

TEST(Decimal, ComparesAcrossScales)
{
    EXPECT_EQ(dec("1.5"), dec("1.50"));
    EXPECT_EQ(dec("1.500000"), dec("1.5"));
    EXPECT_NE(dec("1.5"), dec("1.51"));
    EXPECT_LT(dec("1.49"), dec("1.5"));
    EXPECT_GT(dec("-1.4"), dec("-1.41"));
    EXPECT_LT(dec("-0.01"), Decimal(0));
    EXPECT_EQ(Decimal(0, 2), Decimal(0));
    EXPECT_EQ(dec("12.30").abs(), dec("-12.3").abs());
    const Decimal bad = Decimal::invalid();
    // An invalid value is unequal even to itself and unordered against zero, the way a
    // floating-point NaN compares.
    EXPECT_FALSE(bad == bad);
    EXPECT_TRUE((bad <=> Decimal(0)) == std::partial_ordering::unordered);
}
