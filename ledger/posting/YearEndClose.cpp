/*
 * Closes a financial year. loadYearEnd gathers the balances of all five account classes up to the
 * period end. For the income and expense classes (4 and 5) it builds one closing line per non-zero
 * detail or bank account, plus one line to the retained-profits account that balances them.
 * closeYearAccounts takes the state the user was shown, reloads it inside its own write
 * transaction and goes on only when nothing differs. It then posts the lines as one year-end
 * journal entry, marks that entry's items and the loaded items closed, and stores the period end
 * as the close date. Every failure after the transaction opens returns before commit, so leaving
 * scope rolls all of it back.
 */
#include "ledger/posting/YearEndClose.h"

#include <optional>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kCloseTitle = QStringLiteral("Close Accounts");

// Compares position by position, so the same lines in another order count as changed; descriptions
// are not compared.
bool sameLines(const std::vector<ClosingLine>& a, const std::vector<ClosingLine>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].ACCOUNTCODE != b[i].ACCOUNTCODE || a[i].DEBITAMOUNT != b[i].DEBITAMOUNT
            || a[i].CREDITAMOUNT != b[i].CREDITAMOUNT)
            return false;
    return true;
}

// Compared in order as well: items loaded in a different sequence make the close report a change.
bool sameItems(const std::vector<JournalItemRow>& a, const std::vector<JournalItemRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].JOURNALID != b[i].JOURNALID || a[i].ACCOUNTCODE != b[i].ACCOUNTCODE || a[i].AMOUNT != b[i].AMOUNT
            || a[i].DEBITCREDIT != b[i].DEBITCREDIT)
            return false;
    return true;
}

// Marks one item closed; false (with the file error shown) when it cannot be
// read or written.
bool closeItem(ThreadContext& ctx, int32_t journalId, int32_t accountCode)
{
    auto& items = ctx.file<JournalItem>();
    std::optional<JournalItem> item;
    Status s = items.fetch(item, JournalItem::JournalItemKey, {journalId, accountCode});
    // An item that is already closed is left untouched and still counts as success.
    if (item && !item->Closed) {
        item->Closed = 1;
        s = items.update(*item);
    }
    // A clean read that found no item is still a failure here, because the close must mark every
    // item it has moved.
    if (!item && s)
        s = Status::fail(
            Status::Code::NotFound, kCloseTitle,
            QStringLiteral("The journal item %1 of account %2 no longer exists").arg(journalId).arg(accountCode));
    if (!s)
        showMessage(kCloseTitle, s.message.isEmpty() ? s.title : s.message);
    return s.isOk();
}

} // namespace

YearEndState loadYearEnd(ThreadContext& ctx, int32_t periodEnd, bool report)
{
    YearEndState st;
    // Items are gathered only while loading classes 4 and 5, the classes whose items the close
    // marks closed.
    for (int c = 1; c <= 5; ++c)
        LoadAccountTree(ctx, c, st.balances, 0, periodEnd, false, true, c >= 4 ? &st.items : nullptr, c == 1);

    QString retainedDescription;
    int32_t retained = 0;
    std::optional<System> sys;
    if (Status s = ctx.file<System>().fetch(sys, System::BarristerKey, {}); !s) {
        // No retained-profits account is known, so nothing can be closed.
        if (report)
            showFileError(s);
        return st;
    }
    // A missing System record leaves retained at 0, and GetAccountDescription then decides whether
    // that names an account.
    if (sys)
        retained = sys->RETAINEDEARNINGSACCOUNT;
    Account found;
    if (GetAccountDescription(ctx, retained, nullptr, nullptr, &retainedDescription, &found) != Level::Done) {
        if (report)
            showMessage({}, QStringLiteral("Could not locate the Retained Profits account. Please goto System Setup "
                                           "and specify which account is the retained profits"));
        return st;
    }
    Decimal total(0, 2);
    for (const AccountTreeRow& row : st.balances) {
        if ((row.ACCOUNTCLASS != QLatin1String("4") && row.ACCOUNTCLASS != QLatin1String("5"))
            || (row.ACCOUNTTYPE != QLatin1String("Detail") && row.ACCOUNTTYPE != QLatin1String("Bank Account")))
            continue;
        total += row.BALANCE;
        ClosingLine line;
        line.DESCRIPTION = row.ACCOUNTDESC;
        while (!line.DESCRIPTION.isEmpty() && line.DESCRIPTION.front().isSpace())
            line.DESCRIPTION.remove(0, 1);
        line.ACCOUNTCODE = row.ACCOUNTCODE;
        // A positive (debit) balance is cleared by a credit of the same amount and a negative one
        // by a debit; a zero balance adds nothing to the total and gets no line.
        if (row.BALANCE > Decimal(0, 2))
            line.CREDITAMOUNT = row.BALANCE;
        else if (row.BALANCE < Decimal(0, 2))
            line.DEBITAMOUNT = -row.BALANCE;
        else
            continue;
        st.closing.push_back(line);
    }
    // A break-even period closes too: it simply has no result to move.
    st.retainedAccount = found.AccountCode;
    ClosingLine line{retainedDescription, Decimal(0, 2), Decimal(0, 2), found.AccountCode};
    // The retained line takes the opposite of the total, so debits equal credits. For example, an
    // income balance of -1000 gives a debit of 1000 and an expense of 600 gives a credit of 600;
    // the total is -400, so retained gets a credit of 400.
    if (total < Decimal(0, 2)) {
        line.CREDITAMOUNT = -total;
        st.closing.push_back(line);
    } else if (total > Decimal(0, 2)) {
        line.DEBITAMOUNT = total;
        st.closing.push_back(line);
    }
    return st;
}

