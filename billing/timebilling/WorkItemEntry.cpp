/*
 * Checks and writes disbursements entered in place. The check first runs the shared time-entry
 * checks, then checks the source account, the GST against the tax rate, and that the two accounts
 * differ. It asks through prompts and returns which field should keep the focus when it refuses,
 * and it may adjust the item's GST and price with GST. Posting saves a spend payment inside one
 * write transaction, then copies the notes and time onto the work item that posting created.
 * Deleting goes through the linked spend payment when there is one; otherwise it removes the work
 * item alone.
 */
#include "billing/timebilling/WorkItemEntry.h"

#include <optional>

#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "costing/timecosting/TimeEntryChecks.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/spend/SpendMoney.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kTimeCosting = QStringLiteral("Time Costing");

// A refusal always names a field to focus; it uses None when the fault lies with an account rather
// than a field.
WorkItemCheck refuse(WorkItemField f)
{
    return {false, f};
}

bool confirmed(const QString& text)
{
    // No is the default button, so pressing Enter declines.
    return ask(kTimeCosting, text, Icon::Question, Button::Yes | Button::No, Button::No) == Button::Yes;
}

QString rateText(const Decimal& rate)
{
    // Trailing zeros are trimmed only when the text has a decimal point. For example, "10.00"
    // becomes "10" and "12.50" becomes "12.5", while "100" stays as it is.
    QString t = rate.toText();
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

} // namespace

Decimal readQuantity(const QString& text, const QString& picture)
{
    const Picture p(picture);
    // A time picture reads an integer count, which is then rounded to two places; a number picture
    // reads a decimal. In both cases, text that does not read gives zero.
    if (p.kind() == Picture::Kind::Time)
        return Decimal{p.readTime(text).value_or(0), 0}.rounded(2);
    return p.readNumber(text).value_or(Decimal{0, 2}).rounded(2);
}

WorkItemCheck checkInPlaceDisbursement(ThreadContext& ctx, WorkItems& item, const DisbursementAccounts& accounts,
                                       const Decimal& taxRate,
                                       const std::function<void(Decimal& price, Decimal& gst)>& gstWindow)
{
    // Date, text and the $0.00 question, as for a time entry.
    if (const TimeEntryCheck c = checkTimeEntry(item, TimeEntryForm::InPlace, GST::Exclusive, taxRate); !c.ok) {
        // Any refusing field other than the date or the text, including the $0.00 question, puts
        // the focus on the price.
        switch (c.focus) {
        case TimeEntryField::Date: return refuse(WorkItemField::Date);
        case TimeEntryField::Text: return refuse(WorkItemField::Text);
        default: return refuse(WorkItemField::Price);
        }
    }
    Account source;
    const int sourceClass = GetPostableAccountClass(ctx, accounts.source, &source);
    // A class of 0 means the label did not resolve to a postable account.
    if (sourceClass == 0) {
        showMessage(kTimeCosting,
                    QStringLiteral("The account you have specified does not exist or is not postable. Please enter a "
                                   "valid account that the expense was made from."),
                    Icon::Exclamation);
        return refuse(WorkItemField::None);
    }
    // Classes 1 and 2 pass without a question. Any other class needs a Yes, and No is the default.
    if (sourceClass != 1 && sourceClass != 2
        && !confirmed(QStringLiteral("A disbursement is normally made from either an asset or liability account.|This "
                                     "is account is not an asset or a libability.|Are you sure that this is correct?")))
        return refuse(WorkItemField::None);

    // The GST should be the rate's share of the whole.
    const Decimal expected = expectedGST(item.Price + item.GST, taxRate);
    // Any difference from the expected share of price plus GST, even a single cent, raises the
    // question.
    if (item.GST != expected) {
        const int answer =
            askCustom(QStringLiteral("GST Value"),
                      QStringLiteral("The amount you have entered for the GST is not ") + rateText(taxRate)
                          + QStringLiteral(
                              "% of the price. Should the system|A) Calculate the GST|B) Make it zero|C) Show GST "
                              "Calculator window|D)Leave it"),
                      Icon::Exclamation, QStringLiteral("Calculate|Make Zero|GST Window|Ignore"), 2);
        // Answers count from 1 in button order: Calculate, Make Zero, GST Window, Ignore. Any
        // other answer takes the Ignore path.
        switch (answer) {
        case 1: {
            // The GST is recalculated from the price alone, and the check still refuses with focus
            // on the GST, so the new figures are seen before saving.
            const TimeEntryPrice p = TimeEntryPrice::fromPrice(item.Price, taxRate);
            item.GST = p.gst;
            item.PriceIncGST = p.priceIncGST;
            return refuse(WorkItemField::GST);
        }
        // A zero GST is accepted and the remaining checks go on.
        case 2: item.GST = Decimal{0, 2}; break;
        case 3:
            // Without a calculator, only the price with GST is refreshed. Either way the check
            // refuses, so the values get looked at again.
            if (gstWindow)
                gstWindow(item.Price, item.GST);
            item.PriceIncGST = item.Price + item.GST;
            return refuse(WorkItemField::GST);
        default:
            if (ask(QStringLiteral("GST on Expense"),
                    QStringLiteral("This should only be used if you have an disbursement made up of multiple items, "
                                   "where some are GST free and some are not, and so the overall amount of the GST is "
                                   "not 10%.||Is this the case?"),
                    Icon::Question, Button::Yes | Button::No, Button::No)
                != Button::Yes)
                return refuse(WorkItemField::GST);
            // Even after the user confirms mixed items, a GST above the expected share of the
            // whole is refused.
            if (item.GST > expected) {
                showMessage(QStringLiteral("GST on Expense"),
                            QStringLiteral("The total GST can never be more than 10% of the overall amount. Please "
                                           "correct this."),
                            Icon::Exclamation);
                return refuse(WorkItemField::GST);
            }
            break;
        }
    }
    // Every accepted path reaches this line, so on success the price with GST always equals the
    // price plus the GST.
    item.PriceIncGST = item.Price + item.GST;
    Account expense;
    // The expense account's class is not tested here; only its code is compared with the source's.
    GetPostableAccountClass(ctx, accounts.expense, &expense);
    if (source.AccountCode == expense.AccountCode) {
        showMessage(QStringLiteral("Select Account"),
                    QStringLiteral("You cannot use the same account as both the source account and the expense "
                                   "account."),
                    Icon::Exclamation);
        return refuse(WorkItemField::None);
    }
    return {true, WorkItemField::None};
}

