/*
 * Works out a matter's two estimate totals and stores them on its matter record, either recomputed
 * from the estimate items or as typed by hand, and prices one side of an item.
 * RecalcMatterEstimate opens a WriteTransaction, reads the job's items by EstimateOrderKey, hands
 * estimateTotals' result to writeTotals and commits only when both steps succeeded;
 * saveManualEstimate does the same without the read.
 */
#include "matters/research/RecalcMatterEstimate.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/Matter.h"

namespace zarn {

// Example: items (from 10, to 25) and (from 5, to 0) give from 15 and to 25 + 5 = 30. An item
// whose maximum equals its minimum takes the else branch, so it counts as having a maximum.
EstimateTotals estimateTotals(const std::vector<EstimateItem>& items)
{
    EstimateTotals t;
    Decimal runningTo{0, 2};
    bool anyMaximum = false;
    for (const EstimateItem& i : items) {
        t.from = t.from + i.PriceFrom;
        if (i.PriceTo < i.PriceFrom) {
            runningTo = runningTo + i.PriceFrom;
        } else {
            runningTo = runningTo + i.PriceTo;
            anyMaximum = true;
        }
    }
    t.to = anyMaximum ? runningTo : Decimal{0, 2};
    return t;
}

namespace {

// Only the two total fields change; the rest of the fetched record is written back as read. A
// failed fetch returns its own status, a missing matter NotFound.
Status writeTotals(ThreadContext& ctx, int32_t jobCode, const EstimateTotals& totals)
{
    auto& matters = ctx.file<Matter>();
    std::optional<Matter> m;
    if (Status s = matters.fetch(m, Matter::CodeKey, {jobCode}); !s)
        return s;
    if (!m)
        return Status::fail(Status::Code::NotFound, QStringLiteral("Estimate"),
                            QStringLiteral("Couldn't locate matter"));
    m->EstimateFromTotal = totals.from;
    m->EstimateToTotal = totals.to;
    return matters.update(*m);
}

} // namespace

Status RecalcMatterEstimate(ThreadContext& ctx, int32_t jobCode)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    std::vector<EstimateItem> items;
    if (Status s = ctx.file<EstimateItem>().read(items, EstimateItem::EstimateOrderKey, {jobCode}); !s)
        return s;
    if (Status s = writeTotals(ctx, jobCode, estimateTotals(items)); !s)
        return s;
    return tx.commit();
}

Status saveManualEstimate(ThreadContext& ctx, int32_t jobCode, const EstimateTotals& totals)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (Status s = writeTotals(ctx, jobCode, totals); !s)
        return s;
    return tx.commit();
}

TimeEntryPrice priceEstimateSide(const Decimal& typed, bool incGST, uint8_t matterGSTType, const Decimal& taxRate)
{
    const TimeEntryPrice p =
        incGST ? TimeEntryPrice::fromPriceIncGST(typed, taxRate) : TimeEntryPrice::fromPrice(typed, taxRate);
    return p.forSave(matterGSTType, taxRate);
}

} // namespace zarn
