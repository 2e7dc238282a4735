/*
 * Removes invoices, writes them off, re-posts their journal entries and charges interest on
 * overdue ones, each change inside one WriteTransaction. Removal runs its checks and the user's
 * questions before the transaction, then removeInside runs the checks again inside it and handles
 * each allocation: a write-off is undone by undoWriteOff, and a receipt becomes a credit through
 * allocationToCredit and AdjustReceiptGST. Those two functions add GST differences into a
 * CreditGSTSums, which is reported only after commit. Interest takes two calls: openInterestDraft
 * fills an InterestDraft, and saveInterestInvoice re-reads the same rows to refuse a stale draft
 * before it inserts the interest invoice. Failures are shown in message boxes and return false or
 * 0.
 */
#include "billing/invoices/InvoiceChanges.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "billing/invoices/InvoicePreparation.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/security/AccessRightsClass.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kRemoveInvoice = QStringLiteral("Remove Invoice");
const QString kWriteOff = QStringLiteral("Write Off");

// A failed status whose message is empty shows nothing, so a caller may stop without any message.
void showStatus(const Status& s)
{
    if (!s.message.isEmpty())
        showMessage(s.title, s.message, Icon::Exclamation);
}

// A read of rows that failed is shown; true when it failed.
bool readFailed(const Status& s)
{
    // A Status converts to true on success, so only a failure is shown.
    if (s)
        return false;
    showStatus(s);
    return true;
}

// Shown each time MakeJournalEntry returns 0, whichever operation was posting.
void showJournalFailed()
{
    showMessage(QStringLiteral("Cancelled Invoice"),
                QStringLiteral("The system has failed to update the General Journal properly. The entire transaction "
                               "has been cancelled"),
                Icon::Exclamation);
}

// Padding from the fixed-width picture is trimmed, so the amount fits inside a sentence.
QString amountText(const Decimal& v)
{
    return Picture(u"n$-17.2").format(v).trimmed();
}

bool isWriteOff(const Income& inc)
{
    // The class is trimmed and compared without case, so " write off " matches the class that
    // writeOffInvoice stores.
    return inc.IncomeClass.trimmed().compare(QStringLiteral("Write Off"), Qt::CaseInsensitive) == 0;
}

// A write-off allocation is undone rather than turned into credit: its
// posting, its income record and (with it) its allocation go.
bool undoWriteOff(ThreadContext& ctx, const Income& inc)
{
    // Checked before anything is removed, so a refusal leaves the write-off untouched.
    if (!CanChangeJournalEntry(ctx, JournalLink::Receipt, inc.IncomeCode))
        return false;
    std::optional<Journal> posted;
    if (readFailed(ctx.file<Journal>().fetch(posted, Journal::LinkKey, {int(JournalLink::Receipt), inc.IncomeCode})))
        return false;
    // A write-off with no posting still goes; only a posting that exists and fails to be removed
    // refuses.
    if (posted && RemoveJournalEntry(ctx, JournalLink::Receipt, inc.IncomeCode) == 0)
        return false;
    auto& rows = ctx.file<ReceiptAllocation>();
    std::vector<ReceiptAllocation> allocations;
    // Every allocation of the write-off receipt is read, not just the one against this invoice,
    // because the income record is removed next.
    if (readFailed(rows.read(allocations, ReceiptAllocation::ReceiptAllocationKey, {inc.IncomeCode})))
        return false;
    for (const ReceiptAllocation& r : allocations)
        if (const Status s = rows.remove(r); !s) {
            showStatus(s);
            return false;
        }
    // The income record is removed last, after the rows that point to it.
    if (const Status s = ctx.file<Income>().remove(inc); !s) {
        showStatus(s);
        return false;
    }
    return true;
}

