#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
#include "ledger/posting/PostingQueue.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// An invoice made from a matter's tagged work in progress, and the one-fee
// instant invoice. Nothing is written while the forms are open: the form
// keeps an InvoiceDraft and shows the number it expects; Save runs the
// checks, then writes the invoice, marks its items, posts it (link type 1)
// and commits, all in one short transaction.
//
//     InvoiceDraft d;
//     if (!openInvoiceDraft(ctx, job, taggedIds, d)) return;           // each refusal told
//     ...the user reorders rows, edits the number, dates, comment...
//     if (!confirmInvoiceLimits(d.matter, d.invoice, rate)) return;  // a "No"
//     InvoiceSaveResult r = saveInvoice(ctx, d);                   // messages shown

// One row of the invoice's item list: a work item, or one of the two headings
// ("Work in Progress" above the time items, "Matter Expenses" above the
// disbursements), which have no record.
struct InvoiceItemRow {
    int32_t Date = 0;
    int32_t Time = 0;
    QString Text;
    Decimal Charge{0, 2}; // the item's price excluding GST
    Decimal GST{0, 2};    // the item's GST on this invoice
    int32_t RecordId = 0; // WorkItemCode; 0 on a heading
    double ItemType = 0;  // 1 time, 2 disbursement, 3 interest; 0.5 and 1.5 the headings
    int32_t Order = 0;    // place on the invoice, 1..n
    QString TextSort;
    int64_t version = 0; // the item's row version when it was listed

    bool isHeading() const { return RecordId == 0; }
};

inline const QString kWorkInProgressHeading = QStringLiteral("Work in Progress");
inline const QString kMatterExpensesHeading = QStringLiteral("Matter Expenses");

struct InvoiceDraft {
    Matter matter;
    Contact contact;
    Invoice invoice;            // InvoiceCode: the number shown (expectedNumber unless typed)
    int32_t expectedNumber = 0; // the next free number when the draft was made
    std::vector<InvoiceItemRow> rows;
};

// The practice's System record; none when the file holds none or could not
// be read (which is shown).
std::optional<System> practiceSystemRecord(ThreadContext& ctx);

// The GST an item carries on an invoice of its matter: none on a GST-free
// matter, except a disbursement's own GST when the matter on-charges it.
Decimal invoiceItemGST(const WorkItems& item, const Matter& matter);

// A new invoice of the matter, as a draft: dates from today and the
// practice's due-date offset, amounts 0, the number the next save expects.
Invoice primeInvoice(ThreadContext& ctx, const Matter& matter, int32_t dueDateOffset);

// Fills the draft's rows from the tagged work items (ids in tag order), leaving out
// items already invoiced or of another matter, adds the two headings, sorts
// by type, date and time and sums total and GST into the draft's invoice. A
// tag whose item is gone is left out and its id put in `gone`; the load goes
// on with the next. A read that fails stops it, leaves no rows and no totals
// and is answered (nothing shown).
Status loadInvoiceItems(ThreadContext& ctx, const std::vector<int32_t>& tagged, InvoiceDraft& draft,
                        std::vector<int32_t>& gone);
// The load of the opening: as above, with one message when any item is gone
// and the file error when a read fails. False after either.
bool LoadInvoiceItems(ThreadContext& ctx, const std::vector<int32_t>& tagged, InvoiceDraft& draft);
// The load after a refused save: every tagged item still to invoice, in
// the order the user arranged `draft.rows` (keepArrangedOrder); the items
// shown that are no longer there, and those changed since with another
// charge or GST (old and new), named in one message with the new total.
// `asLoaded`, when given, receives the rows in the order they loaded. A
// read that fails is shown and leaves the draft as it was: false, and the
// draft must be loaded again before it is saved.
bool reloadInvoiceItems(ThreadContext& ctx, const std::vector<int32_t>& tagged, InvoiceDraft& draft,
                        std::vector<InvoiceItemRow>* asLoaded = nullptr);
