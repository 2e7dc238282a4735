/*
 * Carries a receipt from draft to ledger and back, and handles moving saved credits onto invoices.
 * openReceiptDraft fills a ReceiptDraft for a matter; LoadAllocationList lists the invoices still
 * owing; AutoAllocate spreads the amount received across them and CalculateReceiptGST derives the
 * GST and the remainder. saveReceipt checks the draft with the user, then writeReceipt, inside one
 * transaction, re-checks the matter's firm, writes allocation rows, pays invoices, posts the
 * journal and inserts the income record; removeReceipt reverses all of this. On the credit side,
 * LoadCredits, autoAllocateCredits and saveCreditAllocation move matter or firm credits onto an
 * invoice and adjust receipt GST. matterReceipts lists each receipt that touches a matter.
 */
#include "billing/receipts/Receipts.h"

#include <algorithm>
#include <set>

#include <QStringList>

#include "billing/invoices/InvoiceChanges.h"
#include "billing/invoices/InvoicePreparation.h"
#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "matters/PayeeCreation.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Dialog titles shared by several prompts below.
const QString kPrepareReceipt = QStringLiteral("Prepare Receipt");
const QString kReceiptNumber = QStringLiteral("Receipt Number");
const QString kRemoveReceipt = QStringLiteral("Remove Receipt");
const QString kAllocation = QStringLiteral("Allocation");
const QString kAddAllocationFailed =
    QStringLiteral("An error occured while trying to add the receipt allocation. The transaction has been cancelled.");

void showStatus(const Status& s)
{
    // Only statuses that carry a message are shown, under the status's own title; a status with an
    // empty message shows nothing.
    if (!s.message.isEmpty())
        showMessage(s.title, s.message, Icon::Exclamation);
}

// A failed read is told as what it is; answers true when it failed.
bool readFailed(const Status& s)
{
    if (s.isOk())
        return false;
    showStatus(s);
    return true;
}

QString number8(int32_t n)
{
    // Pads the code with leading zeros to eight digits, as invoice numbers are shown throughout
    // the form.
    return Picture(u"@n08").format(int64_t(n));
}

QString moneyLeft(const Decimal& v, const char16_t* picture = u"@n$-17.2")
{
    // By default the signed money picture is used; the save prompts pass another picture. Trimming
    // drops the picture's padding.
    return Picture(picture).format(v).trimmed();
}

Decimal zero()
{
    // A zero at two decimal places, matching the cent scale of every amount here.
    return Decimal{0, 2};
}

// The GST part of `amount` paid on an invoice: divided by its total, then
// multiplied by its GST, kept to 2 places.
Decimal invoiceShare(const Decimal& amount, const Invoice& inv)
{
    // The paid part carries GST in proportion: amount / (total + GST) × GST. Example: invoice
    // 100.00 + GST 10.00, amount 55.00 gives 55 / 110 × 10 = 5.00. An invoice with zero gross
    // gives 0 instead of dividing by zero.
    const Decimal total = inv.InvoiceTotal + inv.GST;
    if (total.isZero())
        return zero();
    return (amount / total * inv.GST).rounded(2);
}

Decimal rateShare(const Decimal& amount, const Decimal& rate)
{
    // Takes the tax out of a tax-inclusive amount, with the rate as a percentage: amount × rate /
    // (rate + 100). Example: at a rate of 10, 110.00 gives 10.00 and 55.00 gives 5.00.
    return (amount * rate / (rate + Decimal{10000, 2})).rounded(2);
}

Decimal taxRate(ThreadContext& ctx)
{
    const std::optional<System> sys = practiceSystemRecord(ctx);
    // Without a system record the rate is zero, so any GST worked from it comes out 0.
    return sys ? sys->TAXRATE : zero();
}

// The words telling that matter `now` has another firm than `wasCode`, the
// one the form showed for it (by `wasName`, or by the name the file holds
// when blank); `firm` is the firm it has now. A failed read is the answer.
Status firmChangeText(ThreadContext& ctx, const Matter& now, int32_t wasCode, const QString& wasName, QString& text,
                      std::optional<Contact>& firm)
{
    // Both the firm the form showed and the matter's current firm are read; a failed read returns
    // at once and leaves text unset.
    auto& contacts = ctx.file<Contact>();
    std::optional<Contact> was;
    if (Status s = contacts.fetch(was, Contact::CodeKey, {wasCode}); !s)
        return s;
    if (Status s = contacts.fetch(firm, Contact::CodeKey, {now.FirmCode}); !s)
        return s;
    // The name the form showed wins. Otherwise the old firm's name in the file is used, and
    // failing that the firm is named by number. Example: blank wasName and no record for firm 42
    // gives "number 42".
    const QString shown = !wasName.trimmed().isEmpty() ? wasName.trimmed()
                          : was                        ? was->ContactName.trimmed()
                                                       : QString();
    const QString oldName =
        shown.isEmpty() ? QStringLiteral("number %1").arg(wasCode) : QLatin1Char('"') + shown + QLatin1Char('"');
    const QString newName = firm ? QLatin1Char('"') + firm->ContactName.trimmed() + QLatin1Char('"')
                                 : QStringLiteral("number %1, which is not in the data file").arg(now.FirmCode);
    // One wording applies when the old firm still exists (changed) and another when it is gone
    // (deleted); both end with the current firm.
    text = was ? QStringLiteral("Another station changed the firm of matter %1 from %2 to %3.")
                     .arg(now.ShortName.trimmed(), oldName, newName)
               : QStringLiteral("Another station deleted %2, the firm of matter %1 that this form showed; the "
                                "matter's firm is now %3.")
                     .arg(now.ShortName.trimmed(), oldName, newName);
    return Status::ok();
}

// The draft takes the firm `now` names, read inside the save: the answer
// says what changed (Changed), or is the failed read. The firm it names as
// the one before is the firm the form showed, which is the one the receipt
// was begun with only until a first change.
Status takeMattersFirm(ThreadContext& ctx, ReceiptDraft& d, const Matter& now)
{
    QString text;
    std::optional<Contact> firm;
    if (Status s = firmChangeText(ctx, now, d.matter.FirmCode, d.firm.ContactName, text, firm); !s)
        return s;
    // The draft's matter, its firm and the receipt's firm all move to the matter's current firm. A
    // missing firm record still keeps its code in ContactCode, so a firm credit saved later names
    // that firm.
    d.matter = now;
    d.firm = firm ? *firm : Contact{};
    d.firm.ContactCode = now.FirmCode;
    d.income.FirmCode = now.FirmCode;
    // Answers code Changed on success, so callers can tell this outcome from a failed read, which
    // returns its own status.
    return Status::fail(Status::Code::Changed, QStringLiteral("Firm Changed"), text);
}