// One allocation of the invoice becomes a credit of `job`: merged into the
// receipt's credit row when it has one (which must be this matter's),
// otherwise the row itself becomes the credit.
bool allocationToCredit(ThreadContext& ctx, ReceiptAllocation row, int32_t job, const Invoice& inv, const Decimal& rate,
                        CreditGSTSums& sums)
{
    auto& rows = ctx.file<ReceiptAllocation>();
    // Copied before `row` is changed, because the GST adjustment and the merge both use the
    // allocated amount.
    const Decimal amount = row.Amount;
    const Decimal total = inv.InvoiceTotal + inv.GST;
    std::optional<ReceiptAllocation> credit;
    // A receipt's credit is the allocation with invoice code 0, looked up for this receipt.
    if (readFailed(rows.fetch(credit, ReceiptAllocation::AllocationInvoiceKey, {0, row.ReceiptCode})))
        return false;
    if (credit) {
        // A receipt holds one credit row; money of this matter cannot join
        // another matter's or a firm's credit.
        if (credit->JobCode != job || credit->FirmCode != 0) {
            showMessage(kRemoveInvoice,
                        QStringLiteral("Receipt ") + QString::number(row.ReceiptCode)
                            + QStringLiteral(" already holds a credit of another matter or of a firm, so its "
                                             "allocation to this invoice cannot become a credit of this matter."),
                        Icon::Exclamation);
            return false;
        }
        // Example: a credit of 100.00 plus an allocation of 50.00 gives a credit of 150.00, and
        // the allocation row is then removed.
        credit->Amount += amount;
        if (const Status s = rows.update(*credit); !s) {
            showStatus(s);
            return false;
        }
        if (!AdjustReceiptGST(ctx, row.ReceiptCode, amount, total, inv.GST, rate, sums))
            return false;
        if (const Status s = rows.remove(row); !s) {
            showStatus(s);
            return false;
        }
        return true;
    }
    // With no credit row yet, the allocation itself is moved off the invoice onto the matter, with
    // no firm.
    row.InvoiceCode = 0;
    row.JobCode = job;
    row.FirmCode = 0;
    if (const Status s = rows.update(row); !s) {
        showStatus(s);
        return false;
    }
    return AdjustReceiptGST(ctx, row.ReceiptCode, amount, total, inv.GST, rate, sums);
}

// Whether receipts (not only write-offs) are allocated to the invoice: what
// the credits question is about. Nothing when a read failed (told).
std::optional<bool> receiptsAllocated(ThreadContext& ctx, const std::vector<ReceiptAllocation>& allocations)
{
    auto& incomes = ctx.file<Income>();
    // Returns true at the first allocation whose income is missing or is not a write-off. An empty
    // list or all write-offs gives false, so no question is asked.
    for (const ReceiptAllocation& r : allocations) {
        std::optional<Income> receipt;
        if (readFailed(incomes.fetch(receipt, Income::IncomeKey, {r.ReceiptCode})))
            return std::nullopt;
        if (!receipt || !isWriteOff(*receipt))
            return true;
    }
    return false;
}

// The checks that refuse a removal before anything is asked or written
// (told); the invoice's allocations when it may go.
std::optional<std::vector<ReceiptAllocation>> removalAllowed(ThreadContext& ctx, int32_t invoiceCode)
{
    // Invoice rows that list this invoice as their parent are interest invoices, and they block
    // removal. The allocations returned may be empty.
    auto& invoices = ctx.file<Invoice>();
    std::optional<Invoice> inv;
    if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {invoiceCode})))
        return std::nullopt;
    if (!inv) {
        showMessage(kRemoveInvoice,
                    QStringLiteral("The system was unable to locate invoice ") + QString::number(invoiceCode));
        return std::nullopt;
    }
    std::optional<Invoice> child;
    if (readFailed(invoices.fetch(child, Invoice::ParentInvoiceKey, {invoiceCode})))
        return std::nullopt;
    if (child) {
        showMessage(kRemoveInvoice,
                    QStringLiteral("This invoice has interest calculations for it. You must first "
                                   "remove these interest invoices before you can delete this invoice."));
        return std::nullopt;
    }
    std::vector<ReceiptAllocation> allocations;
    if (readFailed(
            ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::AllocationInvoiceKey, {invoiceCode})))
        return std::nullopt;
    return allocations;
}

