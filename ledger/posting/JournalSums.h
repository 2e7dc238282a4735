#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QString>

#include "platform/Decimal.h"

namespace zarn {

class ThreadContext;

// Which journal items a grouped read counts. Dates are inclusive; 0 leaves
// that end open. Class, when not blank, keeps the accounts of that class.
// excludeYearEnd leaves out the items of year-end closing entries, so that a
// closed year still shows what it earned.
struct JournalSumRange {
    int32_t from = 0;
    int32_t to = 0;
    bool excludeClosed = false;
    QString accountClass;
    bool excludeYearEnd = false;
};

// The signed balance (debits positive, credits negative) of every account
// with items in the range, read as one grouped aggregate over the
// account-and-date index. Empty when the data file cannot be read.
std::optional<std::unordered_map<int32_t, Decimal>> SumJournalItemsByAccount(ThreadContext& ctx,
                                                                             const JournalSumRange& range);

// A journal item of a period with its entry's description and link.
struct PeriodItem {
    int32_t JournalId = 0;
    int32_t AccountCode = 0;
    int32_t Date = 0;
    Decimal Amount{0, 2};
    QString DebitCredit;
    QString Description; // blank when the entry is missing
    uint8_t LinkType = 0;
    int32_t LinkCode = 0;
};

// The items dated within the range, by account, date and entry; only the
// period's items are read.
std::optional<std::vector<PeriodItem>> ReadPeriodItems(ThreadContext& ctx, const JournalSumRange& range);

// The entries dated from From to To (0: no end), by date and entry, each
// with its items in the order they were written; an entry without items
// gives one row with AccountCode 0 and a null DebitCredit.
std::optional<std::vector<PeriodItem>> ReadJournalLines(ThreadContext& ctx, int32_t from, int32_t to);

// Runs body inside one read transaction on the context's data file, so that
// postings committed meanwhile never split what it reads. False when the
// transaction could not be opened.
bool WithReadSnapshot(ThreadContext& ctx, const std::function<void()>& body);

} // namespace zarn
