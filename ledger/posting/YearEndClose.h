#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "ledger/posting/AccountTree.h"
#include "platform/Decimal.h"

namespace zarn {

class ThreadContext;

// The close of a financial period: the balances of every income and expense
// account up to the period end move into the retained-profits account with
// one closing entry (link type 7), their items are marked closed and the
// period end becomes the accounts' close date.
//
//     YearEndState shown = loadYearEnd(ctx, periodEnd);      // what the window shows
//     switch (closeYearAccounts(ctx, periodEnd, shown)) { ... }   // after the user confirmed

// A line of the closing entry (JQ).
struct ClosingLine {
    QString DESCRIPTION;
    Decimal DEBITAMOUNT{0, 2};
    Decimal CREDITAMOUNT{0, 2};
    int32_t ACCOUNTCODE = 0;
};

struct YearEndState {
    std::vector<AccountTreeRow> balances; // classes 1 to 5 as at the period end, closed items left out
    std::vector<JournalItemRow> items;    // the items of classes 4 and 5 counted: those to mark closed
    std::vector<ClosingLine> closing;     // the closing entry, the retained-profits line last
    int32_t retainedAccount = 0;          // 0: no retained-profits account; nothing can be closed
    bool canFinish() const { return retainedAccount != 0; }
};

// Loads the balances and builds the closing entry. A missing retained-profits
// account is reported with its message when `report` is set.
YearEndState loadYearEnd(ThreadContext& ctx, int32_t periodEnd, bool report = true);

enum class YearEndResult : uint8_t {
    Closed,
    Failed,  // nothing written; the reason was shown
    Changed, // postings since `shown` was loaded: nothing written, reload and look again
};

// Closes the period in one transaction: the closing entry (the retained
// profits line only when there is a result), every closing item but the
// retained-profits one closed, every item of `shown` closed, the close date
// set. The balances are read again inside the transaction; when they are not
// those shown nothing is written and the answer is Changed. A refused step
// shows "Couldnt create closing entry" or the file error; the caller shows
// the general outcome.
YearEndResult closeYearAccounts(ThreadContext& ctx, int32_t periodEnd, const YearEndState& shown);

} // namespace zarn
