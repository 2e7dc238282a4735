/*
 * Checks and posts the practice's payments, each an Expenditure record. A fixed table of payment
 * classes decides which account classes may be paid from and allocated to, and how GST is handled.
 * checkLedgerEntry runs the Save checks in order, resolves the typed account labels into codes and
 * may correct amount and GST. saveSpendPayment then, inside one write transaction, writes the
 * record, replaces its journal entry with lines from spendPostingLines, and creates, updates or
 * removes the disbursement work item of a matter expense. deleteSpendPayment undoes all three the
 * same way.
 */
#include "ledger/spend/SpendMoney.h"

#include <optional>

#include <QRegularExpression>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Account class bits as classAllowed builds them: class n is bit 1 << (n - 1), so 1, 2, 4 and 16
// stand for account classes 1, 2, 3 and 5.
constexpr int kAsset = 1, kLiability = 2, kEquity = 4, kExpense = 16;

const QString kSelectAccount = QStringLiteral("Select Account");
const QString kChangeExpense = QStringLiteral("Change Expense");
const QString kDeleteExpense = QStringLiteral("Delete Expense");
const QString kJournalFailed = QStringLiteral(
    "The system has failed to update the General Journal properly. The entire transaction has been cancelled");
const QString kCreateFailed =
    QStringLiteral("The system has failed to create a Disbursement Record. The entire transaction has been cancelled");
const QString kInvoiced = QStringLiteral("This matter expense has already be invoiced. It cannot be deleted");

// Every refusal carries Code::Invalid, with the title and message a caller shows.
Status refused(const QString& title, const QString& message)
{
    return Status::fail(Status::Code::Invalid, title, message);
}

// A write's own failure keeps its reason beneath the action's message.
Status refused(const QString& title, const QString& message, const Status& why)
{
    // With an empty reason only the action's message is kept; otherwise the two are joined by '|',
    // the separator the other texts here use between their parts.
    return refused(title, why.message.isEmpty() ? message : message + QLatin1Char('|') + why.message);
}

// Example: allowed kAsset | kLiability is 3; class 2 gives bit 2 and 3 & 2 is non-zero, so it is
// allowed; class 5 gives bit 16 and 3 & 16 is 0, so it is refused. An allowed of 0 accepts every
// class.
bool classAllowed(int allowed, int accountClass)
{
    return allowed == 0 || (allowed & (1 << (accountClass - 1))) != 0;
}

// The disbursement a matter expense pays, filled from the payment.
void fillDisbursement(WorkItems& w, const Expenditure& e, int32_t matterCode)
{
    // Fields the payment does not supply are cleared, so an updated disbursement keeps nothing
    // from an earlier fill. InvoiceCode 0 leaves it uninvoiced; the payee goes to Comment and the
    // note to AdditionalText.
    w.JobCode = matterCode;
    w.ItemType = 2;
    w.ItemDate = e.Date;
    w.FEEEARNER.clear();
    w.FEETYPE.clear();
    w.Quantity = e.Amount;
    w.QuantityType = QStringLiteral("F");
    w.Price = e.Amount;
    w.GST = e.GST;
    w.PriceIncGST = e.Amount + e.GST;
    w.InvoiceCode = 0;
    w.AdditionalText = e.Note;
    w.Comment = e.Payee;
}

// Removes the payment's journal entry; `left` when an entry is still there
// afterwards (a refused removal). A failed read answers its failure: an
// entry not known to be gone is never posted over.
Status journalEntryLeft(ThreadContext& ctx, int32_t expenditureCode, bool& left)
{
    // Cleared first, so a successful removal reports nothing left.
    left = false;
    // Only when removal fails is the link read again, to tell a payment that had no entry from a
    // refused removal.
    if (RemoveJournalEntry(ctx, JournalLink::Expenditure, expenditureCode))
        return Status::ok();
    std::optional<Journal> entry;
    const Status s = ctx.file<Journal>().fetch(entry, Journal::LinkKey, {JournalLink::Expenditure, expenditureCode});
    // No entry found counts as removed, so a payment posted without a journal entry can still be
    // changed or deleted.
    left = entry.has_value();
    return s;
}

} // namespace