// The removal inside its transaction, its checks made again; false after
// any refusal (told, once the transaction has ended). `creditsAgreed`: the
// user agreed to turn receipts into credits.
bool removeInside(ThreadContext& ctx, int32_t invoiceCode, bool creditsAgreed, CreditGSTSums& sums)
{
    // Checked again because another station may have changed the invoice between the question and
    // the transaction.
    const std::optional<std::vector<ReceiptAllocation>> allowed = removalAllowed(ctx, invoiceCode);
    if (!allowed)
        return false;
    const std::vector<ReceiptAllocation>& allocations = *allowed;
    auto& invoices = ctx.file<Invoice>();
    std::optional<Invoice> inv;
    // Fetched again because removalAllowed returns only the allocations, not the invoice.
    if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {invoiceCode})) || !inv)
        return false;
    const std::optional<bool> receipts = receiptsAllocated(ctx, allocations);
    if (!receipts)
        return false;
    if (*receipts && !creditsAgreed) {
        // Received meanwhile: the user was not asked about these receipts.
        showMessage(kRemoveInvoice, QStringLiteral("A receipt has been allocated to this invoice since you chose to "
                                                   "remove it. Please try again."));
        return false;
    }
    if (!allocations.empty()) {
        const std::optional<System> sys = practiceSystemRecord(ctx);
        // Without a system record the standard rate is 0.00, so every receipt's standard-rate GST
        // comes out as zero.
        const Decimal rate = sys ? sys->TAXRATE : Decimal{0, 2};
        auto& incomes = ctx.file<Income>();
        for (const ReceiptAllocation& r : allocations) {
            std::optional<Income> receipt;
            if (readFailed(incomes.fetch(receipt, Income::IncomeKey, {r.ReceiptCode})))
                return false;
            if (!receipt) {
                showMessage({}, QStringLiteral("Couldn't locate receipt"));
                return false;
            }
            // A write-off is removed entirely; any other receipt keeps its money as a credit of
            // the invoice's matter.
            if (isWriteOff(*receipt) ? !undoWriteOff(ctx, *receipt)
                                     : !allocationToCredit(ctx, r, inv->JobCode, *inv, rate, sums))
                return false;
        }
    }

    // No entry (silently) or a closed or reconciled one (told) refuses.
    if (RemoveJournalEntry(ctx, JournalLink::Invoice, invoiceCode) == 0)
        return false;

    // The transaction recomputes the matter's totals once before COMMIT.
    auto& items = ctx.file<WorkItems>();
    // The work items billed on this invoice, read by invoice code. Each one gets invoice code 0,
    // which puts it back into Work in Progress.
    std::vector<WorkItems> billed;
    if (readFailed(items.read(billed, WorkItems::InvoiceDateKey, {invoiceCode})))
        return false;
    // The loop goes on after a failed update, so each failure is told before the whole removal is
    // refused.
    bool itemsFailed = false;
    for (WorkItems w : billed) {
        w.InvoiceCode = 0;
        if (!items.update(w)) {
            showMessage(kRemoveInvoice, QStringLiteral("The system was unable to update the work items."));
            itemsFailed = true;
        }
    }
    if (itemsFailed)
        return false;
    // The invoice row goes last, after its allocations, journal entry and work items.
    if (const Status s = invoices.remove(*inv); !s) {
        showStatus(s);
        return false;
    }
    return true;
}

} // namespace

Decimal invoiceGSTShare(const Invoice& inv, const Decimal& amount)
{
    const Decimal total = inv.InvoiceTotal + inv.GST;
    if (total.isZero())
        return Decimal{0, 2};
    return (amount * inv.GST / total).rounded(2);
}

// Compares g1, the invoice's GST share of `amount`, with g2, the GST that amount holds at the
// standard rate. Example: 110.00 of an invoice of 1000.00 + 0.00 GST at a rate of 10 gives g1 =
// 0.00 and g2 = 10.00. Both values are added to `sums` before the early return, so equal pairs
// still count in the totals.
bool AdjustReceiptGST(ThreadContext& ctx, int32_t receiptCode, const Decimal& amount, const Decimal& total,
                      const Decimal& gst, const Decimal& rate, CreditGSTSums& sums)
{
    const Decimal g1 = total.isZero() ? Decimal{0, 2} : (amount / total * gst).rounded(2);
    const Decimal g2 = (amount * rate / (Decimal(100) + rate)).rounded(2);
    sums.invoiceShare += g1;
    sums.standardRate += g2;
    if (g1 == g2)
        return true;
    auto& incomes = ctx.file<Income>();
    std::optional<Income> inc;
    if (readFailed(incomes.fetch(inc, Income::IncomeKey, {receiptCode})))
        return false;
    if (!inc) {
        showMessage({}, QStringLiteral("Couldn't locate receipt"));
        return false;
    }
    // Read inside the transaction: another station may have closed the year.
    int32_t closeDate = 0;
    if (readFailed(readCloseDate(ctx, closeDate)))
        return false;
    // A close date of 0 means no year is closed. A receipt dated on or before the close date keeps
    // its GST, and the difference g2 − g1 is recorded for the message instead.
    if (closeDate != 0 && inc->IncomeDate <= closeDate) {
        sums.leftAsReported += g2 - g1;
        sums.closeDate = closeDate;
        return true;
    }
    // Moves g2 − g1 from Amount into GST, so Amount + GST is unchanged. In the example above, GST
    // rises by 10.00 and Amount falls by 10.00.
    inc->GST -= g1 - g2;
    inc->Amount += g1 - g2;
    if (const Status s = incomes.update(*inc); !s) {
        showMessage({}, QStringLiteral("Couldn't update receipt"));
        return false;
    }
    return true;
}

