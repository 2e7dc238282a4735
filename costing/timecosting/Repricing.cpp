/*
 * Prices a matter's unbilled, non-fixed work items again at current rates and offers each changed
 * result to the caller's accept callback. repriceTimeEntries lists the item codes first, then
 * fetches each item again before pricing it. storeRepricedItem reads the item again inside its own
 * transaction and refuses it if it was deleted, invoiced or moved to a newer version. The counts
 * of offers, writes and failures come back in RepriceRun.
 */
#include "costing/timecosting/Repricing.h"

#include <vector>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteCheck.h"
#include "dictionary/WriteTransaction.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Change Time Entry");

Status refused(const QString& message)
{
    return Status::fail(Status::Code::Invalid, kTitle, message);
}

} // namespace

bool isRepriceable(const WorkItems& item)
{
    // The type is trimmed so a padded "F " still counts as fixed, and an InvoiceCode of zero or
    // below means unbilled.
    return item.InvoiceCode <= 0 && item.QuantityType.trimmed() != QLatin1String("F");
}

RepriceRun repriceTimeEntries(ThreadContext& ctx, const PricingSettings& settings, int32_t jobCode,
                              const std::function<bool(const RepriceOffer&)>& accept,
                              const std::function<void(const Status&)>& failed)
{
    RepriceRun run;
    auto& items = ctx.file<WorkItems>();
    // The codes first; each item is read again when the walk reaches it.
    std::vector<WorkItems> listed;
    if (Status s = items.read(listed, WorkItems::MatterDateKey, {jobCode}); !s) {
        if (failed)
            failed(s);
        return run;
    }
    std::vector<int32_t> codes;
    for (const WorkItems& w : listed)
        codes.push_back(w.WORKITEMCODE);
    for (std::size_t at = 0; at < codes.size(); ++at) {
        const int32_t code = codes[at];
        std::optional<WorkItems> item;
        if (Status s = items.fetch(item, WorkItems::CodeKey, {code}); !s) {
            if (failed)
                failed(s);
            return run;
        }
        if (!item)
            continue; // removed since the walk began
        // The item may have been moved to another matter or invoiced since the listing was read.
        if (item->JobCode != jobCode || !isRepriceable(*item))
            continue;
        Status priced;
        const TimeEntryPrice now = CalculateTimeEntry(ctx, settings, TimeEntryInput::of(*item), &priced);
        // An item that cannot be priced ends the walk and is counted as failed, and the failed
        // callback is not called.
        if (!priced) {
            ++run.failed;
            return run;
        }
        // When all three amounts equal the stored ones, the rates have not moved for this item, so
        // it is not offered.
        if (now.price == item->Price && now.gst == item->GST && now.priceIncGST == item->PriceIncGST)
            continue;
        const RepriceOffer offer{*item, now};
        ++run.offered;
        if (!accept(offer))
            continue;
        if (const Status s = storeRepricedItem(ctx, offer); !s) {
            ++run.failed;
            if (failed)
                failed(s);
            // After a write-check refusal, every repriceable item still ahead, judged by its
            // listed copy, goes into notReached. listed and codes share indexes, so at + 1 is the
            // next item.
            if (refusedByWriteCheck(s)) {
                for (std::size_t left = at + 1; left < listed.size(); ++left)
                    if (isRepriceable(listed[left]))
                        run.notReached.push_back(listed[left]);
                return run;
            }
            continue;
        }
        ++run.stored;
    }
    return run;
}

Status storeRepricedItem(ThreadContext& ctx, const RepriceOffer& offer)
{
    // The reread and the write share this transaction, so the checks below hold for the row that
    // is updated.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    auto& items = ctx.file<WorkItems>();
    std::optional<WorkItems> stored;
    if (Status s = items.fetch(stored, WorkItems::CodeKey, {offer.item.WORKITEMCODE}); !s)
        return s;
    if (!stored)
        return refused(QStringLiteral("This time entry has been deleted since it was shown. It was not changed."));
    if (stored->InvoiceCode > 0)
        return refused(QStringLiteral("This time entry has been invoiced since it was shown. It was not changed."));
    // Comparing versions catches any other edit made since the offer was read, not only changes to
    // the price.
    if (stored->zRow.version != offer.item.zRow.version)
        return refused(QStringLiteral("This time entry was changed by someone else since it was shown. It was not "
                                      "changed."));
    WorkItems changed = *stored;
    changed.Price = offer.now.price;
    changed.GST = offer.now.gst;
    changed.PriceIncGST = offer.now.priceIncGST;
    if (const Status s = items.update(*stored, changed); !s)
        return s;
    return tx.commit();
}

} // namespace zarn