const std::vector<SpendClassRule>& spendClassRules()
{
    const auto sourceBoth = [](const char* what) {
        return QStringLiteral(
                   "The account from which the %1 was paid needs to be either an asset or a liability account.")
            .arg(QLatin1String(what));
    };
    const auto sourceAsset = [](const char* what) {
        return QStringLiteral("The account from which the %1 was paid needs to be an asset account.")
            .arg(QLatin1String(what));
    };
    const QString expenseAllocation = QStringLiteral("You are entering an expense, but you have not selected an "
                                                     "expense account to allocate it to. It must be an expense.");
    // Positional fields follow SpendClassRule: name, gstEnabled, two prompts, allocation and
    // source masks, allowed allocation and source classes, zeroGST, then the two messages. Only
    // the first call's lambdas and expenseAllocation enter this static table. "Other" allows any
    // postable account on both sides and has no class messages.
    static const std::vector<SpendClassRule> rules{
        {QStringLiteral("Expense"), true, QStringLiteral("Expense a/c"), QStringLiteral("Cheque a/c"), 16, 3, kExpense,
         kAsset | kLiability, false, sourceBoth("Expense"), expenseAllocation},
        {QStringLiteral("Capital"), true, QStringLiteral("Asset a/c"), QStringLiteral("Cheque a/c"), 1, 3, kAsset,
         kAsset | kLiability, false, sourceBoth("Capital"),
         QStringLiteral("You are entering a capital expense, but you have not selected an asset account to allocate it "
                        "to. It must be an asset.")},
        {QStringLiteral("Pay GST"), false, QStringLiteral("GST a/c"), QStringLiteral("Cheque a/c"), 2, 3, kLiability,
         kAsset | kLiability, true, sourceBoth("GST"),
         QStringLiteral("You are entering a GST Payment, but you have not selected the GST Liability account to "
                        "allocate it to. It must be a Liabilty.")},
        {QStringLiteral("Pay Tax"), false, QStringLiteral("Tax a/c"), QStringLiteral("Cheque a/c"), 2, 3, kLiability,
         kAsset | kLiability, true, sourceBoth("Tax"),
         QStringLiteral("You are entering a Tax Payment, but you have not selected a Tax liability account to allocate "
                        "it to. It must be a Liability.")},
        {QStringLiteral("Personal"), false, QStringLiteral("Equity a/c"), QStringLiteral("Cheque a/c"), 4, 3, kEquity,
         kAsset, true, sourceAsset("Persoanl Expense"),
         QStringLiteral("You are entering a personal expense, but you have not selected an Equity account to allocate "
                        "it to. It must be an equity.")},
        {QStringLiteral("Depreciation"), false, QStringLiteral("Expense a/c"), QStringLiteral("Asset a/c"), 16, 1,
         kExpense, kAsset, true, sourceAsset("Depreciation"),
         QStringLiteral("You are entering a depreciation expense, but you have not selected an Expense account to "
                        "allocate it to. It must be an expense.")},
        {kMatterExpense, true, QStringLiteral("Expense a/c"), QStringLiteral("Cheque a/c"), 16, 3, kExpense,
         kAsset | kLiability, false, sourceBoth("Expense"), expenseAllocation},
        {QStringLiteral("Other"),
         false,
         QStringLiteral("Expense a/c"),
         QStringLiteral("Cheque a/c"),
         31,
         31,
         0,
         0,
         false,
         {},
         {}},
    };
    // The table is static, so the returned reference and the pointers spendClassRule hands out
    // stay valid for the program's life.
    return rules;
}

const SpendClassRule* spendClassRule(const QString& name)
{
    // Surrounding spaces are dropped before comparing, but the comparison is exact and
    // case-sensitive. An unknown class gives null, and the checks then skip every class rule.
    const QString clipped = name.trimmed();
    for (const SpendClassRule& r : spendClassRules())
        if (r.name == clipped)
            return &r;
    return nullptr;
}

void showWhatPeriod(int choice, int32_t today, int32_t& start, int32_t& end)
{
    switch (choice) {
    case 1: start = end = today; break;
    // Inclusive range: with today 1000 this gives 994 to 1000, seven days.
    case 2:
        start = today - 6;
        end = today;
        break;
    case 3:
        // With today 1000 this gives 970 to 1000.
        start = today - 30;
        end = today;
        break;
    case 4:
        start = today - 90;
        end = today;
        break;
    // Any other choice, such as 5, leaves start and end as the caller set them.
    default: break;
    }
}

