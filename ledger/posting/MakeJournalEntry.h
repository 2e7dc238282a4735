#pragma once

#include <cstdint>

#include <QString>

#include "ledger/posting/PostingQueue.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct Journal;

// The one way money reaches the general journal and leaves it again. Each
// posting writes one Journal record and a JournalItem per non-zero line, and
// moves each account's running balance; each removal moves them back.
//
// The caller owns the transaction, over its own records as well:
//
//     WriteTransaction tx(ctx);
//     RemoveJournalEntry(ctx, JournalLink::Expenditure, e.EXPENDITURECODE);   // a change: remove, post again
//     const int32_t id = MakeJournalEntry(ctx, "Spend Money; Expense", JournalLink::Expenditure,
//                                         e.EXPENDITURECODE, e.Date, debits, credits);
//     if (id == 0) { showMessage(...); return; }                          // leaving scope rolls back
//     tx.commit();
//
// Outside a write transaction both refuse with a message and write nothing.
// A refused posting leaves nothing of itself behind (it runs in a savepoint of
// the caller's transaction); the caller still rolls back its own writes.

// The new JournalId, or 0 when the entry was refused: no transaction, a date
// on or before the close date, a missing or header account, an account named
// twice, a write that failed (each with its message), or debits and credits
// that differ (no message: the caller says what failed). A link type 6 entry
// files its own id as its link code. `posted` receives the entry written.
int32_t MakeJournalEntry(ThreadContext& ctx, const QString& Description, uint8_t LinkType, int32_t LinkCode,
                         int32_t Date, const PostingQueue& Debits, const PostingQueue& Credits,
                         Journal* posted = nullptr);

// Removes the entry of (LinkType, Code), or with type 0 the entry whose
// JournalId is Code, moving the balances back: 1 when removed. 0 when there
// is none (silently), outside a transaction, or when the entry or one of its
// items lies in a closed period or is reconciled (with the message).
uint8_t RemoveJournalEntry(ThreadContext& ctx, uint8_t LinkType, int32_t Code);

// Whether the entry of (LinkType, Code) may be removed: 1 when there is none
// or none of its items is closed or reconciled; otherwise the message and 0.
// Reads only.
uint8_t CanChangeJournalEntry(ThreadContext& ctx, uint8_t LinkType, int32_t Code);

// Appends " : " and the note of the expenditure (type 3) or income (type 4)
// record to a description, cut to 255 characters; with type 0 the code is a
// journal id whose own link is used. Other types leave it unchanged.
// A failed read leaves the description as it is and answers the failure.
[[nodiscard]] Status AppendJournalLinkNote(ThreadContext& ctx, QString& Description, uint8_t LinkType, int32_t Code);

} // namespace zarn