// Starts with the same "|" separator the other message texts use between sentences. A negative
// amount says "lower" and any other says "raise", and the amount is shown as its absolute value.
QString closedPeriodGSTNote(int32_t closeDate, const QString& tax, const Decimal& leftAsReported)
{
    return QStringLiteral("|The accounts were closed as at the ") + Picture(u"@D4").format(int64_t(closeDate)).trimmed()
           + QStringLiteral(", so the ") + tax
           + QStringLiteral(" of receipts on or before this date stays as it was reported: ")
           + (leftAsReported.sign() < 0 ? QStringLiteral("lower") : QStringLiteral("raise")) + QStringLiteral(" the ")
           + tax + QStringLiteral(" on your next statement by ") + amountText(leftAsReported.abs())
           + QStringLiteral(".");
}

bool RemoveInvoice(ThreadContext& ctx, int32_t invoiceCode)
{
    // Without the delete right the call returns false and shows nothing.
    if ((GlobalSecurity().GetPermissions(Area::Invoices) & Right::Delete) == 0)
        return false;
    if (!askYesNo(kRemoveInvoice,
                  QStringLiteral("You are about to remove an invoice from the system. It will put any work items back "
                                 "in to Work in Progress.||Are you sure you want to remove this Invoice"),
                  Icon::Exclamation, Button::No))
        return false;
    const auto unable = [] {
        showMessage(kRemoveInvoice, QStringLiteral("The system was unable to remove the invoice"));
        return false;
    };
    // Asked before the transaction, so no lock is held while the user reads.
    const std::optional<std::vector<ReceiptAllocation>> allocations = removalAllowed(ctx, invoiceCode);
    if (!allocations)
        return unable();
    const std::optional<bool> receipts = receiptsAllocated(ctx, *allocations);
    if (!receipts)
        return unable();
    if (*receipts
        && !askYesNo(kRemoveInvoice,
                     QStringLiteral("This invoice has receipts against it!||If you remove the invoice Zarn will turn "
                                    "the receipts into credits.||Are you sure you want to remove this invoice and "
                                    "create credits?"),
                     Icon::Question, Button::No))
        return unable();
    // Declared outside the transaction's scope, so the sums can be read after commit to build the
    // message.
    CreditGSTSums sums;
    {
        WriteTransaction tx(ctx);
        if (!tx) {
            showMessage(QStringLiteral("Remove Receipt"),
                        QStringLiteral("The system was unable to remove the Invoice. The system was unable to log the "
                                       "transaction : ")
                            + tx.status().message);
            return false;
        }
        // The user's answer is passed in, so a receipt that arrived after the question refuses the
        // removal instead of becoming a credit unasked.
        bool done = removeInside(ctx, invoiceCode, *receipts, sums);
        if (done) {
            // Invoices and receipts are both marked as changed, because credits and write-off
            // receipts may have changed with the invoice.
            tx.notice(QStringLiteral("Invoice"));
            tx.notice(QStringLiteral("Receipt"));
            if (const Status s = tx.commit(); !s) {
                showStatus(s);
                done = false;
            }
        }
        if (!done) {
            showMessage(kRemoveInvoice, QStringLiteral("The system was unable to remove the invoice"));
            return false; // leaving scope rolls back
        }
    }
    // Told only after a commit. Example: an invoice share of 0.00 against a standard rate of 10.00
    // reports a possible underpayment of 10.00.
    if (sums.invoiceShare != sums.standardRate || !sums.leftAsReported.isZero()) {
        const std::optional<System> sys = practiceSystemRecord(ctx);
        const QString tax = sys ? sys->TAXTYPE.trimmed() : QStringLiteral("GST");
        showMessage(tax,
                    QStringLiteral("The ") + tax
                        + QStringLiteral(" on the invoice you deleted is different to the what is on the credit.|The "
                                         "amount of ")
                        + tax + QStringLiteral(" from credits is ") + amountText(sums.standardRate)
                        + QStringLiteral(" but the ") + tax + QStringLiteral(" on the invoice is ")
                        + amountText(sums.invoiceShare)
                        + QStringLiteral(". Therefore if the invoice was included in your previous BAS statement you "
                                         "may have underpaid ")
                        + tax + QStringLiteral(" by ") + amountText(sums.standardRate - sums.invoiceShare)
                        + QStringLiteral(".")
                        + (sums.leftAsReported.isZero()
                               ? QString()
                               : closedPeriodGSTNote(sums.closeDate, tax, sums.leftAsReported)),
                    Icon::Information);
    }
    return true;
}

