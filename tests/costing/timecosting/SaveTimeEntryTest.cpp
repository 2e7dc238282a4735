/*
 * Drives insertTimeEntry, updateTimeEntry and deleteTimeEntry against a small temporary practice
 * and reads the outcome through a separate ThreadContext on the same file. The fixture swaps in
 * the pricing services and records every TableNotices word; its destructor undoes both, so later
 * tests start from the saved services. The cases cover how the matter's UNBILLEDVALUE follows each
 * write, how rows changed or invoiced elsewhere are refused with Changed or Restricted, which
 * fields the timer form writes back, and how a caller's WriteTransaction holds the writes.
 */
#include <functional>
#include <optional>

#include <QStringList>

#include <gtest/gtest.h>

#include "costing/pricing/PricingServices.h"
#include "costing/timecosting/SaveTimeEntry.h"
#include "dictionary/Services.h"
#include "dictionary/TableNotices.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "tests/common/Decimals.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {
namespace {

// A practice with the matter totals recomputed as the program does, and the
// notices of each test recorded.
class SaveTimeEntryTest : public ::testing::Test {
protected:
    // The services are copied before installPricingServices changes them, so the destructor can
    // restore them.
    SaveTimeEntryTest() : m_saved(services())
    {
        installPricingServices(services());
        // Only the notice word is kept; the int argument is ignored.
        m_subscription = TableNotices::subscribe([this](const QString& word, int) { notices << word; });
        // The first Matter's code is used. With no matters, job stays 0, which the first test
        // rejects.
        for (const Matter& m : test::allRows(ctx.file<Matter>())) {
            job = m.JobCode;
            break;
        }
    }
    ~SaveTimeEntryTest() override
    {
        TableNotices::unsubscribe(m_subscription);
        services() = m_saved;
    }

    // GST is 10% of the price, rounded to cents. entry("100.00") therefore carries GST 10.00 and
    // PriceIncGST 110.00, the amount the matter's unbilled value rises by on insert.
    WorkItems entry(const char* price)
    {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = job;
        w.ItemType = 1;
        w.ItemDate = 80000;
        w.ItemTime = 3600001;
        w.Quantity = dec("360001");
        w.QuantityType = QStringLiteral("X");
        w.Price = dec(price);
        w.GST = (w.Price * Decimal(10) / Decimal(100)).rounded(2);
        w.PriceIncGST = w.Price + w.GST;
        w.FEEEARNER = QStringLiteral("AB");
        w.AdditionalText = QStringLiteral("Advice");
        return w;
    }
    // What another user's connection sees.
    std::optional<WorkItems> stored(int32_t code)
    {
        // A fresh context on each call keeps these reads apart from ctx; the optional is empty
        // once the row is gone.
        ThreadContext other(file.path());
        return test::fetched(other.file<WorkItems>(), WorkItems::CodeKey, {code});
    }
    Decimal unbilled()
    {
        ThreadContext other(file.path());
        // The result is dereferenced, so the matter row must exist.
        return test::fetched(other.file<Matter>(), Matter::CodeKey, {job})->UNBILLEDVALUE;
    }
    // Another user invoices or edits the item meanwhile.
    void elsewhere(int32_t code, const std::function<void(WorkItems&)>& change)
    {
        ThreadContext other(file.path());
        // Saving through the other context makes any copy that ctx read earlier stale.
        WorkItems w = *test::fetched(other.file<WorkItems>(), WorkItems::CodeKey, {code});
        change(w);
        ASSERT_TRUE(other.file<WorkItems>().update(w).isOk());
    }

