#pragma once

#include <cstdint>
#include <set>

#include <QString>
#include <QStringList>

#include "dictionary/tables/Account.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The rules of the account form and the account picker, without windows.
//
// A number is kept as four digits, unique within its class. An account files
// itself under a header of its class found from its number: zero the digits
// from the last non-zero one leftwards, one at a time ("1234" tries "1230",
// "1200", "1000", "0000"), and take the first header found that is neither
// the account itself nor below it.

// The numbers the parent search tries, in order.
QStringList parentCandidates(const QString& number);

// The parent the search finds for `a` (its number already four digits), or
// a.PARENTCODE when none, in `out`: `below` holds the codes of the accounts
// under it. A failed read answers its failure.
[[nodiscard]] Status findParentAccount(ThreadContext& ctx, const Account& a, const std::set<int32_t>& below,
                                       int32_t& out);

// The codes of every account below `code`, at any depth, in `out`; a failed
// read answers its failure.
[[nodiscard]] Status accountsBelow(ThreadContext& ctx, int32_t code, std::set<int32_t>& out);

// The checks of Save, in order, on the account as entered: a failed status
// (title "Account") names the first that fails, and `field` says which
// control it concerns ("class", "number", "name", "balance"). On success the number is
// four digits and the parent is filled in.
Status checkAccountSave(ThreadContext& ctx, Account& a, QString* field = nullptr);

// Why an account cannot be deleted (title "Delete Account"); Ok when it can.
Status checkAccountDelete(ThreadContext& ctx, const Account& a);

// Whether the account has accounts below it, or journal items, in `out`.
[[nodiscard]] Status hasChildAccounts(ThreadContext& ctx, int32_t code, bool& out);
[[nodiscard]] Status hasJournalItems(ThreadContext& ctx, int32_t code, bool& out);

// Whether the picker lists `a` under `mask`: detail and bank accounts only;
// with a mask other than 0 also active and of a class the mask names (1
// asset, 2 liability, 4 equity, 8 income, 16 expense) or, with 32, any bank
// account.
bool accountMatchesMask(const Account& a, int mask);

} // namespace zarn
