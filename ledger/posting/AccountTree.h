#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <QString>

#include "platform/Decimal.h"
#include "platform/Picture.h"

namespace zarn {

class ThreadContext;

// A row of a loaded account tree (AccountTreeQueue). Colours are Windows
// values (blue in the high byte); -1 is none.
struct AccountTreeRow {
    QString ACCOUNTDESC; // indentation, label, four blanks, name
    int32_t ACCOUNTDESC_NORMALFG = -1, ACCOUNTDESC_NORMALBG = -1, ACCOUNTDESC_SELECTEDFG = -1,
            ACCOUNTDESC_SELECTEDBG = -1;
    QString ACCOUNTTYPE; // "Header", "Detail", "Bank Account", "Orphaned" or "Unknown"
    int32_t ACCOUNTTYPE_NORMALFG = -1, ACCOUNTTYPE_NORMALBG = -1, ACCOUNTTYPE_SELECTEDFG = -1,
            ACCOUNTTYPE_SELECTEDBG = -1;
    QString DISPLAYBALANCE; // "$1,234.50 DR"
    int32_t DISPLAYBALANCE_NORMALFG = -1, DISPLAYBALANCE_NORMALBG = -1, DISPLAYBALANCE_SELECTEDFG = -1,
            DISPLAYBALANCE_SELECTEDBG = -1;
    QString ACCOUNT; // the label "C-NNNN"
    QString ACCOUNTNAME;
    Decimal BALANCE{0, 2}; // debit positive, credit negative; the row's own and its descendants'
    int32_t ACCOUNTCODE = 0;
    int32_t PARENTCODE = 0;
    uint8_t LEVEL = 0;
    QString ACCOUNTCLASS;
};

// A journal item counted into a tree's balances.
struct JournalItemRow {
    int32_t JOURNALID = 0;
    int32_t ACCOUNTCODE = 0;
    int32_t DATE = 0;
    Decimal AMOUNT{0, 2};
    QString DEBITCREDIT;
    QString DESCRIPTION; // the entry's description; blank when it cannot be read
};

// Loads the accounts of one class (1 to 5) as an indented tree in depth-first
// order, each header followed by its children in class and number order, and
// the accounts of the class no top-level account reaches after them as
// "Orphaned" (with one message). Every row's balance is its own items' and
// its descendants' between FromDate and ToDate (0: no bound), closed items
// left out when ExcludeClosed; with UseStoredBalance each account's own part
// is its running balance instead. Items, when given, receives every item
// counted. Rows are appended unless ClearFirst, so classes 1 to 5 loaded in
// turn make one list, striped throughout.
//
// Balances come from one grouped aggregate per class over the journal items
// (per account when an item list is asked for), never item by item; while an
// AccountTreeSums lives for the context, from one aggregate shared by every
// class.
// ExcludeYearEnd leaves out the items of year-end closing entries (what a
// period earned, as the profit and loss shows it); not with Items.
void LoadAccountTree(ThreadContext& ctx, int Class, std::vector<AccountTreeRow>& Tree, int32_t FromDate, int32_t ToDate,
                     bool UseStoredBalance, bool ExcludeClosed, std::vector<JournalItemRow>* Items, bool ClearFirst,
                     bool ExcludeYearEnd = false);

// While one lives, the trees loaded on this thread through its context take
// their balances from one grouped read of every account's items per range,
// shared by the classes, instead of one read per class. For a caller that
// loads several classes in a row and writes nothing between them.
class AccountTreeSums {
public:
    explicit AccountTreeSums(ThreadContext& ctx);
    ~AccountTreeSums();
    AccountTreeSums(const AccountTreeSums&) = delete;
    AccountTreeSums& operator=(const AccountTreeSums&) = delete;

    // The innermost one living on this thread for ctx, or null.
    static AccountTreeSums* of(const ThreadContext& ctx);

    // Every account's signed balance in the range (its class ignored), read
    // on first asking; empty when the data file could not be read.
    const std::optional<std::unordered_map<int32_t, Decimal>>& sums(int32_t from, int32_t to, bool excludeClosed,
                                                                    bool excludeYearEnd);

private:
    ThreadContext& m_ctx;
    AccountTreeSums* m_outer;
    std::map<std::tuple<int32_t, int32_t, bool, bool>, std::optional<std::unordered_map<int32_t, Decimal>>> m_read;
};

// Appends the descendants of ParentCode at Level and below and answers their
// total. A detail account with postings below it is reported ("Account
// Error") and loading goes on.
Decimal LoadAccountSubtree(ThreadContext& ctx, int32_t ParentCode, std::vector<AccountTreeRow>& Tree, int Level,
                           int32_t FromDate = 0, bool UseStoredBalance = false, bool ExcludeClosed = false,
                           std::vector<JournalItemRow>* Items = nullptr, int32_t ToDate = 0);

// "$1,234.50 DR": a balance with its side, as the ledger's windows and
// reports show it, in the practice's currency symbol.
QString balanceText(const Decimal& balance, bool zeroIsDebit = true, const PictureContext& pc = {});

} // namespace zarn
