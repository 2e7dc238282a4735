#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/tables/Account.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// Accounts as users see them: the label "C-NNNN" (class digit, hyphen, four
// digits), "0-0000" and "Not Set" for no account, and the running balance
// kept on the account as an amount and a side.
//
//     QString label, name;
//     if (GetAccountDescription(ctx, code, &label, &name) == Level::Failed) ...   // "0-0000", "Not Set"
//     if (GetPostableAccountClass(ctx, "5-8100") == 0) ...                          // not a detail account

QString accountLabel(const Account& a);
QString accountClassName(const QString& accountClass); // "Asset" ... "Expense"; blank otherwise
QString accountTypeText(uint8_t type);                 // "Header", "Detail", "Bank Account", "Unknown"

// The running balance (ACC:OpeningBalance with its side) signed: debit
// positive, credit negative.
Decimal signedBalance(const Account& a);
// Stores a signed balance: a negative one as its amount with "CR", anything
// else with "DR" (a zero balance is "DR").
void setSignedBalance(Account& a, const Decimal& balance);

// Label, name and "label name" of the account of `code`; any output may be
// null. Done when the account exists, Failed ("0-0000", "Not Set",
// "0-0000 Not Set") when it does not; `found` receives the account read.
Level GetAccountDescription(ThreadContext& ctx, int32_t code, QString* label = nullptr, QString* name = nullptr,
                            QString* description = nullptr, Account* found = nullptr);

// The class (1 to 5) of the detail or bank account a label names; 0 when no
// such account exists or it is a header. Character 2 of the label is not read.
int GetPostableAccountClass(ThreadContext& ctx, const QString& label, Account* found = nullptr);

} // namespace zarn
