#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "ledger/spend/SpendMoney.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// A fee the bank charged (an "Expense" paid from the bank account, link
// type 3) or interest it paid (an "Income" into it, link type 4), found on a
// statement while it is reconciled. Each save is one transaction of its own.
//
//     BankEntry fee;   // kind Fee, bank account, date, amount, "5-1700", note
//     if (checkBankEntry(ctx, fee).ok) { int32_t journal = 0; const Status s = saveBankEntry(ctx, fee, &journal); }
struct BankEntry {
    enum Kind : uint8_t { Fee, Interest };
    Kind kind = Fee;
    int32_t bankCode = 0;
    int32_t date = 0;
    Decimal amount{0, 2};
    QString accountLabel; // the expense or income account
    QString note;
    int32_t accountCode = 0; // set by the checks
    int32_t recordCode = 0;  // the record written
};

// The checks of Save, in order, with their messages; a refused account
// leaves the focus on the account field (the window opens the picker).
SpendCheck checkBankEntry(ThreadContext& ctx, BankEntry& e);

// Writes the Expenditure or Income record and posts it in one transaction;
// `journalId` receives the entry posted. A refused posting shows the posting
// routine's message, then the cancelled message, and leaves nothing.
Status saveBankEntry(ThreadContext& ctx, BankEntry& e, int32_t* journalId = nullptr);

// One row of the reconciliation list: a journal item of the bank account.
struct ReconcileRow {
    int32_t date = 0;
    QString chequeNo;
    Decimal chequeTotal{0, 2};
    QString description;
    Decimal debit{0, 2};  // deposits
    Decimal credit{0, 2}; // withdrawals
    uint8_t linkType = 0;
    int32_t linkCode = 0;
    int32_t journalId = 0;
};

// The account's unreconciled items dated up to the statement date, or with
// `old` those reconciled on it, sorted by date; with the journal's text, the
// note of the expenditure or income behind it, its payee or payor and the
// cheque totals. A failed read fails with the file error.
Status loadReconciliation(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, bool old,
                          std::vector<ReconcileRow>& rows);

// Last reconciled balance plus deposits less withdrawals of the tagged rows.
Decimal calculatedBalance(const Decimal& lastReconciled, const std::vector<ReconcileRow>& rows,
                          const std::vector<bool>& tagged);

// Stamps the journal items of `journalIds` on the account as reconciled on
// the statement date and records the date and closing balance ("DR" when 0
// or more, "CR" below) on the account, in one transaction; the account is
// read afresh so its running balance stays as posted. An item stamped
// meanwhile (another user's reconciliation) refuses the whole list.
Status reconcileAccount(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, const Decimal& closingBalance,
                        const std::vector<int32_t>& journalIds);
// The same for the tagged rows of a list: an item whose amount or side is no
// longer the row's also refuses it, as the balance was worked out on it.
Status reconcileAccount(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, const Decimal& closingBalance,
                        const std::vector<ReconcileRow>& tagged);

} // namespace zarn
