/*
 * Checks the pricing routines that convert, show and total quantities, each against a table of
 * cases. ConvertQuantity rewrites the caller's quantity and type in place and returns an entry
 * that depends only on the target type. An unknown target is reported through the shared prompt
 * recorder, which is checked to be empty after the successful conversions. GetFormattedQuantity
 * and quantityText turn values into display text, and QuantityTotals is fed with add, read through
 * hours and days, and reset by clear.
 */
#include <optional>

#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/GetFormattedQuantity.h"
#include "costing/pricing/QuantityTotals.h"
#include "tests/common/PromptRecorder.h"
#include "tests/costing/pricing/PricingTestSupport.h"

namespace zarn::test {
namespace {

// The entry expected back whenever the target type is X.
const QuantityEntry kTimeEntry{QStringLiteral("@T1"), 360000};
// The entry expected back for every other known target type.
const QuantityEntry kNumberEntry{QStringLiteral("@n17.2"), 1};

TEST(ConvertQuantityTest, ConvertsThroughWholeMinutes)
{
    struct Case {
        const char* from;
        const char* quantity;
        const char* to;
        const char* expected;
    };
    // Rows read from-type, quantity, to-type, expected. X values are minutes times 6000 plus one,
    // so H 1.33 is 79.8 minutes, cut to 79, and 79 * 6000 + 1 = 474001. Going back, 540001 is 90
    // minutes, which as days is 90 / 480 = 0.1875, shown as 0.19.
    const Case cases[] = {
        {"H", "1.33", "X", "474001"}, // 79.80 minutes: the fraction is dropped
        {"X", "474001", "H", "1.32"}, // 79 / 60 = 1.3166...
        {"X", "540001", "H", "1.50"},   {"X", "540001", "M", "90.00"},
        {"X", "540001", "D", "0.19"},                                // 90 / 480 = 0.1875
        {"D", "1.00", "M", "480.00"},   {"D", "0.01", "X", "24001"}, // 4.80 minutes
        {"H", "2.50", "D", "0.31"},                                  // 150 / 480 = 0.3125
        {"H", "0.01", "M", "0.00"},                                  // 0.60 minutes
        {"X", "5971", "H", "0.02"},   // 0.995 rounds to 1.00 before the fraction is dropped
        {"X", "480000", "H", "1.33"}, // a timer's value without the +1: 79.99983 -> 80
        {"M", "90.00", "F", "0.00"},    {"X", "540001", "F", "0.00"},
        {"F", "75.50", "X", "1"},                                   // no time: 0:00
        {"F", "75.50", "H", "0.00"},    {"Q", "5.00", "H", "0.00"}, // an unknown present type has no minutes
        {"H", "1.50", "H", "1.50"},                                 // already of that type
        {"X", "540001", "X", "540001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " " << c.quantity << " -> " << c.to);
        Decimal quantity = money(c.quantity);
        QString type = QString::fromLatin1(c.from);
        // quantity and type are passed by reference and come back holding the converted value and
        // the target type.
        const std::optional<QuantityEntry> entry = ConvertQuantity(QString::fromLatin1(c.to), quantity, type);
        EXPECT_EQ(quantity, money(c.expected));
        EXPECT_EQ(type, QString::fromLatin1(c.to));
        EXPECT_EQ(entry, QString::fromLatin1(c.to) == QStringLiteral("X") ? kTimeEntry : kNumberEntry);
    }
    // No case here produces a prompt, not even F or the unknown source type Q.
    EXPECT_TRUE(prompts().messages().empty());
}

TEST(ConvertQuantityTest, UnknownNewTypeIsToldAndKeepsTheQuantity)
{
    Decimal quantity = money("1.50");
    QString type = QStringLiteral("H");
    // The result is empty, yet the caller's type has already become Q.
    EXPECT_FALSE(ConvertQuantity(QStringLiteral("Q"), quantity, type).has_value());
    EXPECT_EQ(quantity, money("1.50"));
    EXPECT_EQ(type, QStringLiteral("Q"));
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("Unknown Quantity type Q"));
    EXPECT_TRUE(prompts().messages()[0].title.isEmpty());
}

TEST(GetFormattedQuantityTest, ReadableTexts)
{
    struct Case {
        const char* text;
        const char* type;
        const char* condition;
        bool ownWindow;
        const char* expected;
    };
    // With F, text is shown only when there is a condition and the quantity is not in its own
    // window, as in "75.50(Fixed)"; Q follows the same pattern with "Unknown". X drops its extra
    // one before dividing, so 1 gives "0 min" and 366001 gives 61 minutes, "1 hr 1 min". X's zero
    // reads "0 min" while H's reads "0 hrs".
    const Case cases[] = {
        {"1", "H", "", true, "1 hr"},
        {"1.00", "H", "", true, "1 hr"},   // compared as a number
        {"2.5", "H", "", true, "2.5 hrs"}, // shown as the caller's text
        {"0", "H", "", true, "0 hrs"},
        {"1", "M", "", true, "1 min"},
        {"90", "M", "", true, "90 mins"},
        {"1", "D", "", true, "1 day"},
        {"2", "D", "", true, "2 days"},
        {"0", "X", "", true, "0 min"},
        {"1", "X", "", true, "0 min"},
        {"6001", "X", "", true, "1 min"},
        {"270001", "X", "", true, "45 mins"},
        {"360001", "X", "", true, "1 hr"},
        {"366001", "X", "", true, "1 hr 1 min"},
        {"540001", "X", "", true, "1 hr 30 mins"},
        {"720001", "X", "", true, "2 hrs"},
        {"108000001", "X", "", true, "300 hrs"}, // past what a byte of hours holds
        {"75.50", "F", "", true, ""},
        {"75.50", "F", "x", true, ""},
        {"75.50", "F", "", false, ""},
        {"75.50", "F", "x", false, "75.50(Fixed)"},
        {"3", "Q", "x", false, "Unknown"},
        {"3", "Q", "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " " << c.type << " [" << c.condition << "] " << c.ownWindow);
        EXPECT_EQ(GetFormattedQuantity(QString::fromLatin1(c.text), QString::fromLatin1(c.type),
                                       QString::fromLatin1(c.condition), c.ownWindow),
                  QString::fromLatin1(c.expected));
    }
}

TEST(GetFormattedQuantityTest, QuantityTextIsTheShortestDecimal)
{
    // Trailing zeros and a bare point are dropped while the sign stays, so 540001.00 prints as
    // 540001.
    const std::pair<const char*, const char*> cases[] = {{"2.50", "2.5"},  {"540001.00", "540001"}, {"0.00", "0"},
                                                         {"1.05", "1.05"}, {"-0.50", "-0.5"},       {"10", "10"}};
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(quantityText(money(value)), QString::fromLatin1(text));
    }
}

TEST(QuantityTotalsTest, HoursAndDaysAreSummedExactlyAndRoundedOnce)
{
    struct Entry {
        const char* quantity;
        const char* type;
    };
    struct Case {
        std::vector<Entry> entries;
        const char* hours;
        const char* days;
    };
    // Minutes are summed exactly before the single rounding. Three 120001 X entries are 20 minutes
    // each, 60 minutes in all, or 1.00 hour, where 0.33 per entry would give 0.99. D goes into
    // days, not hours, and F counts toward neither.
    const Case cases[] = {
        {{{"540001", "X"}, {"45", "M"}, {"2", "H"}}, "4.25", "0.00"},
        {{{"1.50", "H"}, {"30", "M"}, {"450001", "X"}}, "3.25", "0.00"},
        {{{"120001", "X"}, {"120001", "X"}, {"120001", "X"}}, "1.00", "0.00"}, // 0.99 if rounded per entry
        {{{"1", "M"}, {"1", "M"}, {"1", "M"}}, "0.05", "0.00"},                // 0.06 if rounded per entry
        {{{"0.5", "D"}, {"1", "H"}, {"75.50", "F"}}, "1.00", "0.50"},
        {{{"0", "X"}, {"1", "X"}}, "0.00", "0.00"}, // no time, and 0:00
    };
    for (const Case& c : cases) {
        QuantityTotals totals;
        for (const Entry& e : c.entries)
            totals.add(money(e.quantity), QString::fromLatin1(e.type));
        SCOPED_TRACE(c.hours);
        EXPECT_EQ(totals.hours(), money(c.hours));
        EXPECT_EQ(totals.days(), money(c.days));
        // clear must bring the totals back to zero for the next use.
        totals.clear();
        EXPECT_EQ(totals.hours(), money("0"));
    }
}

} // namespace
} // namespace zarn::test
