/*
 * Holds the rules used by the account form and the picker. Account numbers are checked and padded
 * to four digits, unique within their class. A header parent is derived from the number, and any
 * account below the one being saved is skipped so that no cycle can form. Deletion is refused
 * while child accounts or journal items exist. The picker's class and bank mask is applied here.
 */
#include "ledger/posting/AccountRules.h"

#include <optional>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/JournalItem.h"

namespace zarn {

namespace {

const QString kAccountTitle = QStringLiteral("Account");

Status refused(const QString& title, const QString& text)
{
    return Status::fail(Status::Code::Invalid, title, text);
}

} // namespace

QStringList parentCandidates(const QString& number)
{
    // Numbers shorter than four digits are padded on the left and longer ones cut: "12" becomes
    // "0012" and "12345" becomes "1234".
    QString digits = number.rightJustified(4, QLatin1Char('0')).left(4);
    int last = 3;
    // `last` is the rightmost non-zero digit. For "0000" it ends at -1 and the list comes back
    // empty.
    while (last >= 0 && digits.at(last) == QLatin1Char('0'))
        --last;
    QStringList out;
    for (int i = last; i >= 0; --i) {
        digits[i] = QLatin1Char('0');
        // Zeroing a digit that is already zero repeats the previous candidate. For example, "0012"
        // yields "0010" and "0000", and the two later copies of "0000" are skipped.
        if (out.isEmpty() || out.back() != digits)
            out << digits;
    }
    return out;
}

Status findParentAccount(ThreadContext& ctx, const Account& a, const std::set<int32_t>& below, int32_t& out)
{
    auto& accounts = ctx.file<Account>();
    // out is preset to the current parent, so when no candidate matches, or a read fails, the
    // parent is unchanged.
    out = a.PARENTCODE;
    for (const QString& candidate : parentCandidates(a.AccountNumber)) {
        std::optional<Account> p;
        if (Status s = accounts.fetch(p, Account::AccountNumberKey, {a.AccountClass, candidate}); !s)
            return s;
        // Skipping the account itself and anything below it keeps the tree from forming a cycle.
        // For example, header 1200 cannot be filed under its own child 1230.
        if (p && p->AccountType == 1 && p->AccountCode != a.AccountCode && !below.count(p->AccountCode)) {
            out = p->AccountCode;
            break;
        }
    }
    return Status::ok();
}

Status accountsBelow(ThreadContext& ctx, int32_t code, std::set<int32_t>& out)
{
    out.clear();
    if (code == 0)
        return Status::ok();
    // The walk uses an explicit stack. A code goes on the stack only when it is newly inserted, so
    // a repeated or looping parent link cannot make the walk revisit an account. The starting code
    // is never added to `out`.
    std::vector<int32_t> todo{code};
    std::vector<Account> children;
    while (!todo.empty()) {
        const int32_t parent = todo.back();
        todo.pop_back();
        if (Status s = ctx.file<Account>().read(children, Account::AccountParentKey, {parent}); !s)
            return s;
        for (const Account& c : children)
            if (c.AccountCode != code && out.insert(c.AccountCode).second)
                todo.push_back(c.AccountCode);
    }
    return Status::ok();
}

Status checkAccountSave(ThreadContext& ctx, Account& a, QString* field)
{
    auto fail = [field](const QString& which, const QString& text) {
        if (field)
            *field = which;
        return refused(kAccountTitle, text);
    };
    const QString side = a.OpeningBalanceDebitCredit.trimmed();
    // A blank or unknown side is corrected to "DR" only when the balance is zero; a non-zero
    // balance with such a side passes this point unchanged.
    if (side != QLatin1String("DR") && side != QLatin1String("CR") && a.OpeningBalance.isZero())
        a.OpeningBalanceDebitCredit = QStringLiteral("DR");
    // An account without a class belongs to no tree: it could be neither
    // listed, changed nor deleted.
    const QString cls = a.AccountClass.trimmed();
    // This is a string comparison of the single trimmed character, which accepts exactly "1"
    // through "5".
    if (cls.size() != 1 || cls < QLatin1String("1") || cls > QLatin1String("5"))
        return fail(QStringLiteral("class"), QStringLiteral("You must select a class for the account."));
    bool ok = false;
    const int number = a.AccountNumber.trimmed().toInt(&ok);
    // Numbers from 0 to 9999 pass. "-3", "10000" and non-digits are refused, all under the same
    // message.
    if (a.AccountNumber.trimmed().isEmpty() || !ok || number < 0 || number > 9999)
        return fail(QStringLiteral("number"), QStringLiteral("You must enter an account number."));
    if (a.AccountName.trimmed().isEmpty())
        return fail(QStringLiteral("name"), QStringLiteral("You must enter a name for the account."));
    if (a.AccountType == 1 && !a.OpeningBalance.isZero())
        return fail(QStringLiteral("balance"), QStringLiteral("Header Accounts cannot have an opening balance"));
    // For example, 42 becomes "0042". The duplicate check uses this padded form, so "42" and
    // "0042" clash.
    const QString digits = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    auto& accounts = ctx.file<Account>();
    std::optional<Account> same;
    if (Status s = accounts.fetch(same, Account::AccountNumberKey, {a.AccountClass, digits}); !s)
        return s;
    // Finding its own code means the account was saved before with this number, so this is not a
    // duplicate.
    if (same && same->AccountCode != a.AccountCode)
        return fail(QStringLiteral("number"),
                    QStringLiteral("This account number is already in use, please enter a different account number"));
    std::set<int32_t> below;
    // Descendants are gathered before the number is padded and the parent search runs, so the
    // search can skip them.
    if (Status s = accountsBelow(ctx, a.AccountCode, below); !s)
        return s;
    a.AccountNumber = digits;
    return findParentAccount(ctx, a, below, a.PARENTCODE);
}

Status hasChildAccounts(ThreadContext& ctx, int32_t code, bool& out)
{
    int64_t n = 0;
    // Code 0 skips the count and reports false with an Ok status; hasJournalItems does the same.
    const Status s = code != 0 ? ctx.file<Account>().count(n, Account::AccountParentKey, {code}) : Status::ok();
    out = n > 0;
    return s;
}

Status hasJournalItems(ThreadContext& ctx, int32_t code, bool& out)
{
    int64_t n = 0;
    const Status s = code != 0 ? ctx.file<JournalItem>().count(n, JournalItem::AccountKey, {code}) : Status::ok();
    out = n > 0;
    return s;
}

Status checkAccountDelete(ThreadContext& ctx, const Account& a)
{
    const QString title = QStringLiteral("Delete Account");
    bool children = false, posted = false;
    // Child accounts are checked first, so an account with both children and postings reports the
    // children. A failed read is returned as it is.
    if (Status s = hasChildAccounts(ctx, a.AccountCode, children); !s)
        return s;
    if (children)
        return refused(title, QStringLiteral("This account has child accounts so it cannot be deleted"));
    if (Status s = hasJournalItems(ctx, a.AccountCode, posted); !s)
        return s;
    if (posted)
        return refused(title, QStringLiteral("This account has journal entires so it cannot be deleted"));
    return Status::ok();
}

bool accountMatchesMask(const Account& a, int mask)
{
    if (a.AccountType != 2 && a.AccountType != 3)
        return false;
    // Mask 0 lists every detail and bank account, inactive ones included.
    if (mask == 0)
        return true;
    if (a.Active == 0)
        return false;
    // The bank bit ignores class. With mask 33 (asset and bank), a class 2 bank account passes
    // here, while a class 2 detail account fails below.
    if ((mask & 32) && a.AccountType == 3)
        return true;
    const int c = a.AccountClass.trimmed().toInt();
    return c >= 1 && c <= 5 && (mask & (1 << (c - 1))) != 0;
}

} // namespace zarn