// Replaces the invoice's journal entry and writes the invoice in one transaction. Any return
// before commit keeps none of it.
bool saveInvoiceHeader(ThreadContext& ctx, Invoice& invoice)
{
    WriteTransaction tx(ctx);
    if (!tx) {
        showStatus(tx.status());
        return false;
    }
    // The old entry is removed before the new one is posted, so the invoice never has two entries.
    if (RemoveJournalEntry(ctx, JournalLink::Invoice, invoice.InvoiceCode) == 0) {
        showMessage({}, QStringLiteral("Couldn't remove original Journal Entry"));
        return false;
    }
    std::optional<Matter> m;
    // A missing matter does not refuse the save; an empty Matter is used in the description.
    if (readFailed(ctx.file<Matter>().fetch(m, Matter::CodeKey, {invoice.JobCode})))
        return false;
    PostingQueue debits;
    PostingQueue credits;
    invoicePostingLines(ctx, invoice, debits, credits);
    if (MakeJournalEntry(ctx, invoiceJournalDescription(invoice, m.value_or(Matter{})), JournalLink::Invoice,
                         invoice.InvoiceCode, invoice.InvoiceDate, debits, credits)
        == 0) {
        showJournalFailed();
        return false;
    }
    // Written with the version it was read with: a change by another user
    // meanwhile refuses it, and the new entry goes with it.
    if (const Status s = ctx.file<Invoice>().update(invoice); !s) {
        showStatus(s);
        return false;
    }
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return false;
    }
    return true;
}

bool writeOffInvoice(ThreadContext& ctx, int32_t invoiceCode, const Decimal& amount, int32_t date)
{
    const auto aborted = [](const QString& text) {
        showMessage(kWriteOff, text, Icon::Exclamation);
        return false;
    };
    // Checked before the transaction, so zero or a negative amount takes no lock.
    if (amount.sign() <= 0)
        return aborted(QStringLiteral("There is nothing to write off."));
    WriteTransaction tx(ctx);
    if (!tx) {
        showStatus(tx.status());
        return false;
    }
    auto& invoices = ctx.file<Invoice>();
    std::optional<Invoice> inv;
    if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {invoiceCode})))
        return false;
    if (!inv) {
        aborted(QStringLiteral("Unable to update Invoice, Write Off Aborted"));
        return false;
    }
    // Recomputed from the rows read inside the transaction. Example: 1000.00 + 100.00 − 600.00
    // paid leaves 500.00, so writing off 600.00 is refused.
    const Decimal outstanding = inv->InvoiceTotal + inv->GST - inv->AmountPaid;
    if (amount > outstanding)
        return aborted(QStringLiteral("Only ") + amountText(outstanding)
                       + QStringLiteral(" of this invoice is now outstanding. Write Off Aborted"));
    std::optional<Matter> m;
    if (readFailed(ctx.file<Matter>().fetch(m, Matter::CodeKey, {inv->JobCode})))
        return false;
    const System sys = practiceSystemRecord(ctx).value_or(System{});

    auto& incomes = ctx.file<Income>();
    Income inc = incomes.prime();
    inc.IncomeClass = QStringLiteral("Write Off");
    inc.IncomeType = QStringLiteral("Other");
    inc.FirmCode = m ? m->FirmCode : 0;
    inc.IncomeDate = date != 0 ? date : DateTime::today();
    inc.Note = QStringLiteral("Write Off");
    // Example: writing off 550.00 of an invoice of 1000.00 + 100.00 GST gives GST 50.00 and Amount
    // 500.00.
    const Decimal g = invoiceGSTShare(*inv, amount);
    inc.GST = g;
    inc.Amount = amount - g;
    inc.BankAccountCode = sys.RECEIVABLESACCOUNT;
    inc.IncomeAccountCode = sys.BADDEBTACCOUNT;
    if (const Status s = incomes.insert(inc); !s) {
        showStatus(s);
        return aborted(QStringLiteral("Couldn't create Write Off record"));
    }
    auto& rows = ctx.file<ReceiptAllocation>();
    ReceiptAllocation r = rows.prime();
    // Read after the insert; this code links both the allocation and the journal entry to the
    // write-off.
    r.ReceiptCode = inc.IncomeCode;
    r.InvoiceCode = invoiceCode;
    // No matter and no firm: the row is an allocation to the invoice, not a credit.
    r.JobCode = 0;
    r.FirmCode = 0;
    r.Amount = amount;
    if (const Status s = rows.insert(r); !s) {
        showStatus(s);
        return aborted(QStringLiteral("Couldn't create Allocation record"));
    }
    inv->AmountPaid += amount;
    inv->AmountOutstanding = inv->InvoiceTotal + inv->GST - inv->AmountPaid;
    if (const Status s = invoices.update(*inv); !s) {
        showStatus(s);
        return aborted(QStringLiteral("Unable to update Invoice, Write Off Aborted"));
    }
    // GST payable is debited even when g is zero; bad debt is debited only when the amount above
    // GST is non-zero. Receivables is credited with the whole amount, so the entry balances.
    PostingQueue debits{{sys.GSTPAYABLEACCOUNT, g}};
    if (!(amount - g).isZero())
        debits.push_back({sys.BADDEBTACCOUNT, amount - g});
    const PostingQueue credits{{sys.RECEIVABLESACCOUNT, amount}};
    const QString description = QStringLiteral("Write Off; Inv# ") + QString::number(invoiceCode) + QStringLiteral("; ")
                                + (m ? m->Matter.trimmed() : QString());
    // Linked as a receipt to the income code, which is the link undoWriteOff looks up when the
    // invoice is later removed.
    if (MakeJournalEntry(ctx, description, JournalLink::Receipt, inc.IncomeCode, inc.IncomeDate, debits, credits) == 0)
        return aborted(QStringLiteral("An error occured while trying to add entry to the journal. The entire Write Off "
                                      "has been aborted"));
    tx.notice(QStringLiteral("Invoice"));
    tx.notice(QStringLiteral("Receipt"));
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return false;
    }
    return true;
}