YearEndResult closeYearAccounts(ThreadContext& ctx, int32_t periodEnd, const YearEndState& shown)
{
    if (!shown.canFinish())
        return YearEndResult::Failed;
    WriteTransaction tx(ctx);
    if (!tx) {
        showMessage(kCloseTitle, QStringLiteral("Could not start transaction : ") + tx.status().message,
                    Icon::Information);
        return YearEndResult::Failed;
    }
    // Read again under the write lock: another window may have posted since
    // the user looked, and a close must move exactly what it marks closed.
    const YearEndState now = loadYearEnd(ctx, periodEnd, false);
    // Returning Changed writes nothing: tx leaves scope uncommitted.
    if (now.retainedAccount != shown.retainedAccount || !sameLines(now.closing, shown.closing)
        || !sameItems(now.items, shown.items))
        return YearEndResult::Changed;

    PostingQueue debits, credits;
    for (const ClosingLine& l : now.closing) {
        if (l.DEBITAMOUNT > Decimal(0, 2))
            debits.push_back({l.ACCOUNTCODE, l.DEBITAMOUNT});
        if (l.CREDITAMOUNT > Decimal(0, 2))
            credits.push_back({l.ACCOUNTCODE, l.CREDITAMOUNT});
    }
    const QString description =
        QStringLiteral("Closing Period as at ") + Picture(u"@D4").format(int64_t(periodEnd)).trimmed();
    // The period end serves as both date and link code; MakeJournalEntry refuses it when it falls
    // on or before the current close date.
    const int32_t id = MakeJournalEntry(ctx, description, JournalLink::YearEnd, periodEnd, periodEnd, debits, credits);
    if (id == 0) {
        showMessage({}, QStringLiteral("Couldnt create closing entry"));
        return YearEndResult::Failed;
    }
    // The retained account's item of the closing entry is the one line of that entry left open.
    for (const ClosingLine& l : now.closing)
        if (l.ACCOUNTCODE != now.retainedAccount && !closeItem(ctx, id, l.ACCOUNTCODE))
            return YearEndResult::Failed;
    for (const JournalItemRow& i : now.items)
        if (!closeItem(ctx, i.JOURNALID, i.ACCOUNTCODE))
            return YearEndResult::Failed;

    auto& systems = ctx.file<System>();
    std::optional<System> sys;
    Status s = systems.fetch(sys, System::BarristerKey, {});
    // A missing System record fails the close rather than committing closed items with no close
    // date recorded.
    if (sys) {
        sys->CLOSEACCOUNTSDATE = periodEnd;
        s = systems.update(*sys);
    } else if (s) {
        s = Status::fail(Status::Code::NotFound, kCloseTitle, QStringLiteral("The System record is missing"));
    }
    if (s)
        s = tx.commit();
    if (!s) {
        showMessage(kCloseTitle, s.message.isEmpty() ? s.title : s.message);
        return YearEndResult::Failed;
    }
    return YearEndResult::Closed;
}

} // namespace zarn