// The list of every invoice of the firm read again, each amount typed kept
// where its invoice is still listed, up to what it still owes. Answers the
// lines that name each typed amount taken off or lowered, by its invoice.
QString reloadKeepingTyped(ThreadContext& ctx, ReceiptDraft& d)
{
    // Only non-zero amounts are remembered before the list is rebuilt; zero entries have nothing
    // to carry over.
    std::vector<ReceiptAllocationEntry> typed;
    for (const ReceiptAllocationEntry& e : d.entries)
        if (!e.AmountApplied.isZero())
            typed.push_back(e);
    // If the reload fails, loaded is false and no invoice is treated as still listed, so every
    // typed amount is reported as taken off.
    const bool loaded = LoadAllocationList(ctx, d);
    QStringList off, lowered;
    for (const ReceiptAllocationEntry& t : typed) {
        const QString named = moneyLeft(t.AmountApplied) + QStringLiteral(" on invoice ") + t.InvoiceCodeStr
                              + QStringLiteral(" (") + t.Matter.trimmed() + QLatin1Char(')');
        const auto listed = std::find_if(d.entries.begin(), d.entries.end(), [&](const ReceiptAllocationEntry& e) {
            return loaded && e.InvoiceCode == t.InvoiceCode;
        });
        if (listed == d.entries.end()) {
            off << named;
            continue;
        }
        // A kept amount is capped at what its invoice still owes. Example: typed 300.00 on an
        // invoice now owing 250.00 keeps 250.00 and lists it as lowered.
        listed->AmountApplied = std::min(t.AmountApplied, listed->AmountRemaining);
        if (listed->AmountApplied != t.AmountApplied)
            lowered << named + QStringLiteral(", now ") + moneyLeft(listed->AmountApplied);
    }
    // GST and the unallocated remainder are recomputed because amounts have moved or been dropped.
    CalculateReceiptGST(ctx, d);
    QString text;
    if (!off.isEmpty())
        text += QStringLiteral("|These amounts you allocated were taken off, as the form lists their invoices no "
                               "more; they are unallocated now:|")
                + off.join(QLatin1Char('|'));
    if (!lowered.isEmpty())
        text += QStringLiteral("|These amounts you allocated were lowered to what their invoices still owe:|")
                + lowered.join(QLatin1Char('|'));
    return text;
}

// The credits read again for the invoice, each amount typed kept where its
// credit is still listed, up to what it holds.
void reloadCreditsKeepingTyped(ThreadContext& ctx, CreditDraft& d)
{
    // Credits are matched by receipt and allocation code. A matched credit keeps its typed amount
    // up to what it holds now; unmatched ones are gone after LoadCredits, and totals are summed
    // afresh.
    const std::vector<CreditEntry> typed = d.credits;
    LoadCredits(ctx, d.invoice.InvoiceCode, d);
    for (CreditEntry& c : d.credits)
        for (const CreditEntry& t : typed)
            if (t.ReceiptCode == c.ReceiptCode && t.AllocationCode == c.AllocationCode)
                c.AmountAllocated = std::min(t.AmountAllocated, c.Amount);
    creditTotals(d);
}

} // namespace

bool openReceiptDraft(ThreadContext& ctx, int32_t jobCode, ReceiptDraft& d)
{
    auto& matters = ctx.file<Matter>();
    std::optional<Matter> m;
    // A failed read or a missing matter or firm reports the problem and returns false before any
    // draft field is set.
    if (readFailed(matters.fetch(m, Matter::CodeKey, {jobCode})))
        return false;
    if (!m) {
        showMessage({}, QStringLiteral("Couldn't locate matter"));
        return false;
    }
    auto& contacts = ctx.file<Contact>();
    std::optional<Contact> firm;
    if (readFailed(contacts.fetch(firm, Contact::CodeKey, {m->FirmCode})))
        return false;
    if (!firm) {
        showMessage({}, QStringLiteral("Couldn't locate firm"));
        return false;
    }
    d.matter = *m;
    d.firm = *firm;
    const std::optional<System> sys = practiceSystemRecord(ctx);
    d.taxRate = sys ? sys->TAXRATE : zero();
    auto& incomes = ctx.file<Income>();
    d.income = incomes.prime();
    // The number offered is the next free one at opening. expectedNumber remembers it, so
    // writeReceipt draws a fresh number if the user keeps it.
    d.income.IncomeCode = int32_t(incomes.nextNumber(Income::IncomeKey));
    d.expectedNumber = d.income.IncomeCode;
    d.income.IncomeClass = QStringLiteral("Receipt");
    // The practice's default income type is used when set; otherwise the type is Cheque.
    d.income.IncomeType = sys && !sys->DefaultIncomeType.trimmed().isEmpty() ? sys->DefaultIncomeType.trimmed()
                                                                             : QStringLiteral("Cheque");
    d.income.FirmCode = m->FirmCode;
    d.income.IncomeDate = DateTime::today();
    d.income.Amount = d.income.GST = zero();
    d.income.BankAccountCode = 0;
    std::optional<Account> bank;
    // The practice's receipts account is taken only when it exists in the account file; otherwise
    // BankAccountCode stays 0 and saveReceipt will refuse to save.
    if (sys && sys->CUSTRECEIPTSACCOUNT > 0
        && readFailed(ctx.file<Account>().fetch(bank, Account::AccountKey, {sys->CUSTRECEIPTSACCOUNT})))
        return false;
    if (bank)
        d.income.BankAccountCode = sys->CUSTRECEIPTSACCOUNT;
    d.income.IncomeAccountCode = sys ? sys->RECEIVABLESACCOUNT : 0;
    d.income.Note.clear();
    d.amountReceived = d.unallocated = zero();
    // 1 lists the invoices of every matter of the firm; any other value, including this 2, lists
    // only the matter's own.
    d.showWhat = 2;
    // The amount received is still zero here, so AutoAllocate applies nothing; these calls only
    // set each entry's applied amount, GST and the remainder to their zero starting state.
    if (!LoadAllocationList(ctx, d))
        return false;
    AutoAllocate(d);
    CalculateReceiptGST(ctx, d);
    return true;
}

