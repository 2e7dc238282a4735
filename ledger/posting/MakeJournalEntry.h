#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include <QString>

#include "dictionary/tables/Account.h"
#include "platform/Decimal.h"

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

// The date the accounts were closed at (0: never); a failed read answers its
// failure, never "not closed".
[[nodiscard]] Status readCloseDate(ThreadContext& ctx, int32_t& closeDate);

// The refusal of anything dated on or before the close, in the words every
// refusal of the close uses; `what` is the verb ("add", "remove or change").
QString closedAsAtText(int32_t closeDate, const QString& what);

// Appends " : " and the note of the expenditure (type 3) or income (type 4)
// record to a description, cut to 255 characters; with type 0 the code is a
// journal id whose own link is used. Other types leave it unchanged.
// A failed read leaves the description as it is and answers the failure.
[[nodiscard]] Status AppendJournalLinkNote(ThreadContext& ctx, QString& Description, uint8_t LinkType, int32_t Code);

// Many postings in one transaction (the journal rebuilt from its records):
// while a batch is open on a context, MakeJournalEntry and RemoveJournalEntry
// read each account and the close date once and add each line's amount to
// the account's total in the batch; finish() then writes each account's
// balance once. Until it does, the balances stored are those from before the
// batch.
//
//     WriteTransaction tx(ctx);
//     PostingBatch batch(ctx);
//     for (...) MakeJournalEntry(ctx, ...);
//     if (Status s = batch.finish(); !s) return s;     // leaving scope rolls back
//     return tx.commit();
//
// A posting the batch holds must stand or fall with the transaction the batch
// was opened in: between the two, no savepoint of the caller's is rolled back
// on its own (a refused posting takes back its own lines, from the batch as
// well). Opened outside a write transaction, or while another batch is open on
// the context, it holds nothing and postings write their balances at once.
class PostingBatch {
public:
    explicit PostingBatch(ThreadContext& ctx);
    // An unfinished batch still in its transaction writes its balances.
    ~PostingBatch();
    PostingBatch(const PostingBatch&) = delete;
    PostingBatch& operator=(const PostingBatch&) = delete;

    // Writes the balances of the accounts the postings moved; the first
    // failed write answers its failure (the caller rolls back).
    [[nodiscard]] Status finish();

    // The open batch of a context, or null.
    static PostingBatch* of(ThreadContext& ctx);

    // The account as read when the batch first met it; a failed read answers
    // its failure, a missing account leaves `out` null.
    [[nodiscard]] Status account(int32_t code, const Account*& out);
    void move(int32_t code, const Decimal& amount);
    // The date the accounts were closed at, read once for the batch.
    [[nodiscard]] Status closeDate(int32_t& out);
    // Whether items may be stored under a new entry's number: not when every
    // item's entry comes before it (the highest read once, then kept up as
    // entries are posted; items are written only by postings meanwhile).
    [[nodiscard]] Status itemsMayBeUnder(int32_t journalId, bool& out);
    void itemsWrittenUnder(int32_t journalId);

private:
    struct Held {
        Account asRead;
        Decimal moved{0, 2};
    };
    ThreadContext& m_ctx;
    bool m_active = false;
    std::unordered_map<int32_t, Held> m_accounts;
    std::optional<int32_t> m_closeDate;
    std::optional<int32_t> m_lastItemJournal; // the highest entry number any item has
};

} // namespace zarn