bool makeInvoiceJournalEntry(ThreadContext& ctx, int32_t invoiceCode)
{
    // Needs the edit right, and a refusal is reported through AccessDenied.
    if ((GlobalSecurity().GetPermissions(Area::Invoices) & Right::Edit) == 0) {
        GlobalSecurity().AccessDenied();
        return false;
    }
    WriteTransaction tx(ctx);
    // A failed start of the transaction returns false without any message.
    if (!tx)
        return false;
    auto& invoices = ctx.file<Invoice>();
    std::optional<Invoice> inv;
    if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {invoiceCode})) || !inv)
        return false;
    auto& journals = ctx.file<Journal>();
    std::optional<Journal> posted;
    if (readFailed(journals.fetch(posted, Journal::LinkKey, {int(JournalLink::Invoice), invoiceCode})))
        return false;
    // An invoice that already has an entry keeps it; only one that has none gets one posted here.
    if (posted) {
        showMessage(QStringLiteral("Make Journal Entry"), QStringLiteral("This invoice already has its journal entry."),
                    Icon::Information);
        return false;
    }
    std::optional<Matter> m;
    if (readFailed(ctx.file<Matter>().fetch(m, Matter::CodeKey, {inv->JobCode})))
        return false;
    PostingQueue debits;
    PostingQueue credits;
    invoicePostingLines(ctx, *inv, debits, credits);
    if (MakeJournalEntry(ctx, invoiceJournalDescription(*inv, m.value_or(Matter{})), JournalLink::Invoice, invoiceCode,
                         inv->InvoiceDate, debits, credits)
        == 0) {
        showJournalFailed();
        return false;
    }
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return false;
    }
    return true;
}

// ---- interest ----------------------------------------------------------------

namespace {

const QString kInterest = QStringLiteral("Interest");

// a / b rounded half away from zero (b > 0).
__int128 roundedDiv(__int128 a, __int128 b)
{
    const __int128 q = a / b;
    const __int128 r = a % b;
    if (2 * (r < 0 ? -r : r) >= b)
        return a < 0 ? q - 1 : q + 1;
    return q;
}

} // namespace