bool LoadAllocationList(ThreadContext& ctx, ReceiptDraft& d)
{
    d.entries.clear();
    // One read over the matter or every matter of its firm, in invoice order,
    // each through the key of what it picks: a condition that chose between
    // them as it ran, or an order taken from the invoices' own key, would
    // read every invoice of the practice to sort a few.
    JoinedRead q(ctx, d.showWhat == 1 ? QStringView(uR"(SELECT {v.InvoiceCode}, {v.InvoiceDate}, {v.InvoiceTotal},
            {v.GST}, {v.AmountPaid}, {m.ShortName}
        FROM {Matter m} JOIN {Invoice v} ON {v.JobCode} = {m.JobCode}
        WHERE {m.FirmCode} = ?1 AND {rows v.InvoiceMatterKey} AND {v.InvoiceTotal} + {v.GST} > {v.AmountPaid}
        ORDER BY +{v.InvoiceCode})")
                                      : QStringView(uR"(SELECT {v.InvoiceCode}, {v.InvoiceDate}, {v.InvoiceTotal},
            {v.GST}, {v.AmountPaid}, {m.ShortName}
        FROM {Invoice v} JOIN {Matter m} ON {m.JobCode} = {v.JobCode}
        WHERE {v.JobCode} = ?1 AND {rows v.InvoiceMatterKey} AND {v.InvoiceTotal} + {v.GST} > {v.AmountPaid}
        ORDER BY +{v.InvoiceCode})"));
    // ?1 is the firm code in the firm view and the job code in the matter view, matching the
    // statement chosen above.
    q.bind(1, d.showWhat == 1 ? d.matter.FirmCode : d.matter.JobCode);
    while (q.next()) {
        ReceiptAllocationEntry e;
        e.InvoiceCode = q.integer(0);
        e.InvoiceCodeStr = number8(e.InvoiceCode);
        e.InvoiceDate = q.integer(1);
        // TotalAmount is gross (total plus GST). The WHERE clause admits only invoices with gross
        // above AmountPaid, so AmountRemaining is above zero for every listed row.
        e.TotalAmount = q.decimal(2) + q.decimal(3);
        e.AmountRemaining = e.TotalAmount - q.decimal(4);
        e.Matter = q.text(5);
        d.entries.push_back(std::move(e));
    }
    // A failed read leaves no partial list: the entries are cleared and the user is told.
    if (!q.status()) {
        d.entries.clear();
        showMessage(QStringLiteral("Load Invoices"), QStringLiteral("The outstanding invoices could not be read."),
                    Icon::Exclamation);
        return false;
    }
    return true;
}

std::vector<ReceiptAllocationEntry> LoadReceiptAllocations(ThreadContext& ctx, const Income& receipt, QString* firmName)
{
    std::vector<ReceiptAllocationEntry> out;
    std::vector<ReceiptAllocation> rows;
    // Rebuilds the display entries of a saved receipt. A failed allocation read shows the error
    // and returns an empty list, and a later failed read discards the entries gathered so far.
    if (Status s =
            ctx.file<ReceiptAllocation>().read(rows, ReceiptAllocation::ReceiptAllocationKey, {receipt.IncomeCode});
        !s) {
        showFileError(s);
        return out;
    }
    const Decimal rate = taxRate(ctx);
    for (const ReceiptAllocation& r : rows) {
        ReceiptAllocationEntry e;
        e.AmountApplied = r.Amount;
        if (r.InvoiceCode != 0) {
            // For invoice rows, GST is the invoice's proportional share of the amount and
            // AmountRemaining is the invoice's stored outstanding figure. A missing invoice is
            // reported, and its entry keeps just the amount and number.
            e.InvoiceCode = r.InvoiceCode;
            e.InvoiceCodeStr = number8(r.InvoiceCode);
            std::optional<Invoice> inv;
            if (readFailed(ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {r.InvoiceCode})))
                return {};
            if (!inv) {
                showMessage({}, QStringLiteral("Unable to locate invoice ") + QString::number(r.InvoiceCode));
            } else {
                e.InvoiceDate = inv->InvoiceDate;
                e.TotalAmount = inv->InvoiceTotal + inv->GST;
                e.GSTApplied = invoiceShare(r.Amount, *inv);
                e.AmountRemaining = inv->AmountOutstanding;
                std::optional<Matter> m;
                if (readFailed(ctx.file<Matter>().fetch(m, Matter::CodeKey, {inv->JobCode})))
                    return {};
                if (m)
                    e.Matter = m->ShortName;
            }
        } else {
            // Credits show Credit as their number and their holder in the Matter column. Their GST
            // is estimated from the practice rate, since no invoice fixes it.
            e.InvoiceCodeStr = QStringLiteral("Credit");
            if (r.JobCode != 0) {
                std::optional<Matter> m;
                if (readFailed(ctx.file<Matter>().fetch(m, Matter::CodeKey, {r.JobCode})))
                    return {};
                if (m) {
                    e.Matter = QStringLiteral("Matter: ") + m->ShortName;
                } else {
                    showMessage({}, QStringLiteral("The credit belongs to matter that does not exist"));
                    e.Matter = QStringLiteral("No Matter");
                }
            } else if (r.FirmCode != 0) {
                std::optional<Contact> c;
                if (readFailed(ctx.file<Contact>().fetch(c, Contact::CodeKey, {r.FirmCode})))
                    return {};
                if (c) {
                    e.Matter = QStringLiteral("Firm: ") + c->ContactName;
                    // firmName receives the holder name of the last firm credit read, when the
                    // caller asks for it.
                    if (firmName)
                        *firmName = c->ContactName;
                } else {
                    showMessage({}, QStringLiteral("The credit belongs to firm that does not exist"));
                    e.Matter = QStringLiteral("No Firm");
                }
            } else {
                // A credit naming neither a matter nor a firm shows that text in place of a number
                // and leaves Matter blank.
                e.InvoiceCodeStr = QStringLiteral("No matter or firm");
                showMessage({}, QStringLiteral("The credit does not belong to either a matter or a firm"));
            }
            e.TotalAmount = r.Amount;
            e.GSTApplied = rateShare(r.Amount, rate);
        }
        out.push_back(e);
    }
    return out;
}

void AutoAllocate(ReceiptDraft& d)
{
    // First pass: an invoice owing exactly the whole received amount gets all of it, and every
    // other entry is zeroed. Example: 250.00 received, entries owing 100.00 and 250.00, gives 0.00
    // and 250.00, and the second pass is skipped.
    d.unallocated = d.amountReceived;
    for (ReceiptAllocationEntry& e : d.entries) {
        if (d.unallocated == e.AmountRemaining && !d.unallocated.isZero()) {
            e.AmountApplied = d.amountReceived;
            d.unallocated = zero();
        } else {
            e.AmountApplied = zero();
        }
    }
    // Otherwise the money fills invoices in list order until it runs out. Example: 300.00
    // received, entries owing 100.00 and 250.00, gives 100.00 and 200.00. Any excess over every
    // invoice stays unallocated.
    if (d.unallocated.sign() > 0)
        for (ReceiptAllocationEntry& e : d.entries) {
            if (d.unallocated > e.AmountRemaining) {
                e.AmountApplied = e.AmountRemaining;
                d.unallocated -= e.AmountRemaining;
            } else if (d.unallocated.sign() > 0) {
                e.AmountApplied = d.unallocated;
                d.unallocated = zero();
            }
        }
}