SpendAmounts splitIncludingGST(const Decimal& total, const Decimal& rate, bool gstEnabled)
{
    SpendAmounts a;
    if (!gstEnabled) {
        a.amount = total.rounded(2);
        return a;
    }
    // Example at rate 10: total 110.00 gives GST 110 × 10 / 110 = 10.00 and amount 100.00. The
    // amount is the remainder, so amount plus GST equals the rounded total.
    a.gst = (total * rate / (Decimal(100) + rate)).rounded(2);
    a.amount = (total - a.gst).rounded(2);
    return a;
}

Decimal expectedGST(const Decimal& total, const Decimal& rate)
{
    // Example: total 110 at rate 10 gives 110 − 100 = 10.00; total 99.99 gives 99.99 − 90.90 =
    // 9.09.
    return (Decimal::Exact(total) - total / (rate / Decimal(100) + Decimal(1))).rounded(2);
}

SpendCheck checkLedgerEntry(ThreadContext& ctx, LedgerEntry& e, const SpendClassRule* rule,
                            const LedgerEntryTexts& texts, const Decimal& rate,
                            const std::function<void(Decimal& amount, Decimal& gst)>& gstWindow)
{
    // Compared at two decimals, like the money fields.
    const Decimal zero{0, 2};
    const auto refuse = [](SpendField f) { return SpendCheck{false, f}; };
    // The checks run in a fixed order and stop at the first refusal, naming the control to focus.
    if (e.date == 0) {
        showMessage(QStringLiteral("Time Costing"), QStringLiteral("You must enter a date!"), Icon::Exclamation);
        return refuse(SpendField::Date);
    }
    // A blank note is only questioned; the default is No, and any answer but Yes refuses.
    if (e.note.trimmed().isEmpty()
        && ask(texts.window, QStringLiteral("You haven't entered any text for the item. Is this correct"),
               Icon::Question, Button::Yes | Button::No, Button::No)
               != Button::Yes)
        return refuse(SpendField::Note);
    if (e.amount == zero) {
        showMessage(QStringLiteral("Time Costing"),
                    QStringLiteral("You have entered a value of $0.00. You must enter an amount for the price"),
                    Icon::Exclamation);
        return refuse(SpendField::Amount);
    }
    Account source;
    // A class of 0 means the label names no postable account; otherwise the account found is
    // written into source.
    const int sourceClass = GetPostableAccountClass(ctx, e.sourceLabel, &source);
    if (sourceClass == 0) {
        showMessage(kSelectAccount, texts.noSource, Icon::Exclamation);
        return refuse(SpendField::BankAccount);
    }
    // The code is stored before the class test, and checkSpendPayment copies it back even when the
    // entry is refused.
    e.sourceCode = source.AccountCode;
    if (rule && !classAllowed(rule->sourceClasses, sourceClass)) {
        showMessage(kSelectAccount, rule->sourceMessage, Icon::Exclamation);
        return refuse(SpendField::BankAccount);
    }
    Account allocation;
    const int allocationClass = GetPostableAccountClass(ctx, e.allocationLabel, &allocation);
    if (allocationClass == 0) {
        showMessage(kSelectAccount, texts.noAllocation, Icon::Exclamation);
        return refuse(SpendField::ExpenseAccount);
    }
    e.allocationCode = allocation.AccountCode;
    if (rule && !classAllowed(rule->allocationClasses, allocationClass)) {
        showMessage(kSelectAccount, rule->allocationMessage, Icon::Exclamation);
        return refuse(SpendField::ExpenseAccount);
    }
    // The spend texts leave pickOnSameAccount false, so a payment opens no picker here.
    if (e.sourceCode == e.allocationCode) {
        showMessage(kSelectAccount, texts.sameAccount, Icon::Exclamation);
        return {false, SpendField::ExpenseAccount, texts.pickOnSameAccount};
    }
    // Zero-GST classes skip the rate check. A non-zero GST is reset to zero but still refused, so
    // the user sees the corrected value before saving again.
    if (rule && rule->zeroGST) {
        if (e.gst != zero) {
            showMessage(QStringLiteral("Zero GST"), QStringLiteral("This item must have a zero GST"),
                        Icon::Exclamation);
            e.gst = zero;
            return refuse(SpendField::Amount);
        }
        return {true, SpendField::None};
    }
    // A class whose GST the window greys out is never asked about a GST the
    // user cannot change.
    if (rule && !rule->gstEnabled)
        return {true, SpendField::None};
    // The entered amount plus GST is taken as the total. Example at rate 10: 100.00 + 10.00 gives
    // an expected 10.00 and passes. With a GST of 9.00 the total is 109.00, the expected GST is
    // 9.91, and the question follows.
    const Decimal expected = expectedGST(e.amount + e.gst, rate);
    if (e.gst == expected)
        return {true, SpendField::None};
    // Trailing zeros are dropped from the rate, so a text such as 10.00 shows as 10 and 12.50 as
    // 12.5.
    const QString rateText = rate.rounded(2).toText().remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    const int answer =
        askCustom(QStringLiteral("GST Value"),
                  QStringLiteral("The amount you have entered for the GST is not ") + rateText + texts.gstQuestionTail,
                  Icon::Question, QStringLiteral("Calculate|Make Zero|GST Window|Ignore"), 2);
    // The cases take the answers in the order of the buttons in the question.
    switch (answer) {
    // Computed on the amount before GST: 100.00 at rate 10 gives 10.00. It is refused so the new
    // GST is shown before the next save.
    case 1: e.gst = (rate * e.amount / Decimal(100)).rounded(2); return refuse(SpendField::GST);
    case 2: e.gst = zero; return {true, SpendField::None};
    // The calculator may change both amount and GST; the entry is refused so the user can review
    // them.
    case 3:
        if (gstWindow)
            gstWindow(e.amount, e.gst);
        return refuse(SpendField::GST);
    case 4:
        if (ask(texts.ignoreTitle, texts.ignoreQuestion, Icon::Question, Button::Yes | Button::No, Button::No)
            != Button::Yes)
            return refuse(SpendField::GST);
        // Even after Yes, only a GST at or below the expected value is accepted.
        if (e.gst > expected) {
            showMessage(texts.ignoreTitle,
                        QStringLiteral(
                            "The total GST can never be more than 10% of the overall amount. Please correct this."),
                        Icon::Exclamation);
            return refuse(SpendField::GST);
        }
        return {true, SpendField::None};
    // Any other answer accepts the entry as it stands.
    default: return {true, SpendField::None};
    }
}