Status postDisbursement(ThreadContext& ctx, const WorkItems& item, const DisbursementAccounts& accounts,
                        int32_t* workItemCode, const QString& matterShownAs)
{
    Account source, expense;
    // Both labels are resolved again at posting time. If either fails, the post is refused before
    // any transaction is opened.
    if (GetPostableAccountClass(ctx, accounts.source, &source) == 0
        || GetPostableAccountClass(ctx, accounts.expense, &expense) == 0)
        return Status::fail(Status::Code::Invalid, kTimeCosting,
                            QStringLiteral("The account you have specified does not exist or is not postable."));
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    {
        std::optional<Matter> matter;
        // The matter is read only so that a deleted one is refused; the inner scope drops it
        // straight away.
        if (const Status s = matterStillThere(ctx, item.JobCode, matterShownAs, matter); !s)
            return s;
    }
    SpendPayment p;
    p.expense.ExpenditureClass = kMatterExpense;
    std::optional<System> sys;
    // Without a System record, the expense type keeps its default.
    if (Status s = ctx.file<System>().readFirst(sys, System::BarristerKey); !s)
        return s;
    if (sys)
        p.expense.ExpenditureType = sys->DefaultExpenseType;
    p.expense.Date = item.ItemDate;
    p.expense.Amount = item.Price;
    p.expense.GST = item.GST;
    p.expense.Note = item.AdditionalText;
    p.expense.BankAccountCode = source.AccountCode;
    p.expense.ExpenseAccountCode = expense.AccountCode;
    p.matterCode = item.JobCode;
    p.bankLabel = accounts.source;
    p.expenseLabel = accounts.expense;
    // Saving the payment fills p.expense.WORKITEMCODE, which is then used to fetch the work item
    // the save created.
    if (const Status s = saveSpendPayment(ctx, p, true); !s)
        return s;
    // The work item keeps the notes as typed, whole, and the entry's time.
    auto& items = ctx.file<WorkItems>();
    std::optional<WorkItems> stored;
    if (Status s = items.fetch(stored, WorkItems::CodeKey, {p.expense.WORKITEMCODE}); !s)
        return s;
    if (!stored)
        return Status::fail(Status::Code::NotFound, kTimeCosting, QStringLiteral("The disbursement was not written."));
    WorkItems changed = *stored;
    // Only the notes and the time come from the entered item; every other field stays as the
    // payment wrote it.
    changed.Comment = item.Comment;
    changed.ItemTime = item.ItemTime;
    if (const Status s = items.update(*stored, changed); !s)
        return s;
    // The new code is handed back only after the commit succeeds.
    if (const Status s = tx.commit(); !s)
        return s;
    if (workItemCode)
        *workItemCode = changed.WORKITEMCODE;
    return Status::ok();
}

Status deleteDisbursement(ThreadContext& ctx, const WorkItems& item)
{
    auto& expenses = ctx.file<Expenditure>();
    std::optional<Expenditure> payment;
    // The linked payment is found by the work item's code.
    if (Status s = expenses.fetch(payment, Expenditure::ExpenditureWorkItemKey, {item.WORKITEMCODE}); !s)
        return s;
    if (payment) {
        // The posting routine has said why when it refuses.
        if (!CanChangeJournalEntry(ctx, JournalLink::Expenditure, payment->EXPENDITURECODE))
            return Status::fail(Status::Code::Invalid, {}, {});
        // This path opens no transaction of its own.
        return deleteSpendPayment(ctx, *payment);
    }
    // A disbursement with no linked payment is removed alone, inside its own transaction.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (const Status s = ctx.file<WorkItems>().remove(item); !s)
        return s;
    return tx.commit();
}

} // namespace zarn