bool CalculateReceiptGST(ThreadContext& ctx, ReceiptDraft& d)
{
    // Unallocated becomes received minus every applied amount. Each entry's GST is its invoice's
    // proportional share, and a positive remainder is taxed as tax-inclusive at the practice rate.
    // Example: 110.00 received, 55.00 applied to an invoice of 100.00 + 10.00, rate 10: invoice
    // GST 5.00 plus remainder GST 5.00 gives GST 10.00 and Amount 100.00.
    d.income.GST = zero();
    d.unallocated = d.amountReceived;
    auto& invoices = ctx.file<Invoice>();
    bool whole = true;
    for (ReceiptAllocationEntry& e : d.entries) {
        d.unallocated -= e.AmountApplied;
        std::optional<Invoice> inv;
        // After the first failed read, no further invoice is read: later entries keep their old
        // GSTApplied and add no GST, and false is returned. The remainder is still reduced by
        // every applied amount.
        if (whole && readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {e.InvoiceCode})))
            whole = false;
        if (!whole)
            continue;
        // A missing invoice is reported and adds no GST, but it does not make the result false.
        if (!inv) {
            showMessage({}, QStringLiteral("Unable to locate invoice"));
            continue;
        }
        e.GSTApplied = invoiceShare(e.AmountApplied, *inv);
        d.income.GST += e.GSTApplied;
    }
    if (d.unallocated.sign() > 0)
        d.income.GST += rateShare(d.unallocated, d.taxRate);
    // Amount is what was received net of all GST.
    d.income.Amount = d.amountReceived - d.income.GST;
    return whole;
}

ReceiptSaveResult saveReceipt(ThreadContext& ctx, ReceiptDraft& d)
{
    using Outcome = ReceiptSaveResult::Outcome;
    Income inc = d.income;
    auto& incomes = ctx.file<Income>();
    // A typed number other than the offered one is checked for a clash now. The offered number is
    // redrawn inside writeReceipt's transaction instead.
    if (inc.IncomeCode != d.expectedNumber && inc.IncomeCode > 0) {
        std::optional<Income> same;
        if (readFailed(incomes.fetch(same, Income::IncomeKey, {inc.IncomeCode})))
            return {};
        if (same) {
            showMessage(kReceiptNumber,
                        QStringLiteral(
                            "This receipt number is already in use. Please enter a different number for the receipt"),
                        Icon::Exclamation);
            return {Outcome::FixNumber};
        }
    }
    // This check also covers a typed number that skipped the clash check above because it was zero
    // or negative.
    if (inc.IncomeCode <= 0) {
        showMessage(kReceiptNumber, QStringLiteral("The receipt number must be more than 0"), Icon::Exclamation);
        return {Outcome::FixNumber};
    }
    if (inc.BankAccountCode <= 0) {
        showMessage(kPrepareReceipt, QStringLiteral("You must specify which account the payment is to be put in!"),
                    Icon::Exclamation);
        return {};
    }
    if (d.amountReceived.sign() <= 0) {
        showMessage(kPrepareReceipt, QStringLiteral("The receipt must be more than zero!"), Icon::Exclamation);
        return {};
    }
    // Brings unallocated up to date from the current entries before the checks below depend on it.
    if (!CalculateReceiptGST(ctx, d))
        return {};
    bool credit = false;
    // A positive remainder can be kept only as a credit, and only if the user agrees; declining
    // returns without saving.
    if (d.unallocated.sign() > 0) {
        if (!askYesNo(kPrepareReceipt,
                      QStringLiteral("You have not allocated all the receipt amount to invoices by ")
                          + moneyLeft(d.unallocated, u"@n$17.2")
                          + QStringLiteral("!||Do you want to save this receipt as a credit and allocate the remainder "
                                           "when the next invoice for this matter is issued?"),
                      Icon::Question, Button::No))
            return {};
        credit = true;
    }
    // Over-allocation (a negative remainder) always stops the save, and the user has to correct
    // it.
    if (d.unallocated.sign() < 0) {
        showMessage(kPrepareReceipt,
                    QStringLiteral("You have have over allocated the receipt amount to invoices by ")
                        + moneyLeft(d.unallocated, u"@n$17.2") + QStringLiteral("!|Please correct this to continue."),
                    Icon::Exclamation);
        return {};
    }
    // The second button of askCustom (Firm) makes a firm credit; any other answer makes a matter
    // credit. No credit means CreditHolder::None.
    CreditHolder holder = CreditHolder::None;
    if (credit)
        holder = askCustom(QStringLiteral("Save Credit"),
                           QStringLiteral("Do you want to save this credit for the matter or for the firm"),
                           Icon::Question, QStringLiteral("Matter|Firm"), 1)
                         == 2
                     ? CreditHolder::Firm
                     : CreditHolder::Matter;
    // The payee is recorded before writeReceipt starts its transaction, and outside that
    // transaction.
    if (!inc.Payee.trimmed().isEmpty())
        createPayeePayor(ctx, inc.Payee);
    return writeReceipt(ctx, d, holder);
}