// Compounds the annual rate daily: each day multiplies by (1 + rate/100)^(1/365), and the growth
// over `days` is applied to the outstanding cents. Example: 10.00% for 365 days on 1000.00 grows
// by about a factor of 1.1, which gives about 100.00.
Decimal CalculateInterest(const Decimal& outstanding, const Decimal& rate, int32_t days)
{
    if (days <= 0)
        return Decimal{0, 2};
    constexpr int64_t k9 = 1'000'000'000;
    const double daily = std::pow(1.0 + double(rate.units()) / std::pow(10.0, rate.scale()) / 100.0, 1.0 / 365.0);
    // The daily factor is rounded to 9 decimal places, so the rate's effect is limited to that
    // precision.
    const __int128 factor = __int128(std::llround(daily * double(k9))); // 9 places
    // The power in fixed point at 18 places, each product rounded back to them.
    constexpr __int128 k18 = __int128(k9) * k9;
    __int128 power = k18;
    // Takes one multiplication per day, so the cost grows linearly with `days`.
    for (int32_t i = 0; i < days; ++i)
        power = roundedDiv(power * factor, k9);
    const __int128 growth = roundedDiv(power - k18, k9); // 9 places
    int64_t cents = 0;
    // If the outstanding amount cannot be taken as whole cents, the result is Decimal::invalid()
    // rather than a number.
    if (!outstanding.unitsAt(2, cents))
        return Decimal::invalid();
    return Decimal(int64_t(roundedDiv(__int128(cents) * growth, k9)), 2);
}

// `now` of 0 means today. Given an interest invoice, the function works on its parent and sets
// *redirected, which may be null.
bool openInterestDraft(ThreadContext& ctx, int32_t invoiceCode, InterestDraft& d, bool* redirected, int32_t now)
{
    if (now == 0)
        now = DateTime::today();
    if (redirected)
        *redirected = false;
    const auto refuse = [](const QString& text) {
        showMessage(kInterest, text, Icon::Exclamation);
        return false;
    };
    auto& invoices = ctx.file<Invoice>();
    std::optional<Invoice> inv;
    if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {invoiceCode})))
        return false;
    if (inv && inv->ParentInvoiceCode >= 1) {
        if (redirected)
            *redirected = true;
        if (readFailed(invoices.fetch(inv, Invoice::InvoiceKey, {inv->ParentInvoiceCode})))
            return false;
    }
    if (!inv) {
        showMessage({}, QStringLiteral("Couldnt locate invoice"));
        return false;
    }
    // An invoice is overdue from its due date itself onward.
    if (now < inv->DueDate)
        return refuse(QStringLiteral("This invoice is not overdue yet, so you cannot add interest to it."));
    auto& matters = ctx.file<Matter>();
    std::optional<Matter> m;
    if (readFailed(matters.fetch(m, Matter::CodeKey, {inv->JobCode})))
        return false;
    if (!m)
        return refuse(QStringLiteral("Could not locate the matter associated with the invoice."));
    auto& contacts = ctx.file<Contact>();
    std::optional<Contact> c;
    // The contact is the matter's firm, looked up by the matter's FirmCode.
    if (readFailed(contacts.fetch(c, Contact::CodeKey, {m->FirmCode})))
        return false;
    if (!c)
        return refuse(
            QStringLiteral("Could not locate the Instructing Solicitor/Direct Brief associated with the matter."));
    d.invoice = *inv;
    d.matter = *m;
    d.contact = *c;
    d.lastInterestDate = inv->DueDate;
    d.outstanding = inv->AmountOutstanding;
    d.calcUpTo = now;
    const std::optional<System> sys = practiceSystemRecord(ctx);
    d.rate = sys ? sys->INTERESTRATE : Decimal{0, 2};
    std::vector<Invoice> children;
    if (readFailed(invoices.read(children, Invoice::ParentInvoiceKey, {inv->InvoiceCode})))
        return false;
    for (const Invoice& child : children) {
        // The period starts after the latest interest invoice, and the parent's and children's
        // outstanding amounts are added together. Example: due on day 100, children dated 130 and
        // 160, now 190: interest for 30 days.
        d.lastInterestDate = std::max(d.lastInterestDate, child.InvoiceDate);
        d.outstanding += child.AmountOutstanding;
    }
    if (d.lastInterestDate >= now)
        return refuse(QStringLiteral("The last interest date is in the future, so you cannot add interest to it."));
    if (d.outstanding.sign() <= 0)
        return refuse(
            QStringLiteral("There is nothing outstanding on this invoice, so you cannot add interest to it."));
    d.interest = CalculateInterest(d.outstanding, d.rate, d.calcUpTo - d.lastInterestDate);
    return true;
}