SpendCheck checkSpendPayment(ThreadContext& ctx, SpendPayment& p, const Decimal& rate,
                             const std::function<void(Decimal& amount, Decimal& gst)>& gstWindow)
{
    // Built once. pickOnSameAccount keeps its default of false.
    static const LedgerEntryTexts
        texts{QStringLiteral("Spend Money"),
              QStringLiteral("You have not selected a valid account for the payment to be paid from."),
              QStringLiteral("You have not selected a valid account for the expense to be allocated to."),
              QStringLiteral("You cannot use the same account as both the source account and the expense account."),
              QStringLiteral("% of the price. Should the system|A) Calculate the GST|B) Make it zero|C) Show GST "
                             "Calculator window|D) Ignore "),
              QStringLiteral("GST on Expense"),
              QStringLiteral("This should only be used if you have an expense made up of multiple items, where some "
                             "are GST free and some are not, and so the overall amount of the GST is not 10%.||Is "
                             "this the case?")};
    Expenditure& x = p.expense;
    // The check works on a copy. Amount, GST and the resolved codes are written back even on
    // refusal, so corrections reach p.expense.
    LedgerEntry e{x.Date,      x.Note,         x.Amount,          x.GST,
                  p.bankLabel, p.expenseLabel, x.BankAccountCode, x.ExpenseAccountCode};
    // The payment's class picks the rule; an unknown class passes null.
    const SpendCheck c = checkLedgerEntry(ctx, e, spendClassRule(x.ExpenditureClass), texts, rate, gstWindow);
    x.Amount = e.amount;
    x.GST = e.gst;
    x.BankAccountCode = e.sourceCode;
    x.ExpenseAccountCode = e.allocationCode;
    return c;
}