ReceiptSaveResult writeReceipt(ThreadContext& ctx, ReceiptDraft& d, CreditHolder holder)
{
    using Outcome = ReceiptSaveResult::Outcome;
    // writeReceipt recomputes for itself and does not rely on checks made by its caller.
    if (!CalculateReceiptGST(ctx, d))
        return {};
    // The remainder is kept as a credit or the receipt is not written.
    if (d.unallocated.sign() < 0 || (d.unallocated.sign() > 0 && holder == CreditHolder::None))
        return {};
    // The holder passed in, not a fresh question, decides how any remainder is held.
    const bool credit = holder != CreditHolder::None;
    const bool firmCredit = holder == CreditHolder::Firm;
    auto& incomes = ctx.file<Income>();
    Income inc = d.income;

    // Every write below happens inside this transaction; each failure path returns before the
    // commit.
    WriteTransaction tx(ctx);
    if (!tx) {
        showStatus(tx.status());
        return {};
    }
    // The matter the form opened on may have been deleted by another station
    // since: its money would be held where no window shows it.
    {
        std::optional<Matter> now;
        // A NotFound answer gets an extra line saying the receipt stays in the form.
        if (Status s = matterStillThere(ctx, d.matter.JobCode, d.matter.ShortName, now); !s) {
            if (s.code == Status::Code::NotFound)
                s.message += QStringLiteral("|The receipt stays in the form; Cancel closes it.");
            showStatus(s);
            return {};
        }
        // Its firm may have been changed (and the old one deleted) since: the
        // receipt and a firm credit follow the firm the matter has now.
        if (now->FirmCode != d.matter.FirmCode) {
            // The draft switches to the matter's current firm and the transaction is rolled back
            // before anything is written. In the firm view the invoice list is reloaded, keeping
            // typed amounts where it can. A failed firm read is shown instead, yet the result is
            // still FirmChanged.
            Status told = takeMattersFirm(ctx, d, *now);
            tx.rollback();
            if (told.code == Status::Code::Changed) {
                // The firm's invoices the form shows are the new firm's.
                if (d.showWhat == 1)
                    told.message += reloadKeepingTyped(ctx, d);
                told.message += QStringLiteral("|Nothing was saved. The receipt stays in the form for the "
                                               "matter's firm as it is now; check it and Save again.");
            }
            showStatus(told);
            return {Outcome::FirmChanged};
        }
    }
    // So may the matter of any invoice the form lists for the firm: money of
    // this firm would pay another firm's invoice. Each is named, and taken
    // off what the form allocates.
    auto& invoices = ctx.file<Invoice>();
    {
        QStringList moved;
        std::set<int32_t> seen;
        // Each matter is checked once, through seen, and entries with no amount are skipped.
        for (const ReceiptAllocationEntry& e : d.entries) {
            if (e.AmountApplied.isZero())
                continue;
            std::optional<Invoice> inv;
            if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {e.InvoiceCode})))
                return {};
            // A missing invoice is told where it is written, below.
            if (!inv || !seen.insert(inv->JobCode).second)
                continue;
            std::optional<Matter> m;
            if (Status s = matterStillThere(ctx, inv->JobCode, e.Matter, m); !s) {
                if (s.code != Status::Code::NotFound) {
                    showStatus(s);
                    return {};
                }
                // A matter deleted since is listed through its NotFound message rather than
                // stopping the save; other failures stop at once.
                moved << s.message;
                continue;
            }
            // Only matters that now belong to a firm other than the receipt's are listed.
            if (!m || m->FirmCode == d.matter.FirmCode)
                continue;
            QString line;
            std::optional<Contact> firm;
            if (readFailed(firmChangeText(ctx, *m, d.matter.FirmCode, d.firm.ContactName, line, firm)))
                return {};
            moved << line;
        }
        // Any listed change rolls back, reloads the list keeping typed amounts, and answers Reload
        // with nothing saved.
        if (!moved.isEmpty()) {
            tx.rollback();
            showMessage(QStringLiteral("Firm Changed"),
                        moved.join(QLatin1Char('|')) + reloadKeepingTyped(ctx, d)
                            + QStringLiteral("|Nothing was saved. The receipt stays in the form without them; "
                                             "check it and Save again."),
                        Icon::Exclamation);
            return {Outcome::Reload};
        }
    }
    // Taken afresh when the user kept the number shown: another user may
    // have used it meanwhile.
    if (inc.IncomeCode == d.expectedNumber) {
        // A number the user kept is redrawn inside the transaction. A typed number is checked
        // again for a clash, since another station may have taken it since saveReceipt.
        inc.IncomeCode = int32_t(incomes.nextNumber(Income::IncomeKey));
    } else {
        std::optional<Income> same;
        if (readFailed(incomes.fetch(same, Income::IncomeKey, {inc.IncomeCode})))
            return {};
        if (same) {
            showMessage(kReceiptNumber,
                        QStringLiteral(
                            "This receipt number is already in use. Please enter a different number for the receipt"),
                        Icon::Exclamation);
            return {Outcome::FixNumber};
        }
    }
    auto& rows = ctx.file<ReceiptAllocation>();
    // Every row gets the receipt's final number, and AllocationCode is reset to 0 before the
    // insert. A refused insert shows the reason and aborts the save.
    const auto addRow = [&](ReceiptAllocation r) {
        r.ReceiptCode = inc.IncomeCode;
        r.AllocationCode = 0;
        if (const Status s = rows.insert(r); !s) {
            // What refused the row is told with it: a contact or matter
            // missing says which.
            showMessage(s.title, s.message + QStringLiteral("||") + kAddAllocationFailed, Icon::Exclamation);
            return false;
        }
        return true;
    };
    if (credit) {
        // The remainder becomes one row with no invoice, naming either the matter or the firm but
        // never both.
        ReceiptAllocation r = rows.prime();
        r.InvoiceCode = 0;
        r.JobCode = firmCredit ? 0 : d.matter.JobCode;
        r.FirmCode = firmCredit ? d.firm.ContactCode : 0;
        r.Amount = d.unallocated;
        if (!addRow(r))
            return {};
    }
    for (const ReceiptAllocationEntry& e : d.entries) {
        if (e.AmountApplied.isZero())
            continue;
        std::optional<Invoice> inv;
        if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {e.InvoiceCode})))
            return {};
        if (!inv) {
            showMessage({}, QStringLiteral("An error occured while trying to locate invoice ") + number8(e.InvoiceCode)
                                + QStringLiteral(". The transaction has been cancelled"));
            return {};
        }
        // Another user may have paid it since the list was loaded.
        if (e.AmountApplied > inv->InvoiceTotal + inv->GST - inv->AmountPaid) {
            // Example: an invoice of 100.00 + 10.00 with 80.00 paid owes 30.00, so applying 40.00
            // rolls back, reloads the list and answers Reload.
            showMessage(QStringLiteral("Advanced Allocation"), kOverAllocate, Icon::Stop);
            tx.rollback();
            LoadAllocationList(ctx, d);
            CalculateReceiptGST(ctx, d);
            return {Outcome::Reload};
        }
        ReceiptAllocation r = rows.prime();
        r.InvoiceCode = e.InvoiceCode;
        r.JobCode = 0;
        r.FirmCode = 0;
        r.Amount = e.AmountApplied;
        if (!addRow(r))
            return {};
        // AmountOutstanding is recomputed from the gross total and the new AmountPaid, not reduced
        // step by step.
        inv->AmountPaid += e.AmountApplied;
        inv->AmountOutstanding = inv->InvoiceTotal + inv->GST - inv->AmountPaid;
        if (const Status s = invoices.update(*inv); !s) {
            showMessage({}, QStringLiteral("An error occured while trying to update invoice ") + number8(e.InvoiceCode)
                                + QStringLiteral(". The transaction has been cancelled"));
            return {};
        }
    }
    // One debit to the bank account and one credit to the income account, each for the whole
    // amount received, GST included.
    const PostingQueue debits{{inc.BankAccountCode, d.amountReceived}};
    const PostingQueue credits{{inc.IncomeAccountCode, d.amountReceived}};
    const QString description = QStringLiteral("Payment; Rec# ") + QString::number(inc.IncomeCode)
                                + QStringLiteral("; ") + d.matter.Matter.trimmed();
    // A zero return from MakeJournalEntry counts as failure and cancels everything.
    if (MakeJournalEntry(ctx, description, JournalLink::Receipt, inc.IncomeCode, inc.IncomeDate, debits, credits)
        == 0) {
        showMessage(QStringLiteral("Cancelled Receipt"),
                    QStringLiteral(
                        "The system has failed to update the General Journal properly. The entire transaction "
                        "has been cancelled."),
                    Icon::Exclamation);
        return {};
    }
    // The income record is inserted last, after its allocations, invoice updates and journal
    // entry, all in the same transaction.
    if (const Status s = incomes.insert(inc); !s) {
        showStatus(s);
        return {};
    }
    tx.notice(QStringLiteral("Receipt"));
    tx.notice(QStringLiteral("Invoice"));
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return {};
    }
    // Only after the commit does the draft take the final number; a failed save leaves the form's
    // values as they were.
    d.income = inc;
    return {Outcome::Saved, inc.IncomeCode};
}

