/*
 * Tests checkTimeEntry, the check run before a time entry is saved, with the shared prompt
 * recorder playing the user. Answers are queued beforehand, and the shown texts and the returned
 * focus field are compared. walk pins down each form's order of checks by saving a faulty entry
 * again and again, mending one fault or answering one question Yes per round. Further cases cover
 * the zero questions, the largest X quantity kept as hh:mm, and how the in-place form rewrites
 * amounts from the matter's GST basis.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "costing/pricing/TimeEntryPrice.h"
#include "costing/timecosting/TimeEntryChecks.h"
#include "dictionary/tables/WorkItems.h"
#include "tests/common/Decimals.h"
#include "tests/common/PromptRecorder.h"

namespace zarn::test {
namespace {

using Field = TimeEntryField;

// Passes the checks, so each test spoils only the fields it studies.
WorkItems goodEntry()
{
    WorkItems w;
    w.JobCode = 1;
    w.ItemType = 1;
    w.ItemDate = 80000;
    w.Quantity = dec("540001.00");
    w.QuantityType = QStringLiteral("X");
    w.Price = dec("300.00");
    w.GST = dec("30.00");
    w.PriceIncGST = dec("330.00");
    w.AdditionalText = QStringLiteral("Drafting");
    return w;
}

// One refusal of a walk: what is shown, where the focus goes, and how the
// entry is mended (or the question answered Yes) before the next save.
struct Stop {
    QString shown; // "title|text"
    Field focus;
    std::function<void(WorkItems&)> mend; // empty: a question, answered Yes next time
};

// An entry failing every check is saved again and again; each attempt must
// stop at the next check of the form's order, with its text and focus.
void walk(TimeEntryForm form, WorkItems w, const std::vector<Stop>& stops)
{
    // Each rerun starts from the first check. Every question already answered Yes is asked again
    // and needs a queued Yes ahead of this round's No.
    int yes = 0;
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.shown.toStdString());
        prompts().clear();
        for (int i = 0; i < yes; ++i)
            prompts().answer(Button::Yes);
        // When this stop is an error rather than a question, the No stays unused and the next
        // clear discards it.
        prompts().answer(Button::No); // this stop's question, when it is one
        const TimeEntryCheck c = checkTimeEntry(w, form, GST::Exclusive);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.focus, stop.focus);
        ASSERT_FALSE(prompts().shown().isEmpty());
        // Earlier texts in the list are the questions re-asked and answered Yes.
        EXPECT_EQ(prompts().shown().back(), stop.shown);
        if (stop.mend)
            stop.mend(w);
        else
            ++yes;
    }
    prompts().clear();
    for (int i = 0; i < yes; ++i)
        prompts().answer(Button::Yes);
    // With every fault mended and every question answered Yes, the entry passes and the queued
    // answers are all used up.
    EXPECT_TRUE(checkTimeEntry(w, form, GST::Exclusive).ok);
    EXPECT_FALSE(prompts().unansweredLeft());
}

// Breaks each field a check looks at: no date, blank text, item type 2, zero quantity, unknown
// type Q and zero price.
WorkItems failingEverything()
{
    WorkItems w = goodEntry();
    w.ItemDate = 0;
    w.AdditionalText = QStringLiteral("   ");
    w.ItemType = 2;
    w.Quantity = Decimal(0, 2);
    w.QuantityType = QStringLiteral("Q");
    w.Price = Decimal(0, 2);
    return w;
}

const QString kNoDate = QStringLiteral("Time Costing|You must enter a date!");
const QString kNoText = QStringLiteral("Time Costing|You need to enter some text for the item");
const QString kZeroQuantity = QStringLiteral("Time Costing|You have entered a quantity of 0. Is this correct?");
const QString kZeroPrice =
    QStringLiteral("Time Costing|You have entered a value of $0.00. Are you sure this is correct");

void setDate(WorkItems& w)
{
    w.ItemDate = 80000;
}
void setText(WorkItems& w)
{
    w.AdditionalText = QStringLiteral("Advice");
}
void setTime(WorkItems& w)
{
    w.ItemType = 1;
}
void setType(WorkItems& w)
{
    w.QuantityType = QStringLiteral("H");
}

TEST(TimeEntryChecksTest, EachFormAsksInItsOwnOrder)
{
    // In the day book the item type is checked between text and quantity, in a stop with no title
    // and no focus. The zero-quantity question comes before the unknown quantity type.
    walk(TimeEntryForm::DayBook, failingEverything(),
         {{kNoDate, Field::Date, setDate},
          {kNoText, Field::Text, setText},
          {QStringLiteral("|Invalid item type"), Field::None, setTime},
          {kZeroQuantity, Field::Quantity, {}},
          {QStringLiteral("Time Costing|You must specify what type of item it is.|Time, Days, Minutes, Hours, F - "
                          "Fixed"),
           Field::QuantityType, setType},
          {kZeroPrice, Field::Price, {}}});

    // Starting from ItemType 1, these walks have no item-type stop to mend.
    WorkItems timeEntry = failingEverything();
    timeEntry.ItemType = 1;
    walk(TimeEntryForm::InPlace, timeEntry,
         {{kNoDate, Field::Date, setDate},
          {kNoText, Field::Text, setText},
          {kZeroQuantity, Field::Quantity, {}},
          {QStringLiteral("Time Costing|You must specify what type of item it is.|Time(hh:mm), Days, Minutes, "
                          "Hours or Fixed"),
           Field::QuantityType, setType},
          {kZeroPrice, Field::Price, {}}});

    // The timer asks about the price before the quantity.
    walk(TimeEntryForm::Timer, timeEntry,
         {{kNoDate, Field::Date, setDate},
          {kNoText, Field::Text, setText},
          {kZeroPrice, Field::Price, {}},
          {kZeroQuantity, Field::Quantity, {}},
          {QStringLiteral("Time Costing|You must specify what type of item it is.|D - Day, M - Minutes, H - Hour, F "
                          "- Fixed"),
           Field::QuantityType, setType}});
}

TEST(TimeEntryChecksTest, ZeroQuestionsAndTheLimitsOfHhMm)
{
    struct Case {
        const char* quantity;
        const char* type;
        TimeEntryForm form;
        uint8_t gstType;
        const char* price;
        QString shown; // empty: passes with no question
        Field focus;
    };
    const QString tooLong = QStringLiteral(
        "Time Costing|The duration is too long to be kept as hh:mm.|Please enter it in hours or days instead.");
    // X 1.00 is 0:00 and asks the zero question, while 6001.00 is 0:01 and passes. F 0.00 passes
    // on the day book without a question. 999999999.99 is the largest X kept as hh:mm; one cent
    // more is refused with focus on Quantity.
    const std::vector<Case> cases{
        {"1.00", "X", TimeEntryForm::DayBook, GST::Exclusive, "10.00", kZeroQuantity, Field::Quantity}, // 0:00
        {"0.50", "X", TimeEntryForm::Timer, GST::Exclusive, "10.00", kZeroQuantity, Field::Quantity},
        {"6001.00", "X", TimeEntryForm::DayBook, GST::Exclusive, "10.00", {}, Field::None}, // 0:01
        {"0.00", "H", TimeEntryForm::InPlace, GST::Exclusive, "10.00", kZeroQuantity, Field::Quantity},
        {"0.00", "F", TimeEntryForm::DayBook, GST::Exclusive, "10.00", {}, Field::None},
        {"999999999.99", "X", TimeEntryForm::DayBook, GST::Exclusive, "10.00", {}, Field::None},
        {"1000000000.00", "X", TimeEntryForm::DayBook, GST::Exclusive, "10.00", tooLong, Field::Quantity},
        {"1000000000.00", "X", TimeEntryForm::Timer, GST::Exclusive, "10.00", tooLong, Field::Quantity},
        {"5000.00", "H", TimeEntryForm::DayBook, GST::Exclusive, "10.00", {}, Field::None},
        // On a GST-inclusive matter the day book sends the user to the price including GST.
        {"60001.00", "X", TimeEntryForm::DayBook, GST::Inclusive, "0.00", kZeroPrice, Field::PriceIncGST},
        {"60001.00", "X", TimeEntryForm::InPlace, GST::Inclusive, "0.00", kZeroPrice, Field::Price},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + c.type);
        prompts().clear();
        WorkItems w = goodEntry();
        w.Quantity = dec(c.quantity);
        w.QuantityType = QString::fromLatin1(c.type);
        w.Price = dec(c.price);
        // A No is queued only where a question is expected, so the check stops there instead of
        // passing.
        if (c.shown == kZeroQuantity || c.shown == kZeroPrice)
            prompts().answer(Button::No);
        const TimeEntryCheck r = checkTimeEntry(w, c.form, c.gstType);
        EXPECT_EQ(r.ok, c.shown.isEmpty());
        EXPECT_EQ(r.focus, c.focus);
        EXPECT_EQ(prompts().shown().isEmpty() ? QString() : prompts().shown().back(), c.shown);
    }
}

// The in-place entry saves the amounts worked out from the price that counts
// on the matter; the day book keeps them as typed.
TEST(TimeEntryChecksTest, InPlaceSavesTheAmountsOfTheMattersBasis)
{
    // On a GST-inclusive matter the day book keeps Price at 1.00 as typed. The in-place form
    // derives Price 100.00 and GST 10.00 from PriceIncGST 110.00.
    WorkItems w = goodEntry();
    w.Price = dec("1.00");
    w.GST = dec("0.00");
    w.PriceIncGST = dec("110.00");
    WorkItems kept = w;
    ASSERT_TRUE(checkTimeEntry(kept, TimeEntryForm::DayBook, GST::Inclusive).ok);
    EXPECT_EQ(kept.Price, dec("1.00"));

    ASSERT_TRUE(checkTimeEntry(w, TimeEntryForm::InPlace, GST::Inclusive).ok);
    EXPECT_EQ(w.Price, dec("100.00"));
    EXPECT_EQ(w.GST, dec("10.00"));

    // Here Price is the basis: the typed PriceIncGST of 5.00 is replaced, and GST 10.00 and 110.00
    // are worked from 100.00, even under GST::Free.
    WorkItems exclusive = goodEntry();
    exclusive.Price = dec("100.00");
    exclusive.PriceIncGST = dec("5.00");
    ASSERT_TRUE(checkTimeEntry(exclusive, TimeEntryForm::InPlace, GST::Free).ok);
    EXPECT_EQ(exclusive.GST, dec("10.00"));
    EXPECT_EQ(exclusive.PriceIncGST, dec("110.00"));
}

} // namespace
} // namespace zarn::test
