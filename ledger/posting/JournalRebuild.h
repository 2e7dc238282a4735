#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// Journal entries made again from the records that caused them: invoices
// (link type 1), receipts and write-offs (2), expenditures (3) and other
// income (4). The data-file conversion repairs entries that lost their items;
// the importer rebuilds the whole journal of a file it has just filled.
//
//     const JournalRebuild r = UpdateJournal(ctx, [&](const JournalProgress& p) { dialog.setValue(p.done); });
//     if (!r.status) ...   // refused before anything was written
//
// Each runs in one transaction with a savepoint per record: a record whose
// posting is refused shows why, leaves nothing of itself, and the run goes
// on with the next; the whole commits at the end. No widgets: the caller
// shows the progress.

struct JournalProgress {
    QString prompt; // "Updating Journal #" or "Updating"
    QString text;   // the entry number (eight digits) or the record being posted
    int done = 0;
    int total = 0;
};
using JournalProgressFn = std::function<void(const JournalProgress&)>;

struct JournalRebuild {
    Status status;   // a refusal before anything was written, or a failed commit
    int posted = 0;  // entries posted
    int refused = 0; // records whose posting was refused
};

// Posts again, from the highest number down, every entry of link type 1 to
// 4 that has no items; entries with items, entries of other link types and
// entries whose record is gone stay as they are.
JournalRebuild RepairJournal(ThreadContext& ctx, const JournalProgressFn& progress = {});

// Replaces the whole journal: the running balances are first set back by
// every item's amount, every entry and item is deleted, then every invoice,
// expenditure and income record is posted again. A file whose journal holds
// closed or reconciled items, or entries no record can post again (general
// journal and closing entries), is refused with nothing changed.
JournalRebuild UpdateJournal(ThreadContext& ctx, const JournalProgressFn& progress = {});

} // namespace zarn