// Puts reloaded rows back in the order the user had arranged (`arranged`,
// the rows before the reload): rows found there keep their places relative
// to each other; rows not there follow in their loaded order. Renumbers.
void keepArrangedOrder(std::vector<InvoiceItemRow>& rows, const std::vector<InvoiceItemRow>& arranged);

// The opening of "Prepare Invoice" after the rights check: the matter, its
// contact, the draft and its items, and the zero-total questions. Every
// refusal is told; false when the form must not open.
bool openInvoiceDraft(ThreadContext& ctx, int32_t jobCode, const std::vector<int32_t>& tagged, InvoiceDraft& draft);

// The question asked before a GST-free invoice is made; false on "No".
bool confirmGSTFreeInvoice(const Matter& matter);

enum class InvoiceSort { Date, Text, Amount, GST };
// Sorts within the groups (the item type stays the first key) and numbers
// the rows 1..n.
void sortInvoiceItems(std::vector<InvoiceItemRow>& rows, InvoiceSort by);
// Moves row `row` (0-based) one place up (delta -1) or down (+1) within its
// group; answers the row it is now on, or nullopt when nothing moved (a
// heading on either side, or the edge of the list).
std::optional<int> moveInvoiceItem(std::vector<InvoiceItemRow>& rows, int row, int delta);

// The fixed-fee, pro bono and estimate questions of Save, in that order,
// with `total` and `gst` the invoice's amounts; false at the first "No".
bool confirmInvoiceLimits(const Matter& matter, const Decimal& total, const Decimal& gst, const Decimal& taxRate);

// The journal lines of an invoice: receivables debited with total + GST,
// consultancy credited with the total and GST payable with the GST when
// there is any.
void invoicePostingLines(ThreadContext& ctx, const Invoice& inv, PostingQueue& debits, PostingQueue& credits);
QString invoiceJournalDescription(const Invoice& inv, const Matter& matter);

// How a save ended, for the form.
struct InvoiceSaveResult {
    enum class Outcome {
        Saved,     // committed; invoice.InvoiceCode is the number it got
        FixNumber, // the number is refused: focus to it, form stays open
        Reload,    // an item, or the matter's GST (draft.matter holds it now), changed meanwhile: reload the items
        StayOpen,  // any other refusal the user may retry
        Close,     // the form closes (its Part's failures that end it)
    };
    Outcome outcome = Outcome::StayOpen;
    int32_t invoiceCode = 0;
};

// Writes the draft in one transaction, refused when the matter has gone or its
// GST settings changed since the draft was read (then told with the new
// settings, which the draft takes for the reload): the number (taken afresh when the
// user kept the one shown, refused when a typed one is in use), the invoice,
// each listed item with its charged amounts and place (refused when it
// changed or was invoiced since it was listed), the journal entry. Every
// message is shown here. Nothing is written unless it all succeeds.
InvoiceSaveResult saveInvoice(ThreadContext& ctx, InvoiceDraft& draft);

// The instant invoice: one new time item and the invoice for exactly it.
struct InstantInvoiceDraft {
    Matter matter;
    Contact contact;
    Invoice invoice;
    int32_t expectedNumber = 0;
    WorkItems item;
};

// Keeps the invoice's amounts in step with the item.
void instantInvoiceTotals(InstantInvoiceDraft& d);

enum class InstantInvoiceField { None, Number, Text, Price, Type };
struct InstantInvoiceSaveResult {
    InvoiceSaveResult::Outcome outcome = InvoiceSaveResult::Outcome::StayOpen;
    InstantInvoiceField focus = InstantInvoiceField::None;
    int32_t invoiceCode = 0;
};
// The checks of Save (number in use, empty text, number below 1, no total),
// then the invoice, the item and the journal entry in one transaction.
InstantInvoiceSaveResult saveInstantInvoice(ThreadContext& ctx, InstantInvoiceDraft& d);

} // namespace zarn