bool removeReceipt(ThreadContext& ctx, int32_t incomeCode)
{
    // The confirmation comes before the transaction opens; answering No changes nothing.
    if (!askYesNo(kRemoveReceipt,
                  QStringLiteral("You are about to remove a receipt from the system. This will remove all allocations "
                                 "made to invoices.||Are you sure you want to remove this receipt"),
                  Icon::Question, Button::No))
        return false;
    WriteTransaction tx(ctx);
    if (!tx) {
        showStatus(tx.status());
        return false;
    }
    auto& incomes = ctx.file<Income>();
    std::optional<Income> inc;
    if (readFailed(incomes.fetch(inc, Income::IncomeKey, {incomeCode})))
        return false;
    if (!inc) {
        showMessage(kRemoveReceipt, QStringLiteral("The system was unable to remove the receipt"), Icon::Stop);
        return false;
    }
    const auto failed = [] {
        showMessage(kRemoveReceipt, QStringLiteral("The system was unable to remove the receipt allocations"),
                    Icon::Stop);
        return false;
    };
    // A receipt without a journal entry (an old or imported one) is still
    // removed; a refused entry (closed or reconciled) stops everything.
    if (!CanChangeJournalEntry(ctx, JournalLink::Receipt, incomeCode))
        return failed();
    // The journal entry is removed only when one exists under the receipt link.
    std::optional<Journal> posted;
    if (readFailed(ctx.file<Journal>().fetch(posted, Journal::LinkKey, {int(JournalLink::Receipt), incomeCode})))
        return false;
    if (posted && RemoveJournalEntry(ctx, JournalLink::Receipt, incomeCode) == 0)
        return failed();
    auto& rows = ctx.file<ReceiptAllocation>();
    auto& invoices = ctx.file<Invoice>();
    std::vector<ReceiptAllocation> list;
    if (!rows.read(list, ReceiptAllocation::ReceiptAllocationKey, {incomeCode}))
        return failed();
    // Each invoice allocation is taken off its invoice before the row is removed, and credit rows
    // are simply removed. Example: 50.00 of this receipt on a 110.00 invoice paid 110.00 leaves it
    // paid 60.00 and owing 50.00. A missing invoice stops the removal.
    for (const ReceiptAllocation& r : list) {
        if (r.InvoiceCode != 0) {
            std::optional<Invoice> inv;
            if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {r.InvoiceCode})))
                return false;
            if (!inv)
                return failed();
            inv->AmountPaid -= r.Amount;
            inv->AmountOutstanding = inv->InvoiceTotal + inv->GST - inv->AmountPaid;
            if (!invoices.update(*inv))
                return failed();
        }
        if (!rows.remove(r))
            return failed();
    }
    // The income record goes last, after its journal entry and allocations.
    if (!incomes.remove(*inc)) {
        showMessage(kRemoveReceipt, QStringLiteral("The system was unable to remove the receipt"), Icon::Stop);
        return false;
    }
    tx.notice(QStringLiteral("Receipt"));
    tx.notice(QStringLiteral("Invoice"));
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return false;
    }
    return true;
}

// ---- credits ---------------------------------------------------------------

bool LoadCredits(ThreadContext& ctx, int32_t invoiceCode, CreditDraft& d)
{
    // The lists and totals are cleared first, so a failure leaves no credits and zero totals; the
    // invoice and matter fields are only replaced once their reads succeed.
    d.credits.clear();
    d.totalCredits = d.usedCredit = zero();
    auto& invoices = ctx.file<Invoice>();
    std::optional<Invoice> inv;
    if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {invoiceCode})))
        return false;
    if (!inv) {
        showMessage({}, QStringLiteral("Couldn't locate invoice"));
        return false;
    }
    d.invoice = *inv;
    auto& matters = ctx.file<Matter>();
    std::optional<Matter> m;
    if (readFailed(matters.fetch(m, Matter::CodeKey, {inv->JobCode})))
        return false;
    if (!m) {
        showMessage({}, QStringLiteral("Couldn't locate matter"));
        return false;
    }
    d.matter = *m;
    auto& rows = ctx.file<ReceiptAllocation>();
    auto& incomes = ctx.file<Income>();
    // A code of 0 means there is no holder and gives nothing. Rows already on an invoice are
    // allocations, not credits, and credits whose receipt is gone are skipped.
    const auto scan = [&](const KeyRef& key, int32_t code, const QString& description) {
        if (code == 0)
            return true;
        std::vector<ReceiptAllocation> found;
        if (Status s = rows.read(found, key, {code}); !s) {
            showFileError(s);
            return false;
        }
        for (const ReceiptAllocation& r : found) {
            if (r.InvoiceCode != 0)
                continue;
            std::optional<Income> receipt;
            if (readFailed(incomes.fetch(receipt, Income::IncomeKey, {r.ReceiptCode})))
                return false;
            if (!receipt)
                continue;
            // Allocated starts at zero; autoAllocateCredits or the user fill it in.
            d.credits.push_back({description, r.ReceiptCode, receipt->IncomeDate, r.Amount, zero(), r.AllocationCode});
            d.totalCredits += r.Amount;
        }
        return true;
    };
    if (!scan(ReceiptAllocation::AllocationMatterKey, m->JobCode, QStringLiteral("Matter Credit"))
        || !scan(ReceiptAllocation::AllocationFirmKey, m->FirmCode, QStringLiteral("Firm Credit")))
        return false;
    // Oldest first, so credits are spent by date; on equal dates the stable sort keeps matter
    // credits ahead of firm credits, as they were scanned first.
    std::stable_sort(d.credits.begin(), d.credits.end(),
                     [](const CreditEntry& a, const CreditEntry& b) { return a.Date < b.Date; });
    return true;
}