Status gstPayableAccount(ThreadContext& ctx, int32_t& account)
{
    std::vector<System> sys;
    Status s = ctx.file<System>().readAll(sys);
    // Only the first System record is read. With none the account is 0, and the read's status is
    // returned either way.
    account = sys.empty() ? 0 : sys.front().GSTPAYABLEACCOUNT;
    return s;
}

// Example: amount 100.00 and GST 10.00 debit the allocation account 100.00 and the GST payable
// account 10.00, and credit the source 110.00. A zero GST adds no GST line, so debits and credits
// always balance.
void spendPostingLines(const Expenditure& e, int32_t gstPayableAccount, PostingQueue& debits, PostingQueue& credits)
{
    debits.clear();
    credits.clear();
    debits.push_back({e.ExpenseAccountCode, e.Amount});
    if (e.GST != Decimal{0, 2})
        debits.push_back({gstPayableAccount, e.GST});
    credits.push_back({e.BankAccountCode, e.Amount + e.GST});
}

Status saveSpendPayment(ThreadContext& ctx, SpendPayment& p, bool insert)
{
    // Works on a copy; the caller's record is replaced only after COMMIT.
    Expenditure e = p.expense;
    const bool matterExpense = e.ExpenditureClass.trimmed() == kMatterExpense;
    const QString postTitle = insert ? QStringLiteral("Insert Expense") : kChangeExpense;
    // What the form refuses, whoever calls: a payment of nothing posts nothing.
    if (e.Amount.isZero() && e.GST.isZero())
        return refused(QStringLiteral("Spend Money"),
                       QStringLiteral("You have entered a value of $0.00. You must enter an amount for the price"));
    // Every return before tx.commit() leaves the transaction uncommitted.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    auto& expenses = ctx.file<Expenditure>();
    auto& items = ctx.file<WorkItems>();

    // The disbursement as stored now, when the payment has one.
    std::optional<WorkItems> item;
    if (!insert) {
        // The message is empty, as for any refusal where the posting routine has already spoken.
        if (!CanChangeJournalEntry(ctx, JournalLink::Expenditure, e.EXPENDITURECODE))
            return refused(kChangeExpense, {});
        std::optional<Expenditure> stored;
        // The stored record, not the caller's copy, decides which disbursement the payment has.
        if (Status s = expenses.fetch(stored, Expenditure::ExpenditureKey, {e.EXPENDITURECODE}); !s)
            return s;
        if (!stored)
            return refused(kChangeExpense, QStringLiteral("The payment no longer exists."));
        if (stored->WORKITEMCODE != 0)
            if (Status s = items.fetch(item, WorkItems::CodeKey, {stored->WORKITEMCODE}); !s)
                return s;
        if (item && p.workItemVersion && item->zRow.version != *p.workItemVersion)
            item->zRow.version = *p.workItemVersion; // the update below refuses it as changed elsewhere
        e.WORKITEMCODE = stored->WORKITEMCODE;
    }
    // A matter expense needs a matter that still exists at save time.
    if (matterExpense) {
        std::optional<Matter> matter;
        if (Status s = ctx.file<Matter>().fetch(matter, Matter::CodeKey, {p.matterCode}); !s)
            return s;
        if (!matter)
            return refused(QStringLiteral("Spend Money"),
                           QStringLiteral("A valid matter has not been selected for this matter expense"));
    }
    // An invoiced disbursement blocks the whole change, including a change of class.
    if (item && item->InvoiceCode > 0)
        return refused(QStringLiteral("Delete Matter Expense"), kInvoiced);

    // The record first, so the journal entry can name its code.
    if (!matterExpense)
        e.WORKITEMCODE = 0;
    // The code is cleared before insert, and the journal entry below is posted under the code e
    // holds afterwards.
    if (insert) {
        e.EXPENDITURECODE = 0;
        if (const Status s = expenses.insert(e); !s)
            return refused(postTitle, QStringLiteral("Unable to save the payment."), s);
    } else {
        if (const Status s = expenses.update(e); !s)
            return s;
        // The old entry must be gone before the new one is posted; one still present cancels the
        // save.
        bool left = false;
        if (Status s = journalEntryLeft(ctx, e.EXPENDITURECODE, left); !s)
            return s;
        if (left)
            return refused(QStringLiteral("Update Expense"),
                           QStringLiteral(
                               "The system couldn't remove the existing journal entry. The action has been cancelled"));
    }
    int32_t gstAccount = 0;
    if (Status s = gstPayableAccount(ctx, gstAccount); !s)
        return s;
    PostingQueue debits, credits;
    spendPostingLines(e, gstAccount, debits, credits);
    // The description adds the trimmed class, e.g. "Spend Money; Expense". A result of 0 means
    // posting failed.
    if (MakeJournalEntry(ctx, QStringLiteral("Spend Money; ") + e.ExpenditureClass.trimmed(), JournalLink::Expenditure,
                         e.EXPENDITURECODE, e.Date, debits, credits)
        == 0)
        return refused(postTitle, kJournalFailed);

    if (matterExpense) {
        // The existing disbursement is refilled in place; it is known to be uninvoiced from the
        // check above.
        if (item) {
            fillDisbursement(*item, e, p.matterCode);
            if (const Status s = items.update(*item); !s)
                return refused(kChangeExpense,
                               QStringLiteral("The system has failed to update the Disbursement Record. The entire "
                                              "transaction has been cancelled"),
                               s);
        } else {
            WorkItems w = items.prime();
            fillDisbursement(w, e, p.matterCode);
            if (const Status s = items.insert(w); !s)
                return refused(kChangeExpense, kCreateFailed, s);
            item = w;
        }
        // The record is updated again only when its link changed, which happens with a newly
        // created disbursement.
        if (e.WORKITEMCODE != item->WORKITEMCODE) {
            e.WORKITEMCODE = item->WORKITEMCODE;
            if (const Status s = expenses.update(e); !s)
                return refused(kChangeExpense, kCreateFailed, s);
        }
    } else if (item) {
        // No longer a matter expense: its disbursement goes (the record no longer names it).
        if (const Status s = items.remove(*item); !s)
            return refused(kDeleteExpense,
                           QStringLiteral(
                               "The system couldn't change the matter expense. The action has been cancelled"),
                           s);
    }
    if (const Status s = tx.commit(); !s)
        return s;
    // The version is cleared so a later save of the same payment does not compare against a stale
    // version.
    p.expense = e;
    p.workItemVersion.reset();
    return Status::ok();
}

