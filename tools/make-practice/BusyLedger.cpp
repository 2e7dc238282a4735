/*
 * Adds one heavily worked matter and one heavily used bank account to an existing practice,
 * written through the program's own saves. addBusyLedger reaches ten years back from today and
 * runs three steps in order. busiestMatter inserts the matter and its work items in one
 * transaction, and returns the matter's code and the items' codes. billAndPay bills those codes
 * five at a time and pays each invoice with a receipt. busyBankAccount adds a new account and
 * posts journals to it in batches. Each step adds to the caller's PracticeCounts, and the first
 * failing Status stops the rest.
 */
#include "tools/make-practice/BusyLedger.h"

#include <algorithm>
#include <vector>

#include "billing/invoices/InvoicePreparation.h"
#include "billing/receipts/Receipts.h"
#include "datafile/DefaultRecords.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn {

namespace {

// 5,000 items at five to an invoice give 1,000 invoices; 50,000 bank items at 5,000 a transaction
// give ten write transactions.
constexpr int kWorkItems = 5000;
constexpr int kItemsAnInvoice = 5;
constexpr int kBankItems = 50000;
constexpr int kBankItemsATransaction = 5000;
// The accounts the bank journals post against: deposits go to kConsultancy, payments to kTelephone
// or kStationery.
constexpr int32_t kConsultancy = 14, kTelephone = 30, kStationery = 58;

// Every failure this file raises itself is an Invalid status under the title Make Practice.
Status refused(const QString& what)
{
    return Status::fail(Status::Code::Invalid, QStringLiteral("Make Practice"), what);
}

// The matter, with its work items; its code in `job`.
Status busiestMatter(ThreadContext& ctx, int32_t first, int32_t days, int32_t& job, std::vector<int32_t>& items)
{
    std::vector<Contact> contacts;
    // Only the first 50 contacts in code order are searched for a firm (ContactType 1); if none is
    // found the matter is saved with FirmCode 0.
    if (Status s = ctx.file<Contact>().readSome(contacts, 50, Contact::CodeKey); !s)
        return s;
    const auto firm =
        std::find_if(contacts.begin(), contacts.end(), [](const Contact& c) { return c.ContactType == 1; });
    // The matter and all of its items go into this one transaction, which is committed only after
    // the last item.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("BUSIEST");
    m.Matter = QStringLiteral("Busiest v Practice");
    m.FirmCode = firm != contacts.end() ? firm->ContactCode : 0;
    m.RatePerHour = Decimal(30000, 2);
    m.Active = 1;
    if (Status s = ctx.file<Matter>().insert(m); !s)
        return s;
    // The insert fills JobCode, and every work item below then carries it.
    job = m.JobCode;
    for (int i = 0; i < kWorkItems; ++i) {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = job;
        // Every seventh item (i = 0, 7, 14, ...) is of type 2 with quantity type "F"; the rest are
        // type 1 with "H".
        w.ItemType = i % 7 == 0 ? 2 : 1;
        // Dates are spread evenly over `days` with integer division: item 2500 of 5,000 over 3610
        // days falls on first + 1805.
        w.ItemDate = first + int32_t(int64_t(i) * days / kWorkItems);
        // Times cycle through 48 values: 1, 180001, 360001, up to 8460001.
        w.ItemTime = 1 + (i % 48) * 180000;
        w.FEEEARNER = QStringLiteral("JS");
        w.QuantityType = w.ItemType == 2 ? QStringLiteral("F") : QStringLiteral("H");
        w.Quantity = Decimal(150, 2);
        // Prices cycle through 20 steps from 450.00 to 545.00. GST is a tenth of the price in
        // whole cents, rounded down: i = 3 gives 465.00, GST 46.50, 511.50 in all.
        w.Price = Decimal(45000 + (i % 20) * 500, 2);
        w.GST = Decimal(w.Price.units() / 10, 2);
        w.PriceIncGST = w.Price + w.GST;
        w.AdditionalText = w.ItemType == 2 ? QStringLiteral("Transcript of the hearing")
                                           : QStringLiteral("Perusing the brief and conferring with the instructor");
        if (Status s = ctx.file<WorkItems>().insert(w); !s)
            return s;
        // The insert fills WORKITEMCODE, and billAndPay bills these codes in the order they are
        // pushed here.
        items.push_back(w.WORKITEMCODE);
    }
    return tx.commit();
}

// Each invoice of five items, and the receipt that pays it a fortnight later.
Status billAndPay(ThreadContext& ctx, int32_t job, const std::vector<int32_t>& items, int32_t today,
                  PracticeCounts& counts)
{
    // Codes are taken five at a time, and a trailing group of fewer than five is never billed;
    // 5,000 items give 1,000 passes.
    for (std::size_t at = 0; at + kItemsAnInvoice <= items.size(); at += kItemsAnInvoice) {
        const std::vector<int32_t> billed(items.begin() + std::ptrdiff_t(at),
                                          items.begin() + std::ptrdiff_t(at + kItemsAnInvoice));
        std::optional<Matter> matter;
        // Each pass reads the matter again and fetches the group's last item, whose date sets the
        // invoice date.
        if (Status s = ctx.file<Matter>().fetch(matter, Matter::CodeKey, {job}); !s)
            return s;
        if (!matter)
            return refused(QStringLiteral("The busiest matter is gone."));
        std::optional<WorkItems> last;
        if (Status s = ctx.file<WorkItems>().fetch(last, WorkItems::CodeKey, {billed.back()}); !s)
            return s;
        InvoiceDraft draft;
        draft.matter = *matter;
        draft.invoice = primeInvoice(ctx, draft.matter, 30);
        // The invoice is dated the day after its last item but never after today; if that item
        // cannot be read, it is dated today.
        draft.invoice.InvoiceDate = std::min(today, (last ? last->ItemDate : today) + 1);
        draft.invoice.DueDate = draft.invoice.InvoiceDate + 30;
        // expectedNumber is the code that primeInvoice assigned to the draft.
        draft.expectedNumber = draft.invoice.InvoiceCode;
        if (!LoadInvoiceItems(ctx, billed, draft))
            return refused(QStringLiteral("The busiest matter's work could not be read."));
        if (saveInvoice(ctx, draft).outcome != InvoiceSaveResult::Outcome::Saved)
            return refused(QStringLiteral("An invoice of the busiest matter could not be saved."));
        ++counts.invoices;

        // The receipt draft lists the matter's open invoices. Every allocation is zeroed, and only
        // this invoice's entry gets its whole remaining amount, which also becomes the amount
        // received.
        ReceiptDraft d;
        if (!openReceiptDraft(ctx, job, d))
            return refused(QStringLiteral("A receipt of the busiest matter could not be prepared."));
        // The receipt date is capped at today, like the invoice date.
        d.income.IncomeDate = std::min(today, draft.invoice.InvoiceDate + 14);
        d.income.IncomeType = QStringLiteral("Direct Deposit");
        d.income.Payee = d.firm.ContactName;
        Decimal owed{0, 2};
        for (ReceiptAllocationEntry& e : d.entries) {
            e.AmountApplied = Decimal{0, 2};
            if (e.InvoiceCode == draft.invoice.InvoiceCode) {
                e.AmountApplied = e.AmountRemaining;
                owed = e.AmountRemaining;
            }
        }
        // If nothing is left owing on the invoice, no receipt is written; the invoice is still
        // counted, but no receipt is.
        if (owed.sign() <= 0)
            continue;
        d.amountReceived = owed;
        if (writeReceipt(ctx, d, CreditHolder::None).outcome != ReceiptSaveResult::Outcome::Saved)
            return refused(QStringLiteral("A receipt of the busiest matter could not be saved."));
        ++counts.receipts;
    }
    return Status::ok();
}

// A bank account of its own, with deposits and withdrawals over ten years.
Status busyBankAccount(ThreadContext& ctx, int32_t first, int32_t days, PracticeCounts& counts)
{
    std::vector<Account> accounts;
    if (Status s = ctx.file<Account>().readAll(accounts); !s)
        return s;
    // The new account's code is one above the highest existing code, or 1 if there are no
    // accounts.
    int32_t code = 0;
    for (const Account& a : accounts)
        code = std::max(code, a.AccountCode);
    ++code;
    {
        WriteTransaction tx(ctx);
        if (!tx)
            return tx.status();
        if (Status s = AddAccount(ctx, code, 2, 1, 1150, 3, QStringLiteral("Operating Account")); !s)
            return s;
        if (Status s = tx.commit(); !s)
            return s;
    }
    for (int n = 0; n < kBankItems;) {
        WriteTransaction tx(ctx);
        if (!tx)
            return tx.status();
        // n advances inside the inner loop, so each outer pass writes exactly 5,000 items and then
        // commits them.
        for (const int end = n + kBankItemsATransaction; n < end; ++n) {
            // Amounts run from 10.00 to 909.99; n = 4 gives 1000 + 148 = 1148, that is 11.48. Two
            // items in three (n not a multiple of 3) are deposits; the rest are payments, to
            // kTelephone for odd n and kStationery for even n.
            const Decimal amount(int64_t(1000 + (n * 37) % 90000), 2);
            const bool in = n % 3 != 0;
            const PostingQueue bank{{code, amount}};
            const PostingQueue other{{in ? kConsultancy : (n % 2 ? kTelephone : kStationery), amount}};
            // Items are spread over all 3640 days: n = 49999 falls on first + 3639, the day before
            // today.
            const int32_t date = first + int32_t(int64_t(n) * days / kBankItems);
            const QString text = in ? QStringLiteral("Deposit %1").arg(n) : QStringLiteral("Payment %1").arg(n);
            // A deposit passes the bank queue first and the other account second; a payment swaps
            // them. A return of 0 counts as a refusal.
            if (MakeJournalEntry(ctx, QStringLiteral("GJ; ") + text, JournalLink::GeneralJournal, 0, date,
                                 in ? bank : other, in ? other : bank)
                == 0)
                return refused(QStringLiteral("An item of the operating account was refused."));
            ++counts.journals;
        }
        if (Status s = tx.commit(); !s)
            return s;
    }
    return Status::ok();
}

} // namespace

Status addBusyLedger(ThreadContext& ctx, int32_t today, PracticeCounts& counts)
{
    // The work items end at first + 3609, 31 days before today. The last invoice then falls 30
    // days before today, and its receipt 16 days before.
    const int32_t days = 3640;
    const int32_t first = today - days;
    int32_t job = 0;
    std::vector<int32_t> items;
    if (Status s = busiestMatter(ctx, first, days - 30, job, items); !s)
        return s;
    counts.workItems += int64_t(items.size());
    // The matter is counted here, its invoices and receipts inside billAndPay, and the bank items
    // inside busyBankAccount.
    ++counts.matters;
    if (Status s = billAndPay(ctx, job, items, today, counts); !s)
        return s;
    return busyBankAccount(ctx, first, days, counts);
}

} // namespace zarn