// Returns the new interest invoice's code, or 0 after any refusal (told). The date and amount
// checks come before the transaction.
int32_t saveInterestInvoice(ThreadContext& ctx, const InterestDraft& d, int32_t now)
{
    if (now == 0)
        now = DateTime::today();
    if (d.calcUpTo > now) {
        showMessage(kInterest, QStringLiteral("You cannot use a date that is in the future"), Icon::Exclamation);
        return 0;
    }
    if (d.interest.sign() <= 0) {
        showMessage(kInterest, QStringLiteral("The interest amount must be more than 0."), Icon::Exclamation);
        return 0;
    }
    WriteTransaction tx(ctx);
    if (!tx) {
        showMessage({}, QStringLiteral("Couldn't start transaction"));
        return 0;
    }
    // The parent's code, formatted once for both the invoice comment and the journal description.
    const QString parent = Picture(u"@n08").format(int64_t(d.invoice.InvoiceCode));
    auto& invoices = ctx.file<Invoice>();
    // The period and the amount were read when the window opened: another
    // station may have charged interest or taken a payment since.
    std::vector<Invoice> children;
    if (readFailed(invoices.read(children, Invoice::ParentInvoiceKey, {d.invoice.InvoiceCode})))
        return 0;
    std::optional<Invoice> parentNow;
    if (readFailed(invoices.fetch(parentNow, Invoice::InvoiceKey, {d.invoice.InvoiceCode})))
        return 0;
    if (!parentNow) {
        showMessage({}, QStringLiteral("Couldnt locate invoice"));
        return 0;
    }
    Decimal outstandingNow = parentNow->AmountOutstanding;
    const Invoice* latest = nullptr;
    for (const Invoice& child : children) {
        outstandingNow += child.AmountOutstanding;
        // A child dated after the draft's period start means interest was charged since; the
        // latest such child is named in the message.
        if (child.InvoiceDate > d.lastInterestDate && (!latest || child.InvoiceDate > latest->InvoiceDate))
            latest = &child;
    }
    if (latest) {
        showMessage(kInterest,
                    QStringLiteral("Interest on this invoice up to %1 has already been charged by interest invoice "
                                   "%2, so it was not charged again.|Close this window and use Calculate Interest "
                                   "again for the period after it.")
                        .arg(Picture(u"@d17").format(int64_t(latest->InvoiceDate)).trimmed())
                        .arg(latest->InvoiceCode),
                    Icon::Exclamation);
        return 0;
    }
    // Any payment or change since the draft, on the parent or on any child, refuses the charge.
    if (outstandingNow != d.outstanding) {
        showMessage(kInterest,
                    QStringLiteral("The amount outstanding on this invoice changed since the interest was "
                                   "calculated, so no interest was charged.|Close this window and use Calculate "
                                   "Interest again."),
                    Icon::Exclamation);
        return 0;
    }
    Invoice inv = invoices.prime();
    // Code 0 before the insert. The code read afterward links the journal entry and is returned.
    inv.InvoiceCode = 0;
    inv.JobCode = d.invoice.JobCode;
    // The invoice date equals the end of the period, so the next draft's period starts from it.
    inv.InvoiceDate = inv.DueDate = d.calcUpTo;
    inv.PRINTEDDATE = 0;
    inv.InvoiceTotal = d.interest;
    // No GST is charged on interest, so the total and the amount outstanding are both the
    // interest.
    inv.GST = Decimal{0, 2};
    inv.AmountPaid = Decimal{0, 2};
    inv.AmountOutstanding = d.interest;
    inv.ParentInvoiceCode = d.invoice.InvoiceCode;
    inv.Comment = QStringLiteral("Interest Charged for Inv#: ") + parent + QStringLiteral(" on ")
                  + Picture(u"@n$17.2").format(d.outstanding).trimmed() + QStringLiteral(" at ")
                  + Picture(u"@n5.2").format(d.rate).trimmed() + QStringLiteral("%, for ")
                  + QString::number(d.calcUpTo - d.lastInterestDate) + QStringLiteral(" days");
    if (const Status s = invoices.insert(inv); !s) {
        showMessage({}, QStringLiteral("Coundn't Insert Invoice"));
        return 0;
    }
    const System sys = practiceSystemRecord(ctx).value_or(System{});
    // Receivables is debited and income credited with the same amount, so the entry balances.
    const PostingQueue debits{{sys.RECEIVABLESACCOUNT, d.interest}};
    const PostingQueue credits{{sys.INCOMEACCOUNT, d.interest}};
    const QString description =
        QStringLiteral("Interest; ") + d.matter.Matter.trimmed() + QStringLiteral(";Inv#:") + parent;
    if (MakeJournalEntry(ctx, description, JournalLink::Invoice, inv.InvoiceCode, d.calcUpTo, debits, credits) == 0) {
        showJournalFailed();
        return 0;
    }
    // Only invoices are marked as changed; no receipt is touched here.
    tx.notice(QStringLiteral("Invoice"));
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return 0;
    }
    return inv.InvoiceCode;
}

} // namespace zarn
