#include "ledger/bank/BankEntries.h"

#include <algorithm>
#include <map>

#include <QHash>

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

const QString kReconcileTitle = QStringLiteral("Account Reconcilitation");
constexpr int kDescriptionLength = 255;

Status refused(const QString& title, const QString& message)
{
    return Status::fail(Status::Code::Invalid, title, message);
}

QString clipped(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Reads the records of `codes` in one query, keyed by code.
template <typename T, typename Key>
Status readByCodes(ThreadContext& ctx, const QString& field, const std::vector<FieldValue>& codes, Key key,
                   QHash<int32_t, T>& out)
{
    if (codes.empty())
        return Status::ok();
    std::vector<T> rows;
    if (Status s = ctx.file<T>().readAll(rows, Filter::in(field, codes)); !s)
        return s;
    for (const T& r : rows)
        out.insert(key(r), r);
    return Status::ok();
}

} // namespace

SpendCheck checkBankEntry(ThreadContext& ctx, BankEntry& e)
{
    const auto refuse = [](SpendField f) { return SpendCheck{false, f}; };
    const bool fee = e.kind == BankEntry::Fee;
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
    const int accountClass = GetPostableAccountClass(ctx, e.accountLabel, &account);
    if (accountClass == 0) {
        showMessage(QStringLiteral("Select Account"),
                    fee ? QStringLiteral("You have not selected a valid account for the expense to be allocated to.")
                        : QStringLiteral("You have not selected a valid account for the Income to be allocated to."),
                    Icon::Exclamation);
        return refuse(SpendField::ExpenseAccount);
    }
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
    const int32_t id = MakeJournalEntry(ctx, description, linkType, e.recordCode, e.date, debits, credits);
    if (id == 0)
        return refused(fee ? QStringLiteral("Cancelled Invoice") : QStringLiteral("Cancelled Bank Interest"),
                       QStringLiteral("The system has failed to update the General Journal properly. The entire "
                                      "transaction has been cancelled"));
    tx.notice(fee ? QStringLiteral("Expenses") : QStringLiteral("Income"));
    if (const Status s = tx.commit(); !s)
        return s;
    if (journalId)
        *journalId = id;
    return Status::ok();
}

Status loadReconciliation(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, bool old,
                          std::vector<ReconcileRow>& rows)
{
    rows.clear();
    std::vector<JournalItem> items;
    if (Status s =
            ctx.file<JournalItem>().read(items, JournalItem::ReconciledKey, {accountCode, old ? statementDate : 0});
        !s)
        return s;

    std::vector<FieldValue> ids;
    ids.reserve(items.size());
    for (const JournalItem& i : items)
        ids.emplace_back(i.JournalId);
    QHash<int32_t, Journal> journals;
    if (const Status s = readByCodes<Journal>(
            ctx, QStringLiteral("JournalId"), ids, [](const Journal& j) { return j.JournalId; }, journals);
        !s)
        return s;
    std::vector<FieldValue> expenseCodes, incomeCodes;
    for (const Journal& j : journals) {
        if (j.LinkType == JournalLink::Expenditure)
            expenseCodes.emplace_back(j.LINKCODE);
        else if (j.LinkType == JournalLink::Income)
            incomeCodes.emplace_back(j.LINKCODE);
    }
    QHash<int32_t, Expenditure> expenses;
    QHash<int32_t, Income> incomes;
    if (const Status s = readByCodes<Expenditure>(
            ctx, QStringLiteral("EXPENDITURECODE"), expenseCodes,
            [](const Expenditure& x) { return x.EXPENDITURECODE; }, expenses);
        !s)
        return s;
    if (const Status s = readByCodes<Income>(
            ctx, QStringLiteral("IncomeCode"), incomeCodes, [](const Income& i) { return i.IncomeCode; }, incomes);
        !s)
        return s;

    std::map<int32_t, Decimal> chequeTotals;
    const Picture chequePicture(u"@n08b");
    rows.reserve(items.size());
    for (const JournalItem& item : items) {
        ReconcileRow r;
        r.journalId = item.JournalId;
        int32_t cheque = 0;
        const auto j = journals.constFind(item.JournalId);
        if (j == journals.cend()) {
            r.description = QStringLiteral("*BAD JOURNAL ITEM*");
        } else {
            r.date = j->Date;
            r.linkType = j->LinkType;
            r.linkCode = j->LINKCODE;
            QString text = clipped(j->Description);
            const auto withNote = [&text](const QString& note) {
                text = QString(text + QStringLiteral(" : ") + clipped(note)).left(kDescriptionLength);
            };
            if (j->LinkType == JournalLink::Expenditure) {
                if (const auto x = expenses.constFind(j->LINKCODE); x != expenses.cend()) {
                    withNote(x->Note);
                    cheque = x->ChequeNo;
                    r.chequeNo = chequePicture.format(int64_t(cheque)).trimmed();
                    if (!x->Payee.trimmed().isEmpty())
                        text += QStringLiteral("; Payee: ") + x->Payee.trimmed();
                }
            } else if (j->LinkType == JournalLink::Income) {
                if (const auto i = incomes.constFind(j->LINKCODE); i != incomes.cend()) {
                    withNote(i->Note);
                    if (!i->Payee.trimmed().isEmpty())
                        text += QStringLiteral("; Payor: ") + i->Payee.trimmed();
                }
            }
            r.description = text.left(kDescriptionLength);
        }
        if (cheque > 0)
            chequeTotals[cheque] += item.Amount;
        if (!old && r.date > statementDate)
            continue;
        const QString side = item.DebitCredit.trimmed();
        if (side == QLatin1String("DR"))
            r.debit = item.Amount;
        else if (side == QLatin1String("CR"))
            r.credit = item.Amount;
        else
            r.description = QStringLiteral("*BAD ITEM* ") + r.description;
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ReconcileRow& a, const ReconcileRow& b) { return a.date < b.date; });
    for (ReconcileRow& r : rows)
        if (const int32_t cheque = r.chequeNo.toInt(); cheque > 0)
            r.chequeTotal = chequeTotals[cheque];
    return Status::ok();
}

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
        const Decimal debit = item->DebitCredit == QLatin1String("DR") ? item->Amount : none;
        const Decimal credit = item->DebitCredit == QLatin1String("CR") ? item->Amount : none;
        const bool changed = checkAmounts && (row.debit != debit || row.credit != credit);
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

Status reconcileAccount(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, const Decimal& closingBalance,
                        const std::vector<int32_t>& journalIds)
{
    std::vector<ReconcileRow> rows(journalIds.size());
    for (size_t i = 0; i < journalIds.size(); ++i)
        rows[i].journalId = journalIds[i];
    return reconcileItems(ctx, accountCode, statementDate, closingBalance, rows, false);
}

Status reconcileAccount(ThreadContext& ctx, int32_t accountCode, int32_t statementDate, const Decimal& closingBalance,
                        const std::vector<ReconcileRow>& tagged)
{
    return reconcileItems(ctx, accountCode, statementDate, closingBalance, tagged, true);
}

} // namespace zarn