void autoAllocateCredits(CreditDraft& d)
{
    // Spends credits in list order up to what the invoice owes. Example: owing 150.00 with credits
    // of 100.00 and 80.00 gives 100.00 and 50.00. Nothing is spent when the invoice owes nothing.
    Decimal remaining = d.invoice.AmountOutstanding;
    if (remaining.sign() > 0)
        for (CreditEntry& c : d.credits) {
            if (remaining >= c.Amount) {
                c.AmountAllocated = c.Amount;
                remaining -= c.Amount;
            } else if (remaining.sign() > 0) {
                c.AmountAllocated = remaining;
                remaining = zero();
            }
        }
    creditTotals(d);
}

void creditTotals(CreditDraft& d)
{
    // Used credit is the plain sum of every allocated amount.
    d.usedCredit = zero();
    for (const CreditEntry& c : d.credits)
        d.usedCredit += c.AmountAllocated;
}

bool saveCreditAllocation(ThreadContext& ctx, CreditDraft& d)
{
    creditTotals(d);
    // Saving more than is owed or held would leave the invoice overpaid or
    // spend money that is not there.
    if (d.usedCredit > d.invoice.AmountOutstanding) {
        showMessage(kAllocation, QStringLiteral("You cannnot allocate more to an invoice than is outstanding."),
                    Icon::Stop);
        return false;
    }
    if (d.usedCredit > d.totalCredits) {
        showMessage(kAllocation, QStringLiteral("You cannnot allocate more credits than are actually available."),
                    Icon::Stop);
        return false;
    }
    // Asks only when more could have been used, measured against the smaller of what is owed and
    // what is held. Example: owing 150.00 and holding 200.00, using 120.00 asks.
    const bool leftOver = d.invoice.AmountOutstanding > d.totalCredits ? d.usedCredit < d.totalCredits
                                                                       : d.usedCredit < d.invoice.AmountOutstanding;
    if (leftOver
        && !askYesNo(QStringLiteral("Unused Credit"),
                     QStringLiteral("There is still credit available to be allocated to this invoice. Are you sure you "
                                    "don't want to use all the credit"),
                     Icon::Exclamation, Button::No))
        return false;
    const Decimal rate = taxRate(ctx);
    Decimal invoiceSide = zero(), creditSide = zero(), leftAsReported = zero();
    WriteTransaction tx(ctx);
    if (!tx) {
        showMessage({}, QStringLiteral("Couldn't start transaction"));
        return false;
    }
    // Read inside the transaction: another station may have closed the year.
    int32_t closeDate = 0;
    if (readFailed(readCloseDate(ctx, closeDate)))
        return false;
    const auto fail = [](const QString& text) {
        showMessage({}, text);
        return false;
    };
    auto& invoices = ctx.file<Invoice>();
    auto& rows = ctx.file<ReceiptAllocation>();
    auto& incomes = ctx.file<Income>();
    std::optional<Invoice> inv;
    if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {d.invoice.InvoiceCode})))
        return false;
    if (!inv)
        return fail(QStringLiteral("Couldn't locate invoice"));
    // A firm's credit pays only an invoice of that firm: another station may
    // have given the invoice's matter to another firm since the form listed
    // the credits.
    std::optional<Matter> now;
    if (readFailed(ctx.file<Matter>().fetch(now, Matter::CodeKey, {inv->JobCode})))
        return false;
    if (!now)
        return fail(QStringLiteral("Couldn't locate matter"));
    QStringList takenOff;
    for (const CreditEntry& c : d.credits) {
        const Decimal a = c.AmountAllocated;
        if (a.sign() <= 0)
            continue;
        // A credit typed above its own value stops the whole save.
        if (a > c.Amount)
            return fail(QStringLiteral("You have allocated more than the value of a credit"));
        std::optional<ReceiptAllocation> row;
        if (readFailed(rows.fetch(row, ReceiptAllocation::ReceiptAllocationKey, {c.ReceiptCode, c.AllocationCode})))
            return false;
        // Read again: another window may have used or changed the credit.
        if (!row || row->InvoiceCode != 0 || row->Amount < a)
            return fail(QStringLiteral("Couldn't locate receipt allocation"));
        // A firm credit of a firm the matter no longer has is set aside and named; after the loop,
        // any such credit rolls back the whole save.
        if (row->FirmCode != 0 && row->FirmCode != now->FirmCode) {
            takenOff << moneyLeft(a) + QStringLiteral(" of the firm credit of receipt ") + number8(c.ReceiptCode);
            continue;
        }
        // The invoice is checked against its re-read outstanding amount, which falls as each
        // credit is applied.
        if (a > inv->AmountOutstanding)
            return fail(QStringLiteral("You cannnot allocate more to an invoice than is outstanding."));
        inv->AmountOutstanding -= a;
        inv->AmountPaid += a;
        if (!invoices.update(*inv))
            return fail(QStringLiteral("Couldn't update invoice"));
        // The holder and the amount held are saved before the row is changed, for the leftover row
        // and the matter mark below.
        const int32_t heldJob = row->JobCode, heldFirm = row->FirmCode;
        const Decimal held = row->Amount;
        // The two shares can differ. Example: invoice 100.00 + 8.00 and a = 54.00 give an invoice
        // share of 54 / 108 × 8 = 4.00, but at rate 10 the credit share is 4.91, a difference of
        // -0.91.
        const Decimal invoiceGST = invoiceShare(a, *inv);
        const Decimal creditGST = rateShare(a, rate);
        invoiceSide += invoiceGST;
        creditSide += creditGST;
        if (invoiceGST != creditGST) {
            std::optional<Income> receipt;
            if (readFailed(incomes.fetch(receipt, Income::IncomeKey, {c.ReceiptCode})))
                return false;
            // A receipt of the closed period keeps the GST that period
            // reported; the change is told for the next statement instead.
            if (receipt && closeDate != 0 && receipt->IncomeDate <= closeDate) {
                leftAsReported += invoiceGST - creditGST;
            } else if (receipt) {
                // GST and Amount move by the same difference in opposite directions, so the
                // receipt's gross is unchanged.
                receipt->GST += invoiceGST - creditGST;
                receipt->Amount -= invoiceGST - creditGST;
                if (!incomes.update(*receipt))
                    return fail(QStringLiteral("Couldn't update receipt"));
            }
        }
        std::vector<ReceiptAllocation> onInvoice;
        // When the receipt already has a row on this invoice, the credit row is deleted and its
        // amount added to that row; otherwise the credit row itself becomes the invoice
        // allocation.
        if (Status s = rows.read(onInvoice, ReceiptAllocation::AllocationInvoiceKey, {inv->InvoiceCode}); !s) {
            showFileError(s);
            return false;
        }
        std::optional<ReceiptAllocation> existing;
        for (const ReceiptAllocation& r : onInvoice)
            if (r.ReceiptCode == c.ReceiptCode) {
                existing = r;
                break;
            }
        if (existing) {
            if (!rows.remove(*row))
                return fail(QStringLiteral("Couldn't remove credit allocation"));
            existing->Amount += a;
            if (!rows.update(*existing))
                return fail(QStringLiteral("Couldn't update receipt allocation"));
        } else {
            // The matter credit's matter is marked by the hook before the
            // row stops naming it, so its received value follows.
            row->InvoiceCode = inv->InvoiceCode;
            row->JobCode = 0;
            row->FirmCode = 0;
            row->Amount = a;
            if (!rows.update(*row))
                return fail(QStringLiteral("Couldn't update receipt allocation"));
        }
        if (heldJob != 0)
            tx.markMatter(heldJob, WriteTransaction::Totals::Invoices);
        // A partly used credit leaves a new row with the same holder for the rest. Example: 100.00
        // held and 60.00 used leaves a 40.00 credit.
        if (held > a) {
            ReceiptAllocation rest = rows.prime();
            rest.ReceiptCode = c.ReceiptCode;
            rest.AllocationCode = 0;
            rest.InvoiceCode = 0;
            rest.JobCode = heldJob;
            rest.FirmCode = heldFirm;
            rest.Amount = held - a;
            if (!rows.insert(rest))
                return fail(QStringLiteral("Couldn't update receipt allocation"));
        }
    }
    if (!takenOff.isEmpty()) {
        QString changed;
        std::optional<Contact> firm;
        // An empty name makes the old firm be named from the file or by its number.
        if (readFailed(firmChangeText(ctx, *now, d.matter.FirmCode, QString(), changed, firm)))
            return false;
        tx.rollback();
        reloadCreditsKeepingTyped(ctx, d);
        showMessage(QStringLiteral("Firm Changed"),
                    changed
                        + QStringLiteral("|These credits you allocated were taken off, as they are of a firm the "
                                         "matter has no more:|")
                        + takenOff.join(QLatin1Char('|'))
                        + QStringLiteral("|Nothing was saved. The form lists the credits of the matter and its firm "
                                         "as they are now; check them and Save again."),
                    Icon::Exclamation);
        return false;
    }
    // The invoice's matter is marked for invoice-total recalculation, as is the matter of any
    // matter credit used above.
    tx.markMatter(inv->JobCode, WriteTransaction::Totals::Invoices);
    tx.notice(QStringLiteral("Invoice"));
    tx.notice(QStringLiteral("Receipt"));
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return false;
    }
    // The draft takes the invoice as saved only after the commit.
    d.invoice = *inv;
    if (creditSide != invoiceSide) {
        std::optional<System> sys = practiceSystemRecord(ctx);
        // The label falls back to GST when there is no system record.
        const QString t = sys ? sys->TAXTYPE.trimmed() : QStringLiteral("GST");
        showMessage(t,
                    QStringLiteral("The ") + t
                        + QStringLiteral(" on this invoice is different to the what is on the credit.|The amount of ")
                        + t + QStringLiteral(" from credits is ") + moneyLeft(creditSide) + QStringLiteral(" but the ")
                        + t + QStringLiteral(" on the invoice is ") + moneyLeft(invoiceSide)
                        + QStringLiteral(
                            ". Therefore if the credit was included in your previous BAS statement you may have "
                            "overpaid ")
                        + t + QStringLiteral(" by ") + moneyLeft(creditSide - invoiceSide) + QStringLiteral(".")
                        + (leftAsReported.isZero() ? QString() : closedPeriodGSTNote(closeDate, t, leftAsReported)),
                    Icon::Exclamation);
    }
    return true;
}

