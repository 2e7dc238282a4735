/*
 * Tests time-entry pricing from plain arithmetic up: priceTimeEntry for each quantity type and GST
 * basis, then the TimeEntryPrice builders and forSave. It then tests CalculateTimeEntry choosing
 * rates from the data file and recording prompts for sources it cannot find, and last the one-time
 * new time format notice. Only the database tests use PricingFixture; every amount check goes
 * through expectAmounts.
 */
#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/QuantitySettings.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/WorkType.h"
#include "framework/utility/UtilityClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/costing/pricing/PricingFixture.h"

namespace zarn::test {
namespace {

struct Amounts {
    const char* price;
    const char* gst;
    const char* inc;
};

// Besides the three amounts, checks two decimal places on the price and that GST equals inc minus
// price exactly, so amounts rounded separately from one another would fail.
void expectAmounts(const TimeEntryPrice& p, const Amounts& a)
{
    EXPECT_EQ(p.price, money(a.price));
    EXPECT_EQ(p.gst, money(a.gst));
    EXPECT_EQ(p.priceIncGST, money(a.inc));
    EXPECT_EQ(p.price.scale(), 2);
    EXPECT_EQ(p.priceIncGST - p.price, p.gst);
}

// Inclusive rates fix the amount including GST and leave the price as the remainder. For the same
// quantity, 200 exclusive gives 66.67 + 6.67 = 73.34, while 220 inclusive gives 73.33 − 6.67 =
// 66.66. Halves round away from zero, as the 0.005, -0.005 and 24.975 rows show.
TEST(PriceTimeEntryTest, ChargeAtRatesSplitByTheirGstBasis)
{
    struct Case {
        const char* type;
        const char* quantity;
        const char* perHour;
        const char* perDay;
        uint8_t basis;
        const char* rate;
        Amounts expected;
    };
    // Type "M" with 50 at 100.00 gives 83.333, priced 83.33 with GST 8.33, and inc is their sum
    // 91.66, not 91.67. "F" takes the quantity as the price and ignores both rates; "Q" prices 0;
    // GST::Free is priced here as exclusive, 200.00 plus 20.00.
    const Case cases[] = {
        {"X", "540001", "200", "0", GST::Exclusive, "10", {"300.00", "30.00", "330.00"}},
        {"H", "1", "110", "0", GST::Inclusive, "10", {"100.00", "10.00", "110.00"}},
        {"M", "50", "100", "0", GST::Exclusive, "10", {"83.33", "8.33", "91.66"}},
        {"D", "0.25", "0", "1000", GST::Exclusive, "10", {"250.00", "25.00", "275.00"}},
        {"F", "75.50", "200", "1000", GST::Exclusive, "10", {"75.50", "7.55", "83.05"}},
        {"X", "120001", "200", "0", GST::Exclusive, "10", {"66.67", "6.67", "73.34"}},
        {"X", "120001", "220", "0", GST::Inclusive, "10", {"66.66", "6.67", "73.33"}},
        {"X", "270001", "333", "0", GST::Exclusive, "10", {"249.75", "24.98", "274.73"}}, // GST 24.975
        {"M", "7", "250", "0", GST::Exclusive, "10", {"29.17", "2.92", "32.09"}},
        {"H", "1.5", "180", "0", GST::Exclusive, "12.5", {"270.00", "33.75", "303.75"}},
        {"H", "1", "100", "0", GST::Inclusive, "12.5", {"88.89", "11.11", "100.00"}},
        {"H", "2", "100", "0", GST::Free, "10", {"200.00", "20.00", "220.00"}},
        {"X", "6001", "0.30", "0", GST::Exclusive, "10", {"0.01", "0.00", "0.01"}},   // charge 0.005
        {"H", "-0.5", "0.01", "0", GST::Exclusive, "10", {"-0.01", "0.00", "-0.01"}}, // charge -0.005
        {"H", "0.04", "1", "0", GST::Exclusive, "12.5", {"0.04", "0.01", "0.05"}},    // GST 0.005
        {"Q", "2", "100", "800", GST::Exclusive, "10", {"0.00", "0.00", "0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.quantity << " at " << c.perHour << "/" << c.perDay
                                          << " basis " << int(c.basis) << " rate " << c.rate);
        const TimeRates rates{money(c.perHour), money(c.perDay), c.basis};
        expectAmounts(priceTimeEntry(money(c.quantity), QString::fromLatin1(c.type), rates, money(c.rate)), c.expected);
    }
}

TEST(TimeEntryPriceTest, AmountFieldsFollowTheOneTyped)
{
    struct Case {
        const char* what;
        TimeEntryPrice result;
        Amounts expected;
    };
    const Decimal ten = money("10");
    // From an inc amount, GST is the rounded tax share and the price is what remains: 33.33 gives
    // 3.03 and 30.30; 0.05 gives 0.00 and keeps 0.05; at 100%, 0.01 halves to 0.005 and rounds to
    // 0.01 GST. forSave keeps the inc amount when inclusive, else the price (GST::Free too), and
    // recomputes the others.
    const Case cases[] = {
        {"ex 100.00", TimeEntryPrice::fromPrice(money("100.00"), ten), {"100.00", "10.00", "110.00"}},
        {"ex 0.05", TimeEntryPrice::fromPrice(money("0.05"), ten), {"0.05", "0.01", "0.06"}}, // GST 0.005
        {"ex -0.05", TimeEntryPrice::fromPrice(money("-0.05"), ten), {"-0.05", "-0.01", "-0.06"}},
        {"ex at 0%", TimeEntryPrice::fromPrice(money("80.00"), money("0")), {"80.00", "0.00", "80.00"}},
        {"inc 110.00", TimeEntryPrice::fromPriceIncGST(money("110.00"), ten), {"100.00", "10.00", "110.00"}},
        {"inc 33.33", TimeEntryPrice::fromPriceIncGST(money("33.33"), ten), {"30.30", "3.03", "33.33"}},
        {"inc 0.05", TimeEntryPrice::fromPriceIncGST(money("0.05"), ten), {"0.05", "0.00", "0.05"}},
        {"inc 0.01 at 100%", TimeEntryPrice::fromPriceIncGST(money("0.01"), money("100")), {"0.00", "0.01", "0.01"}},
        {"GST typed", TimeEntryPrice::withGST(money("20.00"), money("1.50")), {"20.00", "1.50", "21.50"}},
        {"save, inclusive",
         TimeEntryPrice{money("1.00"), money("0.00"), money("110.00")}.forSave(GST::Inclusive, ten),
         {"100.00", "10.00", "110.00"}},
        {"save, exclusive",
         TimeEntryPrice{money("100.00"), money("3.00"), money("1.00")}.forSave(GST::Exclusive, ten),
         {"100.00", "10.00", "110.00"}},
        {"save, free",
         TimeEntryPrice{money("100.00"), money("0.00"), money("1.00")}.forSave(GST::Free, ten),
         {"100.00", "10.00", "110.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectAmounts(c.result, c.expected);
    }
}

class CalculateTimeEntryTest : public PricingFixture {
protected:
    // An ASSERT failing inside a void helper ends only the helper, not the test.
    void addUser(const char* id, const char* perHour)
    {
        Users u = ctx.file<Users>().prime();
        u.USERID = QString::fromLatin1(id);
        u.UserName = QString::fromLatin1(id);
        u.RATEPERHOUR = money(perHour).rounded(2);
        ASSERT_TRUE(isOk(ctx.file<Users>().insert(u)));
    }
    void addWorkType(const char* id, uint8_t gstType, const char* perHour)
    {
        WorkType t = ctx.file<WorkType>().prime();
        t.WORKTYPEID = QString::fromLatin1(id);
        t.Description = QString::fromLatin1(id);
        t.GSTType = gstType;
        t.RatePerHour = money(perHour).rounded(2);
        ASSERT_TRUE(isOk(ctx.file<WorkType>().insert(t)));
    }
    // Prices hours ("H") at a tax rate of 10; with multiFeeEarner false the tests expect the
    // matter's rates even when a fee earner and work type are given.
    TimeEntryPrice price(int32_t matter, const char* hours, const char* feeEarner, const char* feeType,
                         bool multiFeeEarner = true)
    {
        const PricingSettings settings{.taxRate = money("10.00"), .multiFeeEarner = multiFeeEarner};
        return CalculateTimeEntry(ctx, settings,
                                  {.matterCode = matter,
                                   .quantity = money(hours),
                                   .feeEarner = QString::fromLatin1(feeEarner),
                                   .feeType = QString::fromLatin1(feeType),
                                   .quantityType = QStringLiteral("H")});
    }
};

TEST_F(CalculateTimeEntryTest, RatesComeFromTheWorkTypeThenTheFeeEarnerThenTheMatter)
{
    const int32_t exclusive = addMatter(QStringLiteral("EXCL"), GST::Exclusive, "50");
    const int32_t inclusive = addMatter(QStringLiteral("INCL"), GST::Inclusive, "55");
    addUser("ANN", "100");
    addWorkType("ADVICE", GST::Inclusive, "110");
    addWorkType("COURT", GST::Exclusive, "300");

    struct Case {
        int32_t matter;
        const char* feeEarner;
        const char* feeType;
        bool multiFeeEarner;
        Amounts expected;
    };
    // Each case prices 2 hours: the matter's 50.00 gives 100.00, ANN's 100.00 gives 200.00, and
    // COURT's 300.00 gives 600.00, winning over ANN. ADVICE's inclusive 110.00 gives 220.00
    // including GST even on the exclusive matter, while ANN on the inclusive matter still prices
    // 200.00 before GST.
    const Case cases[] = {
        {exclusive, "", "", true, {"100.00", "10.00", "110.00"}}, // the matter's 50.00
        {inclusive, "", "", true, {"100.00", "10.00", "110.00"}}, // 55.00 including GST
        {exclusive, "ANN", "", true, {"200.00", "20.00", "220.00"}},
        {exclusive, "ANN", "COURT", true, {"600.00", "60.00", "660.00"}},
        {exclusive, "", "COURT", true, {"600.00", "60.00", "660.00"}},
        {exclusive, "ANN", "COURT", false, {"100.00", "10.00", "110.00"}}, // one fee earner: the matter's rates
        {exclusive, "ann ", "", true, {"200.00", "20.00", "220.00"}},      // ids ignore case and trailing blanks
        // Rates of the other GST basis than the matter's keep their price.
        {inclusive, "ANN", "", true, {"200.00", "20.00", "220.00"}},
        {exclusive, "", "ADVICE", true, {"200.00", "20.00", "220.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.matter << " [" << c.feeEarner << "] [" << c.feeType << "] " << c.multiFeeEarner);
        expectAmounts(price(c.matter, "2", c.feeEarner, c.feeType, c.multiFeeEarner), c.expected);
    }
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(CalculateTimeEntryTest, MissingSourcesAreToldAndPricingGoesOn)
{
    const int32_t matter = addMatter(QStringLiteral("EXCL"), GST::Exclusive, "50");
    addUser("ANN", "100");

    // An unknown work type leaves the fee earner's rates.
    expectAmounts(price(matter, "1", "ANN", "NOSUCH"), {"100.00", "10.00", "110.00"});
    // An unknown fee earner leaves the matter's.
    expectAmounts(price(matter, "1", "BOB", ""), {"50.00", "5.00", "55.00"});
    // Each missing source records one message and pricing falls to the next source; clear()
    // empties the recorder so the next count starts from zero.
    ASSERT_EQ(prompts().messages().size(), 2u);
    EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("Couldn't locate work type with id : NOSUCH"));
    EXPECT_EQ(prompts().messages()[1].text, QStringLiteral("Couldn't locate user with id : BOB"));
    prompts().clear();

    // No matter: the fee earner's rates still price the entry.
    expectAmounts(price(999, "1", "ANN", ""), {"100.00", "10.00", "110.00"});
    // Nothing to price from: every amount is 0.
    expectAmounts(price(999, "1", "", ""), {"0.00", "0.00", "0.00"});
    ASSERT_EQ(prompts().messages().size(), 2u);
    for (const PromptMessage& m : prompts().messages()) {
        EXPECT_EQ(m.title, QStringLiteral("Calculate Time Entry"));
        EXPECT_EQ(m.text, QStringLiteral("No matter has been specified. Please make sure a matter has been selected"));
        EXPECT_EQ(m.icon, Icon::Information);
    }
}

TEST(NewTimeFormatNoticeTest, ShownUntilDismissedWithOk)
{
    UtilityClass settings;
    // answer sets the button the recorder replies with. Cancel leaves the notice due, and Ok
    // stores NewTimeFormatShown as "1", so the third call asks nothing and two messages are
    // recorded.
    prompts().answer(Button::Cancel);
    showNewTimeFormatNotice(settings);
    prompts().answer(Button::Ok);
    showNewTimeFormatNotice(settings);
    showNewTimeFormatNotice(settings); // no longer due: nothing is asked

    ASSERT_EQ(prompts().messages().size(), 2u);
    const PromptMessage& m = prompts().messages()[0];
    EXPECT_EQ(m.title, QStringLiteral("New Time Format"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Zarn has added a new time format!||")));
    EXPECT_EQ(m.buttons, Button::Ok | Button::Cancel);
    EXPECT_EQ(m.defaultButton, Button::Cancel);
    EXPECT_EQ(settings.GetSetting(QStringLiteral("Message"), QStringLiteral("NewTimeFormatShown")),
              QStringLiteral("1"));
}

} // namespace
} // namespace zarn::test