    // Members start in declaration order, so file exists before ctx opens its path.
    TempDataFile file = TempDataFile::practice(TempDataFile::Size::Tiny);
    ThreadContext ctx{file.path()};
    int32_t job = 0;
    QStringList notices;

private:
    Services m_saved;
    int m_subscription = 0;
};

TEST_F(SaveTimeEntryTest, InsertChangeAndDeleteMoveTheMatterTotals)
{
    ASSERT_GT(job, 0);
    const Decimal before = unbilled();

    WorkItems w = entry("100.00");
    ASSERT_TRUE(insertTimeEntry(ctx, w, TimeEntryForm::DayBook).isOk());
    EXPECT_GT(w.WORKITEMCODE, 0);
    // The insert adds the entry's PriceIncGST, 110.00, to UNBILLEDVALUE.
    EXPECT_EQ(unbilled(), before + dec("110.00"));
    EXPECT_TRUE(notices.contains(QStringLiteral("WIP")));

    notices.clear();
    w.Price = dec("200.00");
    w.GST = dec("20.00");
    w.PriceIncGST = dec("220.00");
    ASSERT_TRUE(updateTimeEntry(ctx, w, TimeEntryForm::DayBook).isOk());
    // The update replaces the entry's share rather than adding to it: the total ends at before +
    // 220.00, not before + 330.00.
    EXPECT_EQ(unbilled(), before + dec("220.00"));
    EXPECT_TRUE(notices.contains(QStringLiteral("WIP")));

    ASSERT_TRUE(deleteTimeEntry(ctx, w, TimeEntryForm::DayBook).isOk());
    EXPECT_FALSE(stored(w.WORKITEMCODE));
    EXPECT_EQ(unbilled(), before);
}

// An item invoiced, changed or deleted since it was read is not written over.
TEST_F(SaveTimeEntryTest, ItemsChangedElsewhereAreRefused)
{
    WorkItems w = entry("100.00");
    ASSERT_TRUE(insertTimeEntry(ctx, w, TimeEntryForm::DayBook).isOk());

    // A mere comment edit is enough to make both update and delete return Changed, in either form.
    elsewhere(w.WORKITEMCODE, [](WorkItems& x) { x.Comment = QStringLiteral("seen to"); });
    WorkItems stale = w;
    stale.Price = dec("1.00");
    EXPECT_EQ(updateTimeEntry(ctx, stale, TimeEntryForm::DayBook).code, Status::Code::Changed);
    EXPECT_EQ(deleteTimeEntry(ctx, w, TimeEntryForm::InPlace).code, Status::Code::Changed);

    elsewhere(w.WORKITEMCODE, [](WorkItems& x) { x.InvoiceCode = 7; });
    // The local InvoiceCode is cleared, but the refusal follows the stored 7, not the caller's
    // copy.
    WorkItems fresh = *stored(w.WORKITEMCODE);
    fresh.InvoiceCode = 0;
    const Status s = updateTimeEntry(ctx, fresh, TimeEntryForm::InPlace);
    EXPECT_EQ(s.code, Status::Code::Restricted);
    EXPECT_EQ(s.title, QStringLiteral("Time Costing"));
    EXPECT_EQ(deleteTimeEntry(ctx, fresh, TimeEntryForm::DayBook).message,
              QStringLiteral("You cannot delete a Time Entry or Disbursement if it has already been invoiced"));
    EXPECT_EQ(stored(w.WORKITEMCODE)->InvoiceCode, 7);
    EXPECT_EQ(stored(w.WORKITEMCODE)->Price, dec("100.00"));
}

// A timer writes back only what it timed, never over another user's edit of
// the entry it resumed, and never takes an item off the invoice it went onto
// while the timer ran.
TEST_F(SaveTimeEntryTest, ATimerWritesOnlyItsOwnFields)
{
    WorkItems w = entry("100.00");
    ASSERT_TRUE(insertTimeEntry(ctx, w, TimeEntryForm::Timer).isOk());
    WorkItems timed = w; // as the timer read it when it opened
    elsewhere(w.WORKITEMCODE, [](WorkItems& x) {
        x.FEEEARNER = QStringLiteral("CD");
        x.AdditionalText = QStringLiteral("Read brief and advise");
    });
    timed.Quantity = dec("540001");
    timed.Price = dec("150.00");
    timed.AdditionalText = QStringLiteral("Advice and conference");
    // Refused because the row was edited after timed was read; nothing is written, and timed keeps
    // its own figures.
    Status s = updateTimeEntry(ctx, timed, TimeEntryForm::Timer);
    EXPECT_EQ(s.code, Status::Code::Changed);
    EXPECT_TRUE(s.message.startsWith(QStringLiteral("Couldn't update record|This record was changed by another "
                                                    "station.")))
        << s.message.toStdString();
    EXPECT_EQ(timed.Price, dec("150.00")); // the timer's figures stay for the window
    WorkItems after = *stored(w.WORKITEMCODE);
    EXPECT_EQ(after.AdditionalText, QStringLiteral("Read brief and advise"));
    EXPECT_EQ(after.Price, dec("100.00"));

    // From the current row the save succeeds: Quantity and Price are written, but the timer's
    // FEEEARNER of XX is not.
    timed = after; // resumed again
    timed.FEEEARNER = QStringLiteral("XX");
    timed.Quantity = dec("540001");
    timed.Price = dec("150.00");
    ASSERT_TRUE(updateTimeEntry(ctx, timed, TimeEntryForm::Timer).isOk());
    after = *stored(w.WORKITEMCODE);
    EXPECT_EQ(after.Quantity, dec("540001"));
    EXPECT_EQ(after.Price, dec("150.00"));
    EXPECT_EQ(after.AdditionalText, QStringLiteral("Read brief and advise"));
    EXPECT_EQ(after.FEEEARNER, QStringLiteral("CD"));

    // Invoicing between resume and save blocks the write, under its own Resume Timer title.
    elsewhere(w.WORKITEMCODE, [](WorkItems& x) { x.InvoiceCode = 9; });
    timed.Price = dec("175.00");
    s = updateTimeEntry(ctx, timed, TimeEntryForm::Timer);
    EXPECT_EQ(s.title + QLatin1Char('|') + s.message,
              QStringLiteral("Resume Timer|You cannot resume a timer that has already been invoiced!"));
    EXPECT_EQ(stored(w.WORKITEMCODE)->InvoiceCode, 9);
    EXPECT_EQ(stored(w.WORKITEMCODE)->Price, dec("150.00"));

    // A code with no row fails with an empty title.
    timed.WORKITEMCODE = 999999;
    s = updateTimeEntry(ctx, timed, TimeEntryForm::Timer);
    EXPECT_EQ(s.title + QLatin1Char('|') + s.message, QStringLiteral("|Couldnt locate work item"));
}

// Inside a caller's transaction the writes are a savepoint: the caller's
// rollback takes them back, totals included.
TEST_F(SaveTimeEntryTest, ACallersTransactionDecides)
{
    const Decimal before = unbilled();
    {
        // tx ends at the closing brace without a commit, so both inserts are taken back along with
        // their share of UNBILLEDVALUE. No notice is sent, either inside the transaction or after
        // it.
        WriteTransaction tx(ctx);
        WorkItems a = entry("100.00");
        WorkItems b = entry("50.00");
        ASSERT_TRUE(insertTimeEntry(ctx, a, TimeEntryForm::InPlace).isOk());
        ASSERT_TRUE(insertTimeEntry(ctx, b, TimeEntryForm::InPlace).isOk());
        EXPECT_TRUE(notices.isEmpty());
    }
    EXPECT_EQ(unbilled(), before);
    EXPECT_FALSE(notices.contains(QStringLiteral("WIP")));
}

} // namespace
} // namespace zarn::test
