#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "platform/Decimal.h"

namespace zarn {

class ThreadContext;

// What happens to an invoice after it is issued: its header saved again with
// a new journal entry, its balance written off, and its removal. Each runs in
// one short transaction and shows its own messages; the forms, the invoice
// list and the practice maker share them.

// The two GST sums of a removal: the invoice's GST share of the money turned
// into credit, and the GST that money holds at the standard rate.
struct CreditGSTSums {
    Decimal invoiceShare{0, 2};
    Decimal standardRate{0, 2};
    // The GST the move would have added to receipts dated on or before the
    // close, which stay as they were reported; the close date with it.
    Decimal leftAsReported{0, 2};
    int32_t closeDate = 0;
};

// Moves a receipt's GST to the standard rate for `amount` of it that became
// credit, off an invoice of `total` (with GST) holding `gst`; its total stays.
// Adds both shares to `sums`. A receipt dated on or before the close keeps
// the GST its closed period reported: the move is added to
// `sums.leftAsReported` instead. False (told) when the receipt is missing or
// cannot be written. Inside the caller's transaction.
bool AdjustReceiptGST(ThreadContext& ctx, int32_t receiptCode, const Decimal& amount, const Decimal& total,
                      const Decimal& gst, const Decimal& rate, CreditGSTSums& sums);

// The words that follow a GST difference some of which stayed with receipts
// of the closed period: the close, and what is left for the next statement.
QString closedPeriodGSTNote(int32_t closeDate, const QString& tax, const Decimal& leftAsReported);

// Takes the invoice back out after asking: its work returns to work in
// progress, its journal entry goes, its receipts become credits of its
// matter and its write-offs are undone. Silent without the delete right.
// True when committed.
bool RemoveInvoice(ThreadContext& ctx, int32_t invoiceCode);

// The view's Save: the invoice's dates and comment written with the row
// version it was read with, and its journal entry replaced by one built from
// them, all or nothing. True when committed.
bool saveInvoiceHeader(ThreadContext& ctx, Invoice& invoice);

// Writes off `amount` (with GST) of the invoice's outstanding balance to bad
// debt: a "Write Off" income record, its allocation, the invoice and the
// posting in one transaction that reads the invoice afresh and refuses more
// than is now outstanding. True when committed.
bool writeOffInvoice(ThreadContext& ctx, int32_t invoiceCode, const Decimal& amount, int32_t date = 0);

// Posts the journal entry of an invoice that has none, as its preparation
// does. Needs the "Invoices" edit right; an invoice that has its entry
// already is refused (told). True when posted.
bool makeInvoiceJournalEntry(ThreadContext& ctx, int32_t invoiceCode);

// The GST share of `amount` off an invoice (0 when it has no total).
Decimal invoiceGSTShare(const Invoice& inv, const Decimal& amount);

// Interest on an overdue invoice, charged as a child invoice of it. Interest
// compounds daily at a yearly rate on what the invoice and its earlier
// interest invoices still owe, from the last interest date on.
struct InterestDraft {
    Invoice invoice; // the overdue invoice
    Matter matter;
    Contact contact;
    Decimal outstanding{0, 2}; // the invoice's and its interest invoices' outstanding amounts
    int32_t lastInterestDate = 0;
    Decimal rate{0, 2}; // yearly, in percent
    int32_t calcUpTo = 0;
    Decimal interest{0, 2};
};

// The interest on `outstanding` at `rate` percent a year for `days` days:
// the daily factor (1 + rate/100)^(1/365) to 9 places, its power for the
// days less 1 to 9 places, times the amount to the cent.
Decimal CalculateInterest(const Decimal& outstanding, const Decimal& rate, int32_t days);

// The opening checks of "Calculate Interest" for `invoiceCode` (an interest
// invoice stands for its parent, `redirected` set): each refusal is told and
// answers false. Fills the draft with today as the end of the period.
bool openInterestDraft(ThreadContext& ctx, int32_t invoiceCode, InterestDraft& d, bool* redirected = nullptr,
                       int32_t today = 0);

// "Create Invoice": the interest invoice and its posting in one transaction.
// A date after today or an amount of 0 or less is refused before anything is
// written. The new invoice's number, or 0 (told).
int32_t saveInterestInvoice(ThreadContext& ctx, const InterestDraft& d, int32_t today = 0);

} // namespace zarn