// The "<> 0" terms let SQLite search the optional matter keys, which hold
// only records that name a matter.
std::optional<std::vector<MatterReceiptRow>> matterReceipts(ThreadContext& ctx, int32_t jobCode)
{
    // Finds receipts with an allocation on any invoice of the matter, a credit held by the matter,
    // or a credit held by the matter's firm; UNION and IN list each receipt once, in receipt
    // order.
    JoinedRead q(ctx, uR"(SELECT {i.IncomeCode}, {i.IncomeDate}, {i.IncomeType}, {i.Amount}, {i.GST}, {i.Note},
            {i.FirmCode}, {i.Payee}
        FROM {Income i} WHERE {i.IncomeCode} IN (
            SELECT {a.ReceiptCode} FROM {ReceiptAllocation a} JOIN {Invoice v} ON {v.InvoiceCode} = {a.InvoiceCode}
                WHERE {v.JobCode} = ?1 AND {v.JobCode} <> 0
            UNION SELECT {a.ReceiptCode} FROM {ReceiptAllocation a} WHERE {a.JobCode} = ?1 AND {a.JobCode} <> 0
            UNION SELECT {a.ReceiptCode} FROM {ReceiptAllocation a}
                WHERE {a.FirmCode} <> 0 AND {a.FirmCode} = (SELECT {m.FirmCode} FROM {Matter m} WHERE {m.JobCode} = ?1))
        ORDER BY {i.IncomeCode})");
    q.bind(1, jobCode);
    std::vector<MatterReceiptRow> out;
    while (q.next()) {
        MatterReceiptRow r;
        r.income.IncomeCode = q.integer(0);
        r.income.IncomeDate = q.integer(1);
        r.income.IncomeType = q.text(2);
        r.income.Amount = q.decimal(3);
        r.income.GST = q.decimal(4);
        r.income.Note = q.text(5);
        r.income.FirmCode = q.integer(6);
        r.income.Payee = q.text(7);
        // IncomeClass is set rather than read, because every row found here is a receipt.
        r.income.IncomeClass = QStringLiteral("Receipt");
        r.total = r.income.Amount + r.income.GST;
        out.push_back(std::move(r));
    }
    // A failed read answers nothing, which callers can tell from an empty list for a matter with
    // no receipts.
    if (!q.status())
        return std::nullopt;
    return out;
}

} // namespace zarn
