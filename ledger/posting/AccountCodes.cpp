/*
 * Converts between stored accounts and what users see: labels, class and type names, the signed
 * running balance, and lookups by code or by label. The lookup functions write only to the outputs
 * they are given, and they show file errors themselves rather than returning them.
 */
#include "ledger/posting/AccountCodes.h"

#include "dictionary/ThreadContext.h"
#include "platform/Prompt.h"

namespace zarn {

QString accountLabel(const Account& a)
{
    // The class is cut to one character and the number padded to four but not cut. For example,
    // class "2" with number "100" gives "2-100 ", and an empty class gives " -".
    return a.AccountClass.left(1).leftJustified(1, QLatin1Char(' ')) + QLatin1Char('-')
           + a.AccountNumber.leftJustified(4, QLatin1Char(' '));
}

QString accountClassName(const QString& accountClass)
{
    static const char* const names[] = {"Asset", "Liability", "Equity", "Income", "Expense"};
    // toInt returns 0 for text that is not a number, so such a class gives an empty name, as does
    // "6".
    const int c = accountClass.trimmed().toInt();
    return c >= 1 && c <= 5 ? QString::fromLatin1(names[c - 1]) : QString();
}

QString accountTypeText(uint8_t type)
{
    switch (type) {
    case 1: return QStringLiteral("Header");
    case 2: return QStringLiteral("Detail");
    case 3: return QStringLiteral("Bank Account");
    default: return QStringLiteral("Unknown");
    }
}

Decimal signedBalance(const Account& a)
{
    const Decimal b = a.OpeningBalance;
    // Only "CR", after trimming, makes the balance negative; a blank or unknown side counts as
    // debit.
    return a.OpeningBalanceDebitCredit.trimmed() == QLatin1String("CR") ? -b : b;
}

void setSignedBalance(Account& a, const Decimal& balance)
{
    // The sign is taken after rounding to two places, so the stored side always matches the stored
    // amount.
    const Decimal b = balance.rounded(2);
    if (b.sign() < 0) {
        a.OpeningBalance = -b;
        a.OpeningBalanceDebitCredit = QStringLiteral("CR");
    } else {
        a.OpeningBalance = b;
        a.OpeningBalanceDebitCredit = QStringLiteral("DR");
    }
}

Level GetAccountDescription(ThreadContext& ctx, int32_t code, QString* label, QString* name, QString* description,
                            Account* found)
{
    std::optional<Account> a;
    // A code of 0 or below is never looked up. A failed read is shown and then treated like a
    // missing account.
    if (code > 0)
        if (Status s = ctx.file<Account>().fetch(a, Account::AccountKey, {code}); !s)
            showFileError(s);
    if (!a) {
        if (label)
            *label = QStringLiteral("0-0000");
        if (name)
            *name = QStringLiteral("Not Set");
        if (description)
            *description = QStringLiteral("0-0000 Not Set");
        if (found)
            *found = Account{};
        return Level::Failed;
    }
    if (label)
        *label = accountLabel(*a);
    if (name)
        *name = a->AccountName;
    if (description)
        *description = a->AccountClass.trimmed() + QLatin1Char('-') + a->AccountNumber.trimmed() + QLatin1Char(' ')
                       + a->AccountName.trimmed();
    if (found)
        *found = *a;
    return Level::Done;
}

int GetPostableAccountClass(ThreadContext& ctx, const QString& label, Account* found)
{
    const QString accountClass = label.left(1);
    // For "5-8100" this reads class "5" and number "8100". A label shorter than six characters
    // yields a short number, which the fetch then has to match.
    const QString number = label.mid(2, 4);
    if (accountClass.trimmed().isEmpty() || number.trimmed().isEmpty())
        return 0;
    std::optional<Account> a;
    if (Status s = ctx.file<Account>().fetch(a, Account::AccountNumberKey, {accountClass, number}); !s) {
        showFileError(s);
        return 0;
    }
    // Headers (type 1) and any type other than detail or bank give 0 and leave `found` untouched.
    if (!a || (a->AccountType != 2 && a->AccountType != 3))
        return 0;
    if (found)
        *found = *a;
    const int c = a->AccountClass.trimmed().toInt();
    // `found` has already been written at this point, so a class outside 1 to 5 returns 0 with
    // `found` still filled in.
    return c >= 1 && c <= 5 ? c : 0;
}

} // namespace zarn