Status deleteSpendPayment(ThreadContext& ctx, const Expenditure& e)
{
    // Steps match the save: refusal checks, then the record, its journal entry and its
    // disbursement, all in one transaction.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (!CanChangeJournalEntry(ctx, JournalLink::Expenditure, e.EXPENDITURECODE))
        return refused(kDeleteExpense, {});
    auto& items = ctx.file<WorkItems>();
    std::optional<WorkItems> item;
    // The disbursement is found through the caller's record, not a fresh read of the stored one.
    if (e.WORKITEMCODE != 0)
        if (Status s = items.fetch(item, WorkItems::CodeKey, {e.WORKITEMCODE}); !s)
            return s;
    if (item && item->InvoiceCode > 0)
        return refused(QStringLiteral("Delete Matter Expense"), kInvoiced);
    // The record goes first; the journal entry and the work item follow, and a failure in any step
    // cancels all of them.
    if (const Status s = ctx.file<Expenditure>().remove(e); !s)
        return s;
    bool left = false;
    if (Status s = journalEntryLeft(ctx, e.EXPENDITURECODE, left); !s)
        return s;
    if (left)
        return refused(kDeleteExpense,
                       QStringLiteral("The system couldn't remove the journal entry. The action has been cancelled"));
    if (item)
        if (const Status s = items.remove(*item); !s)
            return refused(kDeleteExpense,
                           QStringLiteral(
                               "The system couldn't remove the matter expense. The action has been cancelled"),
                           s);
    // The disbursements of a matter list reload even when there was none.
    tx.notice(QStringLiteral("WIP"));
    // The commit's status is the result.
    return tx.commit();
}

} // namespace zarn
