#pragma once

#include <vector>

#include <QString>

#include "dictionary/tables/Income.h"
#include "ledger/spend/SpendMoney.h"

namespace zarn {

// Money received that is not a matter receipt, one Income record posted to
// the general journal as link type 4: the account paid into debited, the
// class's account credited and any GST credited to GST payable.
//
//     IncomeEntry r{.income = i, .bankLabel = "1-1100", .incomeLabel = "4-1000"};
//     if (checkIncomeEntry(ctx, r, rate, {}).ok)
//         if (const Status s = saveIncomeEntry(ctx, r, true); !s) showMessage(s.title, s.message);

// The classes entered in place, in the order the window offers them; the
// source account is the one paid into.
const std::vector<SpendClassRule>& incomeClassRules();
const SpendClassRule* incomeClassRule(const QString& name);

// The classes entered through the receipt form and only viewed here.
bool isReceiptClass(const QString& incomeClass);

struct IncomeEntry {
    Income income;
    QString bankLabel;   // paid into
    QString incomeLabel; // credited
};

// The checks of Save, in order, with their messages and questions; a label
// naming a postable account is resolved into its code. May correct the
// amount and GST.
SpendCheck checkIncomeEntry(ThreadContext& ctx, IncomeEntry& r, const Decimal& rate,
                            const std::function<void(Decimal& amount, Decimal& gst)>& gstWindow);

// The journal lines: the account paid into debited with amount and GST,
// the credited account with the amount and GST payable with the GST.
void incomePostingLines(const Income& i, int32_t gstPayableAccount, PostingQueue& debits, PostingQueue& credits);

// Writes a new or changed entry with its journal entry (removed and posted
// again on a change) in one transaction. On success `r.income` holds the
// record as stored; a refusal leaves nothing written (an empty message: the
// posting routine said so already).
Status saveIncomeEntry(ThreadContext& ctx, IncomeEntry& r, bool insert);

// Deletes an entry and its journal entry in one transaction.
Status deleteIncomeEntry(ThreadContext& ctx, const Income& i);

// The filter of the income list: class "All" (or blank), "Non Receipt" or
// one class, over the days start..end.
Filter incomeListFilter(const QString& incomeClass, int32_t start, int32_t end);

} // namespace zarn
