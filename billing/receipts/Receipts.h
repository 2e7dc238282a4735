#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "platform/Decimal.h"

namespace zarn {

class ThreadContext;

// Money received against a matter: the receipt, its allocations to the
// outstanding invoices of the matter (or of its whole firm) and the credit
// kept for a remainder. Nothing is written while the form is open: it keeps a
// ReceiptDraft and shows the number it expects; Save runs the checks, then
// writes everything and posts it (link type 2) in one transaction.
//
//     ReceiptDraft d;
//     if (!openReceiptDraft(ctx, job, d)) return;     // each refusal told
//     d.amountReceived = ...; AutoAllocate(d); CalculateReceiptGST(ctx, d);
//     ReceiptSaveResult r = saveReceipt(ctx, d);     // questions and messages shown

// One line of the allocation list: an outstanding invoice (new receipt), or
// an allocation row of the receipt (view).
struct ReceiptAllocationEntry {
    QString InvoiceCodeStr;    // "@n08", or a credit label
    Decimal TotalAmount{0, 2}; // the invoice's total + GST
    Decimal AmountRemaining{0, 2};
    Decimal AmountApplied{0, 2};
    QString Matter;
    Decimal GSTApplied{0, 2};
    int32_t InvoiceCode = 0;
    int32_t InvoiceDate = 0;
};

struct ReceiptDraft {
    Matter matter; // the form's matter: credit row and journal text
    Contact firm;
    Income income; // IncomeCode: the number shown (expectedNumber unless typed)
    int32_t expectedNumber = 0;
    Decimal amountReceived{0, 2};
    Decimal unallocated{0, 2};
    uint8_t showWhat = 2; // 1 every matter of the firm, 2 this matter
    Decimal taxRate{0, 2};
    std::vector<ReceiptAllocationEntry> entries;
};

inline const QString kOverAllocate = QStringLiteral("You cannnot over allocate to an invoice");

// The opening of a new receipt: the matter, its firm, the primed record, the
// outstanding invoices. Each refusal is told; false when the form must not open.
bool openReceiptDraft(ThreadContext& ctx, int32_t jobCode, ReceiptDraft& d);

// Fills the list with the outstanding invoices of the matter (showWhat 2) or
// of every matter of its firm (1), in invoice-number order. False after a
// failed read (told).
bool LoadAllocationList(ThreadContext& ctx, ReceiptDraft& d);

// The list of an existing receipt's allocation rows, each problem told.
std::vector<ReceiptAllocationEntry> LoadReceiptAllocations(ThreadContext& ctx, const Income& receipt,
                                                           QString* firmName = nullptr);

// Exact match first (the whole receipt to the first invoice it pays off),
// else oldest invoice first; the last one reached may be paid in part.
void AutoAllocate(ReceiptDraft& d);

// The GST share of each applied amount and of the unallocated remainder
// (taken at the current rate), and the receipt's amount ex-GST. False, with
// the file error shown, when an invoice could not be read: the GST is then
// not whole.
bool CalculateReceiptGST(ThreadContext& ctx, ReceiptDraft& d);

struct ReceiptSaveResult {
    enum class Outcome {
        Saved,       // committed; receiptCode is the number it got
        FixNumber,   // the number is refused: focus to it
        Reload,      // an invoice was paid, or its matter's firm changed, meanwhile: the list is reloaded
        StayOpen,    // any other refusal or a "No"
        FirmChanged, // the matter's firm changed meanwhile: the draft has the new one
    };
    Outcome outcome = Outcome::StayOpen;
    int32_t receiptCode = 0;
};

// The checks and questions of Save, then the credit row, the allocations and
// their invoices, the journal entry and the receipt in one transaction. Each
// invoice is read again inside it: an amount above what now remains, or an
// invoice whose matter is no longer of the receipt's firm, is refused. Every
// message is shown here.
ReceiptSaveResult saveReceipt(ThreadContext& ctx, ReceiptDraft& d);

// The writing part of Save, without its checks and questions: any remainder
// is kept as a credit of the matter or of its firm (with None, a remainder
// refuses the save). For the practice maker and saveReceipt itself.
enum class CreditHolder { None, Matter, Firm };
ReceiptSaveResult writeReceipt(ThreadContext& ctx, ReceiptDraft& d, CreditHolder holder);

// Asks, then removes the receipt, its journal entry and allocations (the
// invoices paid again by them) in one transaction. True when removed.
bool removeReceipt(ThreadContext& ctx, int32_t incomeCode);

// Credits of a matter and of its firm, applied to one invoice.
struct CreditEntry {
    QString Description; // "Matter Credit" or "Firm Credit"
    int32_t ReceiptCode = 0;
    int32_t Date = 0;
    Decimal Amount{0, 2};
    Decimal AmountAllocated{0, 2};
    int32_t AllocationCode = 0;
};

struct CreditDraft {
    Invoice invoice;
    Matter matter;
    std::vector<CreditEntry> credits; // oldest receipt first
    Decimal totalCredits{0, 2};
    Decimal usedCredit{0, 2};
};

// Reads the invoice, its matter and their credits. False (told) when the
// invoice or matter is missing or a read fails.
bool LoadCredits(ThreadContext& ctx, int32_t invoiceCode, CreditDraft& d);
// Fills the credits in list order up to the invoice's outstanding amount.
void autoAllocateCredits(CreditDraft& d);
void creditTotals(CreditDraft& d);

// Save of "Unused Credits": refuses more than is outstanding or available,
// asks when credit is left unused, then, in one transaction, turns the used
// credits into allocations of the invoice (merging into an allocation the
// receipt already has), keeps each rest as a new credit, corrects the
// receipts' GST and commits; the GST difference is told after. A firm's
// credit whose firm the invoice's matter has no more is named and taken off,
// the credits read again and nothing written. True when the window may close.
bool saveCreditAllocation(ThreadContext& ctx, CreditDraft& d);

// Every receipt touching the matter: paid to its invoices, or holding its
// own or its firm's credits; one row per receipt, by number.
struct MatterReceiptRow {
    Income income;
    Decimal total{0, 2};
};
std::optional<std::vector<MatterReceiptRow>> matterReceipts(ThreadContext& ctx, int32_t jobCode);

} // namespace zarn
