/*
 * Checks and saves bank fees and bank interest, and reconciles an account's journal items against
 * a bank statement. checkBankEntry validates a BankEntry and fills in its account code.
 * saveBankEntry then uses that code to insert an expenditure or income record and post its
 * balanced journal in one transaction. loadReconciliation reads an account's items into rows, and
 * calculatedBalance adds the tagged rows to the last reconciled balance. reconcileAccount stamps
 * the chosen items and the account's new last reconciliation in one transaction, refusing the
 * whole batch if any item is missing, already reconciled or, for tagged rows, changed.
 */
#include "ledger/bank/BankEntries.h"

#include <algorithm>
#include <map>

#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Title of every refusal reconcileItems returns, so the caller shows one heading for all of them.
const QString kReconcileTitle = QStringLiteral("Account Reconcilitation");
// Longest description a reconciliation row keeps, in characters; notes and payees are cut to fit.
constexpr int kDescriptionLength = 255;

// A failing status with code Invalid that carries a title and message for the caller to show, used
// where the underlying step gave no status of its own.
Status refused(const QString& title, const QString& message)
{
    return Status::fail(Status::Code::Invalid, title, message);
}

// Drops trailing whitespace only and keeps leading spaces, so "  Rent  " becomes "  Rent"; an
// all-blank string becomes empty.
QString clipped(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

// Checks run in screen order and stop at the first failure, which shows its message and names the
// field to return to. Only a full pass writes e.accountCode, which saveBankEntry depends on.
SpendCheck checkBankEntry(ThreadContext& ctx, BankEntry& e)
{
    const auto refuse = [](SpendField f) { return SpendCheck{false, f}; };
    const bool fee = e.kind == BankEntry::Fee;
    // A date of 0 counts as no date entered.
    if (e.date == 0) {
        showMessage(QStringLiteral("Time Costing"), QStringLiteral("You must enter a date!"), Icon::Exclamation);
        return refuse(SpendField::Date);
    }
    if (e.note.trimmed().isEmpty()) {
        showMessage(QStringLiteral("Time Costing"), QStringLiteral("You need to enter some text for the item"),
                    Icon::Exclamation);
        return refuse(SpendField::Note);
    }
    if (e.amount.isZero()) {
        showMessage(QStringLiteral("Time Costing"),
                    QStringLiteral("You have entered a value of $0.00. You must enter an amount for the price"),
                    Icon::Exclamation);
        return refuse(SpendField::Amount);
    }
    Account account;
    // The code treats class 0 as no postable account for the label; otherwise account holds the
    // record whose code is kept below.
    const int accountClass = GetPostableAccountClass(ctx, e.accountLabel, &account);
    if (accountClass == 0) {
        showMessage(QStringLiteral("Select Account"),
                    fee ? QStringLiteral("You have not selected a valid account for the expense to be allocated to.")
                        : QStringLiteral("You have not selected a valid account for the Income to be allocated to."),
                    Icon::Exclamation);
        return refuse(SpendField::ExpenseAccount);
    }
    // A fee must go to a class 5 account and interest to a class 4 account; the messages call
    // these expense and income.
    if (accountClass != (fee ? 5 : 4)) {
        showMessage(QStringLiteral("Select Account"),
                    fee ? QStringLiteral("You are entering an expense, but you have not selected an expense account to "
                                         "allocate it to. It must be an expense.")
                        : QStringLiteral("You are entering an Income, but you have not selected an Income account to "
                                         "allocate it to. It must be an Income."),
                    Icon::Exclamation);
        return refuse(SpendField::ExpenseAccount);
    }
    e.accountCode = account.AccountCode;
    return {true, SpendField::None};
}

Status saveBankEntry(ThreadContext& ctx, BankEntry& e, int32_t* journalId)
{
    const bool fee = e.kind == BankEntry::Fee;
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    PostingQueue debits, credits;
    uint8_t linkType = 0;
    QString description;
    if (fee) {
        auto& file = ctx.file<Expenditure>();
        Expenditure x = file.prime();
        x.BankAccountCode = e.bankCode;
        x.ExpenditureClass = QStringLiteral("Expense");
        x.ExpenditureType = QStringLiteral("Cash");
        x.Date = e.date;
        x.Amount = e.amount;
        x.ExpenseAccountCode = e.accountCode;
        x.Note = e.note;
        if (const Status s = file.insert(x); !s)
            return s;
        e.recordCode = x.EXPENDITURECODE;
        // A fee debits the expense account and credits the bank; interest does the reverse. Each
        // side holds one line of the same amount, so the journal balances.
        debits.push_back({e.accountCode, e.amount});
        credits.push_back({e.bankCode, e.amount});
        linkType = JournalLink::Expenditure;
        description = QStringLiteral("Expenditure; ") + x.ExpenditureClass + QStringLiteral("; Bank Fee");
    } else {
        auto& file = ctx.file<Income>();
        Income i = file.prime();
        i.BankAccountCode = e.bankCode;
        i.IncomeClass = QStringLiteral("Income");
        i.IncomeType = QStringLiteral("Cash");
        i.IncomeDate = e.date;
        i.Amount = e.amount;
        i.IncomeAccountCode = e.accountCode;
        i.Note = e.note;
        if (const Status s = file.insert(i); !s)
            return s;
        e.recordCode = i.IncomeCode;
        debits.push_back({e.bankCode, e.amount});
        credits.push_back({e.accountCode, e.amount});
        linkType = JournalLink::Income;
        description = QStringLiteral("Income; ") + i.IncomeClass + QStringLiteral("; Bank Interest");
    }
    // The journal points back to the new record through linkType and recordCode; an id of 0 means
    // it could not be made.
    const int32_t id = MakeJournalEntry(ctx, description, linkType, e.recordCode, e.date, debits, credits);
    if (id == 0)
        return refused(fee ? QStringLiteral("Cancelled Invoice") : QStringLiteral("Cancelled Bank Interest"),
                       QStringLiteral("The system has failed to update the General Journal properly. The entire "
                                      "transaction has been cancelled"));
    tx.notice(fee ? QStringLiteral("Expenses") : QStringLiteral("Income"));
    if (const Status s = tx.commit(); !s)
        return s;
    // journalId is optional; it is written only after a successful commit.
    if (journalId)
        *journalId = id;
    return Status::ok();
}

Status loadReconciliation(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, bool old,
                          std::vector<ReconcileRow>& rows)
{
    // rows is cleared even when the read fails, so a caller never keeps a stale list.
    rows.clear();
    // Every item with its journal and the expenditure or income behind it, in
    // one read (null columns where none is found), in the items' key order.
    JoinedRead q(ctx, uR"(SELECT {i.JournalId}, {i.Amount}, {i.DebitCredit}, {j.JournalId} IS NOT NULL, {j.Date},
            {j.LinkType}, {j.LINKCODE}, {j.Description}, {x.EXPENDITURECODE} IS NOT NULL, {x.Note}, {x.ChequeNo},
            {x.Payee}, {n.IncomeCode} IS NOT NULL, {n.Note}, {n.Payee}
        FROM {JournalItem i}
        LEFT JOIN {Journal j} ON {j.JournalId} = {i.JournalId}
        LEFT JOIN {Expenditure x} ON {j.LinkType} = ?3 AND {x.EXPENDITURECODE} = {j.LINKCODE}
        LEFT JOIN {Income n} ON {j.LinkType} = ?4 AND {n.IncomeCode} = {j.LINKCODE}
        WHERE {i.AccountCode} = ?1 AND {i.ReconciledDate} = ?2 AND {rows i.ReconciledKey}
        ORDER BY i."zRowId")");
    q.bind(1, accountCode);
    // With old set, the read lists the items reconciled on statementDate; otherwise it lists open
    // items, whose ReconciledDate is 0.
    q.bind(2, old ? statementDate : 0);
    q.bind(3, int32_t(JournalLink::Expenditure));
    q.bind(4, int32_t(JournalLink::Income));

    // Totals per cheque number, built over every item read, including ones later skipped by date.
    // So a row's chequeTotal covers the whole cheque.
    std::map<int32_t, Decimal> chequeTotals;
    const Picture chequePicture(u"@n08b");
    while (q.next()) {
        ReconcileRow r;
        r.journalId = q.integer(0);
        const Decimal amount = q.decimal(1);
        int32_t cheque = 0;
        // Column 3 is false when the item's journal is missing; such a row keeps only its id,
        // amount and this marker.
        if (!q.integer(3)) {
            r.description = QStringLiteral("*BAD JOURNAL ITEM*");
        } else {
            r.date = q.integer(4);
            r.linkType = uint8_t(q.integer(5));
            r.linkCode = q.integer(6);
            QString text = clipped(q.text(7));
            // Appends " : note" and cuts to the limit before any payee is added. Journal text
            // "Rent " and note "May " give "Rent : May".
            const auto withNote = [&text](const QString& note) {
                text = QString(text + QStringLiteral(" : ") + clipped(note)).left(kDescriptionLength);
            };
            if (r.linkType == JournalLink::Expenditure) {
                if (q.integer(8)) {
                    withNote(q.text(9));
                    cheque = q.integer(10);
                    r.chequeNo = chequePicture.format(int64_t(cheque)).trimmed();
                    if (const QString payee = q.text(11).trimmed(); !payee.isEmpty())
                        text += QStringLiteral("; Payee: ") + payee;
                }
            } else if (r.linkType == JournalLink::Income) {
                if (q.integer(12)) {
                    withNote(q.text(13));
                    if (const QString payor = q.text(14).trimmed(); !payor.isEmpty())
                        text += QStringLiteral("; Payor: ") + payor;
                }
            }
            r.description = text.left(kDescriptionLength);
        }
        if (cheque > 0)
            chequeTotals[cheque] += amount;
        // The current list leaves out items dated after the statement, but their amounts were
        // already added to the cheque totals above.
        if (!old && r.date > statementDate)
            continue;
        const QString side = q.text(2).trimmed();
        // Any side other than DR or CR keeps the row with neither amount and flags its
        // description.
        if (side == QLatin1String("DR"))
            r.debit = amount;
        else if (side == QLatin1String("CR"))
            r.credit = amount;
        else
            r.description = QStringLiteral("*BAD ITEM* ") + r.description;
        rows.push_back(std::move(r));
    }
    if (!q.status())
        return q.status();
    // A stable sort orders by date while keeping the items' key order among rows of the same date.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ReconcileRow& a, const ReconcileRow& b) { return a.date < b.date; });
    // The cheque number is read back from its formatted text, so a row without a cheque (empty
    // text, toInt 0) gets no total.
    for (ReconcileRow& r : rows)
        if (const int32_t cheque = r.chequeNo.toInt(); cheque > 0)
            r.chequeTotal = chequeTotals[cheque];
    return Status::ok();
}

// Debits add and credits subtract, only for tagged rows, stopping at the shorter vector. For
// example, 100.00 last reconciled, plus a tagged debit of 20.00 and a tagged credit of 5.00, gives
// 115.00.
Decimal calculatedBalance(const Decimal& lastReconciled, const std::vector<ReconcileRow>& rows,
                          const std::vector<bool>& tagged)
{
    Decimal total = lastReconciled;
    for (size_t i = 0; i < rows.size() && i < tagged.size(); ++i)
        if (tagged[i])
            total += rows[i].debit - rows[i].credit;
    return total;
}

namespace {

// The items of `rows` (amounts checked when `checkAmounts`) stamped on the
// statement date with the account's new last reconciliation.
Status reconcileItems(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, const Decimal& closingBalance,
                      const std::vector<ReconcileRow>& rows, bool checkAmounts)
{
    // The account is updated before the items, and every refusal returns before commit, so either
    // the account and all items are stamped together or the commit is never reached.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    auto& accounts = ctx.file<Account>();
    std::optional<Account> account;
    if (Status s = accounts.fetch(account, Account::AccountKey, {accountCode}); !s)
        return s;
    const QString cancelled =
        QStringLiteral("There was a problem updating the account record. The reconciliation has been cancelled");
    if (!account)
        return refused(kReconcileTitle, cancelled);
    account->LASTRECONCILEDDATE = statementDate;
    account->LASTRECONCILEDBALANCE = closingBalance;
    // A negative closing balance is marked CR; zero or positive is marked DR.
    account->LASTRECONCILEDDEBITCREDIT = closingBalance < Decimal{0, 2} ? QStringLiteral("CR") : QStringLiteral("DR");
    if (const Status s = accounts.update(*account); !s)
        return refused(kReconcileTitle, cancelled);
    auto& items = ctx.file<JournalItem>();
    for (const ReconcileRow& row : rows) {
        std::optional<JournalItem> item;
        if (Status s = items.fetch(item, JournalItem::JournalItemKey, {row.journalId, accountCode}); !s)
            return s;
        if (!item)
            return refused(kReconcileTitle, QStringLiteral("There was a problem locating the Journal Item record. The "
                                                           "reconciliation has been cancelled"));
        const Decimal none{0, 2};
        // Rebuilds the item's debit and credit the way loadReconciliation filled the row, so the
        // two can be compared field by field.
        const Decimal debit = item->DebitCredit == QLatin1String("DR") ? item->Amount : none;
        const Decimal credit = item->DebitCredit == QLatin1String("CR") ? item->Amount : none;
        const bool changed = checkAmounts && (row.debit != debit || row.credit != credit);
        // An item reconciled since the list was read stops the whole batch. A changed amount
        // counts only when checkAmounts is set.
        if (item->ReconciledDate != 0 || changed)
            return refused(kReconcileTitle,
                           QStringLiteral("A Journal Item in the list has been reconciled or changed since the list "
                                          "was read. The reconciliation has been cancelled"));
        item->ReconciledDate = statementDate;
        if (const Status s = items.update(*item); !s)
            return refused(kReconcileTitle, QStringLiteral("There was a problem updating the Journal Item record. The "
                                                           "reconciliation has been cancelled"));
    }
    return tx.commit();
}

} // namespace

// Reconciles by journal id alone. The rows carry only ids, so stored amounts are not compared.
Status reconcileAccount(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, const Decimal& closingBalance,
                        const std::vector<int32_t>& journalIds)
{
    std::vector<ReconcileRow> rows(journalIds.size());
    for (size_t i = 0; i < journalIds.size(); ++i)
        rows[i].journalId = journalIds[i];
    return reconcileItems(ctx, accountCode, statementDate, closingBalance, rows, false);
}

// Takes the rows from loadReconciliation and refuses if any item's stored debit or credit no
// longer matches its row.
Status reconcileAccount(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, const Decimal& closingBalance,
                        const std::vector<ReconcileRow>& tagged)
{
    return reconcileItems(ctx, accountCode, statementDate, closingBalance, tagged, true);
}

} // namespace zarn
