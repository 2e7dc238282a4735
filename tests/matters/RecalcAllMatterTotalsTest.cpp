/*
 * Tests the all-matters total recalculation against a made tiny practice in place of the default
 * records. Each test records the stored totals, spoils them, recalculates and compares. The first
 * calls the routine directly and also checks it matches the per-matter routines. The second runs
 * it through its window on the thread manager, waits for finished, and checks the window deleted
 * itself.
 */
#include "matters/RecalcAllMatterTotals.h"

#include <QEventLoop>

#include <gtest/gtest.h>

#include "costing/pricing/MatterTotals.h"
#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "matters/MatterWindows.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/matters/MattersFixture.h"

namespace zarn::test {
namespace {

// The defaulted equality compares all four totals.
struct Totals {
    Decimal total, unbilled, invoiced, received;
    friend bool operator==(const Totals&, const Totals&) = default;
};

class RecalcAllMatterTotalsTest : public MattersFixture {
protected:
    void SetUp() override
    {
        MattersFixture::SetUp();
        // A made practice in place of the defaults.
        ctx.reset();
        SetTableNames(false, QString());
        file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        SetTableNames(true, file->path());
        ctx = std::make_unique<ThreadContext>();
    }

    std::map<int32_t, Totals> totals()
    {
        std::map<int32_t, Totals> out;
        for (const Matter& m : test::rowsOf(ctx->file<Matter>(), Matter::CodeKey))
            out[m.JobCode] = {m.TotalValue, m.UNBILLEDVALUE, m.InvoicedValue, m.ReceivedValue};
        return out;
    }

    // Totals written over by hand, as a converted data file may hold them.
    void spoilTotals()
    {
        WriteTransaction tx(*ctx);
        for (Matter m : test::rowsOf(ctx->file<Matter>(), Matter::CodeKey)) {
            // Decimal(999, 2) is 9.99, far from any total the practice would hold.
            m.TotalValue = m.UNBILLEDVALUE = m.InvoicedValue = m.ReceivedValue = Decimal(999, 2);
            ASSERT_TRUE(ctx->file<Matter>().update(m).isOk());
        }
        ASSERT_TRUE(tx.commit().isOk());
    }

    // What the per-matter routines make of every matter.
    std::map<int32_t, Totals> perMatter()
    {
        // Only the codes of the copy are used; totals are read again afterwards.
        for (const auto& [job, t] : totals()) {
            EXPECT_TRUE(RecalcMatterInvoiceTotals(*ctx, job).isOk());
            EXPECT_TRUE(RecalcMatterWorkTotals(*ctx, job).isOk());
        }
        return totals();
    }
};

TEST_F(RecalcAllMatterTotalsTest, CalledDirectlyItGivesThePerMatterTotals)
{
    const std::map<int32_t, Totals> made = totals();
    // The tiny practice is expected to hold five matters.
    ASSERT_EQ(made.size(), 5u);
    spoilTotals();
    ASSERT_TRUE(RecalcAllMatterTotals(*ctx).isOk());
    const std::map<int32_t, Totals> recalculated = totals();
    EXPECT_EQ(recalculated, made);
    EXPECT_EQ(perMatter(), recalculated);
    EXPECT_TRUE(prompts().messages().empty());
}

TEST_F(RecalcAllMatterTotalsTest, TheWindowWorksOnAThreadOfItsOwnAndCloses)
{
    const std::map<int32_t, Totals> made = totals();
    spoilTotals();
    registerMatterWindows(*tm);
    auto* window = new RecalcAllMatterTotalsWindow;
    QPointer<RecalcAllMatterTotalsWindow> alive(window);
    QEventLoop loop;
    bool ok = false;
    // Connected before the start, so a finish during startWindow is not missed.
    QObject::connect(window, &RecalcAllMatterTotalsWindow::finished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    ASSERT_EQ(tm->startWindow(window), StartResult::Opened);
    // The work may already have finished when startWindow returns; the loop is entered only while
    // it runs.
    EXPECT_TRUE(window->isRunning() || ok);
    if (window->isRunning())
        loop.exec();
    EXPECT_TRUE(ok);
    settle();
    // settle ran the window's deferred delete, so the guarded pointer is null.
    EXPECT_TRUE(alive.isNull()); // closed itself
    EXPECT_EQ(totals(), made);
}

} // namespace
} // namespace zarn::test
