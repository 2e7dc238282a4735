#pragma once

// The checks of "Verify Data File": records whose parent is missing, journal
// entries whose invoice, receipt, income or expense is missing, invoices,
// receipts and expenses without a journal entry, and opening balances that an
// opening entry of the journal repeats. They read and never write, and need no
// window: the conversion runs them on the files it converts.
//
//   ThreadContext ctx(path);
//   VerifyProgress progress;                       // read by the progress windows
//   VerifyResults r = VerifyDataFileChecks(ctx, &progress);
//   if (!r.status) showFileError(r.status);        // a check could not read
//   else for (const QString& line : r.lines) ...   // the findings, in report order
//
// Each check is one query over the parent's key (identifiers from the table
// declarations), stepped once; all of them run inside one read transaction,
// so the report shows one consistent picture while others go on writing.

#include <array>
#include <atomic>
#include <cstdint>

#include <QString>
#include <QStringList>

#include "dictionary/TableDecl.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// Where the checks have got to. The checking thread writes it, the progress
// windows read it; cancel asks the checks to stop at the next record.
struct VerifyProgress {
    // 1 to 12: that orphan check; then the journal entries, the missing
    // entries, the opening balances, and done.
    enum Stage : int { JournalLinks = 13, MissingEntries = 14, OpeningBalances = 15, Done = 16 };
    std::atomic<int> stage{0};
    std::atomic<int64_t> processed{0}; // records processed by the current check
    std::atomic<int64_t> found{0};     // orphans or errors found by it
    std::atomic<bool> cancel{false};
};

// What the checks found: the report's detail lines in order and its counts.
struct VerifyResults {
    QStringList lines;
    int32_t warnings = 0;
    int32_t errors = 0;
    bool cancelled = false;
    Status status; // a check that could not read; the lines are then incomplete
};

// One orphan check: each child record's link must find its parent by the
// parent's key, whose first component is the parent's id field.
struct OrphanCheck {
    const TableDef& (*child)();
    const char* childLinkField;
    const TableDef& (*parent)();
    KeyRef parentKey;
    const char* parentIdField;
    const char* descriptionField; // printed for the orphan
    bool skipZero;                // a link of 0 means "none" and is not looked up
};

// The twelve orphan checks in report order.
const std::array<OrphanCheck, 12>& orphanChecks();

// A table's name as the report shows it ("WorkItem", "Firm"): its stored name.
QString displayNameOf(const TableDef& table);

// The tables the report reads, held on one context for the checks: open,
// they read inside one read transaction (one picture of the file that never
// blocks another user's write), which closing ends.
class VerifyFiles {
public:
    explicit VerifyFiles(ThreadContext& ctx);
    ~VerifyFiles();
    VerifyFiles(const VerifyFiles&) = delete;
    VerifyFiles& operator=(const VerifyFiles&) = delete;

    // Readies the tables and opens the read transaction; a file that cannot
    // be opened or read fails here, once.
    [[nodiscard]] Status OpenVerifyFiles();
    void CloseVerifyFiles();

private:
    ThreadContext& m_ctx;
    bool m_open = false;
    bool m_began = false;
};

// One orphan check, in the child table's physical order.
[[nodiscard]] Status CheckOrphanRecords(ThreadContext& ctx, const TableDef& parent, KeyRef parentKey,
                                        const char* parentIdField, const TableDef& child, bool skipZero,
                                        const char* descriptionField, const char* childLinkField,
                                        VerifyResults& results, VerifyProgress* progress = nullptr);
// The journal entries of link types 1 to 4 against their records.
[[nodiscard]] Status CheckJournalLinks(ThreadContext& ctx, VerifyResults& results, VerifyProgress* progress = nullptr);
// The records of `table` (in `key` order) that have no journal entry of
// either link type; `label` names the record in the line.
[[nodiscard]] Status CheckMissingJournalEntries(ThreadContext& ctx, const TableDef& table, KeyRef key,
                                                const char* idField, uint8_t linkType, uint8_t secondLinkType,
                                                const QString& label, VerifyResults& results,
                                                VerifyProgress* progress = nullptr);
// Accounts whose balance is more than their journal by an amount that one
// entry of their own posts to them again: an opening balance counted twice.
// These are the report's only warnings.
[[nodiscard]] Status CheckOpeningBalanceEntries(ThreadContext& ctx, VerifyResults& results,
                                                VerifyProgress* progress = nullptr);

// Every check in report order inside one read transaction.
VerifyResults VerifyDataFileChecks(ThreadContext& ctx, VerifyProgress* progress = nullptr);

// A report line as printed: at most 255 characters.
QString reportLine(const QString& text);

} // namespace zarn
