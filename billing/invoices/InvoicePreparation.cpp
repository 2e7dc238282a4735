/*
 * Turns a matter's tagged work items into an invoice draft and later writes it, and does the same
 * for a one-item instant invoice. openInvoiceDraft reads the matter, its contact and the System
 * record, primes an invoice and loads the rows through loadInvoiceItems. The form then reorders
 * the rows with sortInvoiceItems and moveInvoiceItem, asks confirmInvoiceLimits and calls
 * saveInvoice. saveInvoice re-checks the matter's GST settings, the number and each row's version
 * inside one WriteTransaction, inserts the invoice, marks the items, posts the journal entry and
 * commits. A Reload outcome sends the form to reloadInvoiceItems, which keeps the user's
 * arrangement; messages are shown from here, so callers act only on the outcome.
 */
#include "billing/invoices/InvoicePreparation.h"

#include <algorithm>

#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/FileErrors.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Titles and texts shared by the two save paths, so both refuse a number in the same words.
const QString kPrepareInvoice = QStringLiteral("Prepare Invoice");
const QString kInvoiceNumber = QStringLiteral("Invoice Number");
const QString kNumberInUse =
    QStringLiteral("This invoice number is already in use. Please enter a different number for the Invoice");
const QString kNumberBelowOne = QStringLiteral("The invoice number must be more than 0");
const QString kJournalFailed = QStringLiteral(
    "The system has failed to update the General Journal properly. The entire transaction has been cancelled");

// Shows only a status that carries a message; a failed status with an empty message passes without
// any message.
void showStatus(const Status& s)
{
    if (!s.message.isEmpty())
        showMessage(s.title, s.message, Icon::Exclamation);
}

// Formats an amount through the money picture for message texts; trimmed drops the picture's
// padding so the amount sits inline in a sentence.
QString money(const Decimal& value)
{
    return Picture(u"@n$17.2").format(value).trimmed();
}

// Gives the rows Order 1..n in their present sequence. Each sort and move ends here so Order
// matches what the list shows, and saveInvoice writes Order as the item's INVOICEORDER.
void renumber(std::vector<InvoiceItemRow>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].Order = int32_t(i) + 1;
}

template <class Less>
void sortRows(std::vector<InvoiceItemRow>& rows, Less less)
{
    // ItemType is always the first key, so headings (0.5, 1.5) stay above their groups and `less`
    // only orders rows within a group; being stable, rows that tie on both keys keep their
    // previous order.
    std::stable_sort(rows.begin(), rows.end(), [&less](const InvoiceItemRow& a, const InvoiceItemRow& b) {
        if (a.ItemType != b.ItemType)
            return a.ItemType < b.ItemType;
        return less(a, b);
    });
}

// A number the user typed (not the one shown) must be free; read inside
// the saving transaction. Answers the outcome that stops the save, if any.
std::optional<InvoiceSaveResult::Outcome> refuseTypedNumber(ThreadContext& ctx, int32_t number, int32_t expected)
{
    // Keeping the expected number skips the lookup; insertInvoice takes that number afresh
    // instead.
    if (number == expected)
        return std::nullopt;
    std::optional<Invoice> same;
    // A failed read refuses the save but leaves focus alone (StayOpen); only a record actually
    // found under the number sends focus back to it.
    if (Status s = ctx.file<Invoice>().fetch(same, Invoice::InvoiceKey, {number}); !s) {
        showStatus(s);
        return InvoiceSaveResult::Outcome::StayOpen;
    }
    if (same) {
        showMessage(kInvoiceNumber, kNumberInUse, Icon::Exclamation);
        return InvoiceSaveResult::Outcome::FixNumber;
    }
    return std::nullopt;
}

// Inserts the invoice under the number shown: taken afresh when the user
// kept the expected one (another user may have taken it meanwhile).
Status insertInvoice(ThreadContext& ctx, Invoice& inv, int32_t expectedNumber)
{
    // Zero is handed to the insert when the user kept the shown number, so callers must use
    // inv.InvoiceCode as it stands after the insert, as both saves do for the item and the journal
    // entry.
    if (inv.InvoiceCode == expectedNumber)
        inv.InvoiceCode = 0;
    // A new invoice is unpaid, so everything it charges is outstanding: a total of 1000.00 with
    // GST 100.00 leaves 1100.00 outstanding.
    inv.AmountPaid = Decimal{0, 2};
    inv.AmountOutstanding = inv.InvoiceTotal + inv.GST;
    return ctx.file<Invoice>().insert(inv);
}

// Answers true only when MakeJournalEntry returns nonzero; on false both callers return before the
// commit.
bool postInvoice(ThreadContext& ctx, const Invoice& inv, const Matter& matter)
{
    PostingQueue debits, credits;
    invoicePostingLines(ctx, inv, debits, credits);
    if (MakeJournalEntry(ctx, invoiceJournalDescription(inv, matter), JournalLink::Invoice, inv.InvoiceCode,
                         inv.InvoiceDate, debits, credits)
        != 0)
        return true;
    showMessage(QStringLiteral("Cancelled Invoice"), kJournalFailed, Icon::Exclamation);
    return false;
}

// Names the tables this save touched to the transaction before commit; the instant save notices
// only WIP and Invoice.
void noticeInvoiceWrites(WriteTransaction& tx)
{
    tx.notice(QStringLiteral("WIP"));
    tx.notice(QStringLiteral("Invoice"));
    tx.notice(QStringLiteral("Expenses"));
}

} // namespace

// Reads the first System record by BarristerKey; a failed read is shown and the optional is
// returned as the read left it, so callers handle none.
std::optional<System> practiceSystemRecord(ThreadContext& ctx)
{
    std::optional<System> sys;
    if (Status s = ctx.file<System>().readFirst(sys, System::BarristerKey); !s)
        showFileError(s);
    return sys;
}

// Example: on a GST-free matter that on-charges disbursement GST, a disbursement (type 2) with GST
// 5.00 keeps 5.00 while a time item with GST 10.00 gets 0.00; on a matter that is not GST-free
// every item keeps its own GST.
Decimal invoiceItemGST(const WorkItems& item, const Matter& matter)
{
    if (matter.GSTType != GST::Free)
        return item.GST;
    if (item.ItemType == 2 && matter.ONCHARGEDISBURSEMENTGST != 0)
        return item.GST;
    return Decimal{0, 2};
}

// The number is only the next free one at this moment; openInvoiceDraft keeps it as expectedNumber
// so saveInvoice can tell a kept number from a typed one.
Invoice primeInvoice(ThreadContext& ctx, const Matter& matter, int32_t dueDateOffset)
{
    auto& invoices = ctx.file<Invoice>();
    Invoice inv = invoices.prime();
    inv.InvoiceCode = int32_t(invoices.nextNumber(Invoice::InvoiceKey));
    inv.JobCode = matter.JobCode;
    inv.InvoiceDate = DateTime::today();
    // The offset is added to today's date; openInvoiceDraft passes 0 when there is no System
    // record, making the due date today.
    inv.DueDate = inv.InvoiceDate + dueDateOffset;
    inv.PRINTEDDATE = 0;
    inv.ParentInvoiceCode = 0;
    return inv;
}

Status loadInvoiceItems(ThreadContext& ctx, const std::vector<int32_t>& tagged, InvoiceDraft& draft,
                        std::vector<int32_t>& gone)
{
    // Clears every output first, so a draft loaded again never carries rows or totals from an
    // earlier load.
    gone.clear();
    draft.rows.clear();
    draft.invoice.InvoiceTotal = Decimal{0, 2};
    draft.invoice.GST = Decimal{0, 2};
    auto& items = ctx.file<WorkItems>();
    for (const int32_t id : tagged) {
        // Ids below 1 are skipped without being reported as gone.
        if (id < 1)
            continue;
        std::optional<WorkItems> w;
        if (Status s = items.fetch(w, WorkItems::CodeKey, {id}); !s) {
            draft.rows.clear();
            draft.invoice.InvoiceTotal = draft.invoice.GST = draft.invoice.AmountOutstanding = Decimal{0, 2};
            return s;
        }
        // One item gone leaves out that one, not those tagged after it.
        if (!w) {
            gone.push_back(id);
            continue;
        }
        // Items already on an invoice or now on another matter are dropped without being put in
        // `gone`; reloadInvoiceItems finds them by comparing with the rows shown.
        if (w->InvoiceCode > 0 || w->JobCode != draft.matter.JobCode)
            continue;
        InvoiceItemRow r;
        r.ItemType = w->ItemType;
        r.Date = w->ItemDate;
        // Only time items (type 1) keep a time; others get 0, so the date-then-time sort orders
        // them by date alone.
        r.Time = w->ItemType == 1 ? w->ItemTime : 0;
        r.Text = w->AdditionalText.left(255);
        r.TextSort = r.Text.toUpper();
        r.Charge = w->Price;
        r.GST = invoiceItemGST(*w, draft.matter);
        r.RecordId = w->WORKITEMCODE;
        // saveInvoice compares this version with the stored item's to tell whether the item
        // changed after it was listed.
        r.version = w->zRow.version;
        draft.invoice.InvoiceTotal += r.Charge;
        draft.invoice.GST += r.GST;
        draft.rows.push_back(r);
    }
    // Both headings keep RecordId 0, which is what isHeading tests; types 0.5 and 1.5 sort them
    // just above the type 1 and type 2 rows.
    InvoiceItemRow heading;
    heading.Text = kWorkInProgressHeading;
    heading.ItemType = 0.5;
    draft.rows.push_back(heading);
    heading.Text = kMatterExpensesHeading;
    heading.ItemType = 1.5;
    draft.rows.push_back(heading);
    sortRows(draft.rows, [](const InvoiceItemRow& a, const InvoiceItemRow& b) {
        return a.Date != b.Date ? a.Date < b.Date : a.Time < b.Time;
    });
    renumber(draft.rows);
    // Outstanding follows the summed totals: rows of 300.00 and 200.00 with GST 30.00 and 20.00
    // give a total of 500.00, GST of 50.00 and 550.00 outstanding.
    draft.invoice.AmountOutstanding = draft.invoice.InvoiceTotal + draft.invoice.GST;
    return Status::ok();
}

// Wraps loadInvoiceItems for the opening form and turns both kinds of trouble into one false; the
// draft still holds whatever rows loaded, which openInvoiceDraft relies on.
bool LoadInvoiceItems(ThreadContext& ctx, const std::vector<int32_t>& tagged, InvoiceDraft& draft)
{
    std::vector<int32_t> gone;
    if (Status s = loadInvoiceItems(ctx, tagged, draft, gone); !s) {
        showStatus(s);
        return false;
    }
    // Even one gone item gives false, although the other items' rows are in the draft.
    if (gone.empty())
        return true;
    showMessage(kPrepareInvoice,
                QStringLiteral("A problem occurred while preparing the invoice, you should restart the "
                               "invoice process. If this persists, please contact Zarn support"),
                Icon::Exclamation);
    return false;
}

bool reloadInvoiceItems(ThreadContext& ctx, const std::vector<int32_t>& tagged, InvoiceDraft& draft,
                        std::vector<InvoiceItemRow>* asLoaded)
{
    // The load works on a copy, so a failed read leaves `draft` as it was; the old rows are still
    // needed afterwards to compare with and to order by.
    InvoiceDraft reloaded = draft;
    std::vector<int32_t> deleted;
    if (Status s = loadInvoiceItems(ctx, tagged, reloaded, deleted); !s) {
        showStatus(s);
        return false;
    }
    if (asLoaded)
        *asLoaded = reloaded.rows;
    keepArrangedOrder(reloaded.rows, draft.rows);
    // Every item shown that the reload no longer lists is named, whatever
    // took it: deleted, invoiced or moved to another matter; so is every
    // item changed since with another charge or GST, old and new, since the
    // total moves with it. A GST the matter's settings alone moved is told
    // where the save refused them.
    const auto line = [](const InvoiceItemRow& r) -> QString {
        // One entry per item: its date, then up to 60 characters of its text; each entry starts
        // with the '|' separator the message texts use.
        return QLatin1Char('|') + Picture(u"@d17").format(int64_t(r.Date)).trimmed() + QStringLiteral("  ")
               + r.Text.simplified().left(60) + QStringLiteral("  ");
    };
    QString gone, repriced;
    // Matches each row as shown before the reload against the reloaded rows by RecordId; headings
    // have no item and are passed over.
    for (const InvoiceItemRow& shown : draft.rows) {
        if (shown.isHeading())
            continue;
        const auto now = std::find_if(reloaded.rows.begin(), reloaded.rows.end(),
                                      [&shown](const InvoiceItemRow& r) { return r.RecordId == shown.RecordId; });
        if (now == reloaded.rows.end()) {
            gone += line(shown) + money(shown.Charge);
            continue;
        }
        // A row counts as repriced only when its version moved and its charge or GST differs; an
        // edit that leaves both amounts equal is not reported.
        if (now->version == shown.version || (now->Charge == shown.Charge && now->GST == shown.GST))
            continue;
        repriced += line(shown) + money(shown.Charge) + QStringLiteral(" now ") + money(now->Charge);
        if (now->GST != shown.GST)
            repriced += QStringLiteral(", GST ") + money(shown.GST) + QStringLiteral(" now ") + money(now->GST);
    }
    // The draft takes the reloaded rows, totals and order whether or not anything is reported.
    draft = std::move(reloaded);
    if (gone.isEmpty() && repriced.isEmpty())
        return true;
    QString text;
    if (!gone.isEmpty())
        text = QStringLiteral("Another station has deleted, invoiced or moved to another matter these items since "
                              "they were listed, so they are no longer on this invoice:")
               + gone;
    if (!repriced.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("||"))
                + QStringLiteral("Another station has changed the price of these items since they were listed:")
                + repriced;
    showMessage(kPrepareInvoice,
                text + QStringLiteral("||The invoice now totals ")
                    + money(draft.invoice.InvoiceTotal + draft.invoice.GST)
                    + QStringLiteral(" including GST. Nothing was saved. Check the invoice and save it again."),
                Icon::Exclamation);
    // True here too: the draft is loaded and usable, and the message only tells the user what
    // changed before they save again.
    return true;
}

void keepArrangedOrder(std::vector<InvoiceItemRow>& rows, const std::vector<InvoiceItemRow>& arranged)
{
    // A row is known by its item, a heading by its type.
    const auto placeIn = [&arranged](const InvoiceItemRow& r) {
        // A row absent from `arranged` gets arranged.size(), which sorts it after every row that
        // was found.
        for (std::size_t i = 0; i < arranged.size(); ++i)
            if (arranged[i].RecordId == r.RecordId && arranged[i].ItemType == r.ItemType)
                return i;
        return arranged.size();
    };
    std::vector<std::pair<std::size_t, std::size_t>> places; // (arranged place, loaded place)
    places.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        places.emplace_back(placeIn(rows[i]), i);
    // Pairs sort by arranged place, with ties (including all rows not found) broken by loaded
    // index. Example: arranged H, A, B, H2, C and reloaded H, B, A, D, H2, C give places 0, 2, 1,
    // 5, 3, 4, so the order becomes H, A, B, H2, C, D.
    std::sort(places.begin(), places.end());
    std::vector<InvoiceItemRow> ordered;
    ordered.reserve(rows.size());
    for (const auto& [place, loaded] : places)
        ordered.push_back(std::move(rows[loaded]));
    rows = std::move(ordered);
    renumber(rows);
}

bool openInvoiceDraft(ThreadContext& ctx, int32_t jobCode, const std::vector<int32_t>& tagged, InvoiceDraft& draft)
{
    auto& matters = ctx.file<Matter>();
    std::optional<Matter> m;
    // The read's status is checked only when no matter came back: a failed read shows its error,
    // and a clean read with no record shows the not-found text.
    const Status matterRead = matters.fetch(m, Matter::CodeKey, {jobCode});
    if (!m) {
        if (!matterRead)
            showStatus(matterRead);
        else
            showMessage({}, QStringLiteral("Unable to locate matter"));
        return false;
    }
    draft.matter = *m;
    auto& contacts = ctx.file<Contact>();
    std::optional<Contact> c;
    const Status contactRead = contacts.fetch(c, Contact::CodeKey, {m->FirmCode});
    if (!c) {
        if (!contactRead)
            showStatus(contactRead);
        else
            showMessage({}, QStringLiteral("Unable to locate Instructing Solicitor/Direct Brief"));
        return false;
    }
    draft.contact = *c;
    const std::optional<System> sys = practiceSystemRecord(ctx);
    draft.invoice = primeInvoice(ctx, draft.matter, sys ? sys->DUEDATEOFFSET : 0);
    // Stored before the load so saveInvoice can later tell whether the user kept this number.
    draft.expectedNumber = draft.invoice.InvoiceCode;
    // A troubled load still opens the form when rows beyond the two headings came in; a read
    // failure leaves no rows and a load with only the headings has two, so both stop here.
    if (!LoadInvoiceItems(ctx, tagged, draft) && draft.rows.size() <= 2)
        return false;
    const Decimal total = draft.invoice.InvoiceTotal;
    const bool anyTag = !tagged.empty();
    // The test uses the tags given, not the rows loaded: a zero total with at least one tag
    // reaches the question below instead of this refusal.
    if (total.sign() < 0 || (total.isZero() && !anyTag)) {
        showMessage(kPrepareInvoice,
                    QStringLiteral("The invoice total must be larger than or equal to zero and have at least one item. "
                                   "Please select at least one item."),
                    Icon::Exclamation);
        return false;
    }
    // A zero total needs an explicit Yes; No is the default button.
    if (total.isZero()
        && ask(kPrepareInvoice, QStringLiteral("Are you sure you want the invoice total to be zero?"),
               Icon::Exclamation, Button::Yes | Button::No, Button::No)
               != Button::Yes)
        return false;
    return true;
}

bool confirmGSTFreeInvoice(const Matter& matter)
{
    // Only a GST-free matter is asked about; every other matter passes without a question.
    if (matter.GSTType != GST::Free)
        return true;
    QString text = QStringLiteral("This will create a GST-Free invoice as per the selection on the matter");
    if (matter.ONCHARGEDISBURSEMENTGST == 1)
        text += QStringLiteral(" but will on-charge the GST associated with disbursements");
    text += QStringLiteral(".||Make sure that this satisfies your legal requirements with respect to this matter.||Are "
                           "you sure this is case?");
    return ask(QStringLiteral("GST-Free Invoice"), text, Icon::Question, Button::Yes | Button::No, Button::No)
           == Button::Yes;
}

void sortInvoiceItems(std::vector<InvoiceItemRow>& rows, InvoiceSort by)
{
    // Every choice keeps ItemType first through sortRows and ends renumbered, so no row crosses a
    // heading.
    switch (by) {
    case InvoiceSort::Date:
        sortRows(rows, [](const InvoiceItemRow& a, const InvoiceItemRow& b) { return a.Date < b.Date; });
        break;
    case InvoiceSort::Text:
        sortRows(rows, [](const InvoiceItemRow& a, const InvoiceItemRow& b) { return a.TextSort < b.TextSort; });
        break;
    case InvoiceSort::Amount:
        sortRows(rows, [](const InvoiceItemRow& a, const InvoiceItemRow& b) { return a.Charge < b.Charge; });
        break;
    case InvoiceSort::GST:
        sortRows(rows, [](const InvoiceItemRow& a, const InvoiceItemRow& b) { return a.GST < b.GST; });
        break;
    }
    renumber(rows);
}

std::optional<int> moveInvoiceItem(std::vector<InvoiceItemRow>& rows, int row, int delta)
{
    const int other = row + delta;
    // Nothing changes when either index is out of range or either row is a heading.
    if (row < 0 || other < 0 || row >= int(rows.size()) || other >= int(rows.size()))
        return std::nullopt;
    if (rows[row].isHeading() || rows[other].isHeading())
        return std::nullopt;
    // Renumbers so each Order equals its index plus one, then swaps two Orders and re-sorts.
    // Example: row 3 (Order 4) with delta -1 trades Orders with row 2 (Order 3), the sort puts it
    // at index 2, and 2 is returned.
    renumber(rows);
    std::swap(rows[row].Order, rows[other].Order);
    sortRows(rows, [](const InvoiceItemRow& a, const InvoiceItemRow& b) { return a.Order < b.Order; });
    return other;
}

bool confirmInvoiceLimits(const Matter& matter, const Decimal& total, const Decimal& gst, const Decimal& taxRate)
{
    const Decimal invoice = total + gst;
    // The checks work on amounts including GST, and cumulative adds what the matter has already
    // invoiced.
    const Decimal cumulative = invoice + matter.InvoicedValue;
    const QString areYouSure = QStringLiteral(".\r\n\r\nAre you sure you want to prepare this invoice?");
    const auto yes = [](const QString& title, const QString& text) {
        return ask(title, text, Icon::Question, Button::Yes | Button::No, Button::No) == Button::Yes;
    };
    // Fixed billing (F) asks only when the cumulative value exceeds the fixed amount; an equal
    // value passes.
    if (matter.BillingMethod == QLatin1String("F") && cumulative > matter.FIXEDRATE
        && !yes(QStringLiteral("More than Fixed Amount"),
                QStringLiteral(
                    "You are about to prepare an invoice where the cumulative value of all invoices for this "
                    "matter (")
                    + money(cumulative) + QStringLiteral(") exceeds the Fixed Amount specified (")
                    + money(matter.FIXEDRATE) + QLatin1Char(')') + areYouSure))
        return false;
    // Pro bono (P) asks for any positive invoice; a zero one passes.
    if (matter.BillingMethod == QLatin1String("P") && invoice.sign() > 0
        && !yes(QStringLiteral("Pro Bono Matter"),
                QStringLiteral("You are about to prepare an invoice for a Pro Bono matter") + areYouSure))
        return false;
    // The larger estimate is the limit, grossed up by the tax rate and rounded to two places on a
    // GST-exclusive or GST-inclusive matter. Example: estimates 1000.00 and 1500.00 at rate 10
    // give 1650.00, so a cumulative 1700.00 asks and 1650.00 does not.
    Decimal estimate = std::max(matter.EstimateFromTotal, matter.EstimateToTotal);
    if (matter.GSTType == GST::Exclusive || matter.GSTType == GST::Inclusive)
        estimate = (estimate * (Decimal(100) + taxRate) / Decimal(100)).rounded(2);
    // Only a matter with a positive lower estimate is checked.
    if (matter.EstimateFromTotal.sign() > 0 && cumulative > estimate
        && !yes(QStringLiteral("More than Estimate"),
                QStringLiteral(
                    "You are about to prepare an invoice where the cumulative value of all invoices for this "
                    "matter (")
                    + money(cumulative) + QStringLiteral(") exceeds the Estimate specified (") + money(estimate)
                    + QLatin1Char(')') + areYouSure))
        return false;
    return true;
}

void invoicePostingLines(ThreadContext& ctx, const Invoice& inv, PostingQueue& debits, PostingQueue& credits)
{
    // Both queues are cleared first. The sides balance: a total of 1000.00 with GST 100.00 debits
    // receivables 1100.00 and credits consultancy 1000.00 and GST payable 100.00; a zero GST adds
    // no GST line.
    debits.clear();
    credits.clear();
    const std::optional<System> sys = practiceSystemRecord(ctx);
    // Without a System record the accounts come from a default-constructed System.
    const System s = sys.value_or(System{});
    debits.push_back({s.RECEIVABLESACCOUNT, inv.InvoiceTotal + inv.GST});
    credits.push_back({s.CONSULTANCYACCOUNT, inv.InvoiceTotal});
    if (!inv.GST.isZero())
        credits.push_back({s.GSTPAYABLEACCOUNT, inv.GST});
}

QString invoiceJournalDescription(const Invoice& inv, const Matter& matter)
{
    // The text carries the invoice number, so it must be built after insertInvoice has fixed the
    // number, as postInvoice does.
    return QStringLiteral("Consultancy; Inv# ") + QString::number(inv.InvoiceCode) + QStringLiteral("; ")
           + matter.Matter.trimmed();
}

namespace {

// Whether the items' GST of an invoice of `read` may differ for `now`.
bool gstSettingsDiffer(const Matter& read, const Matter& now)
{
    // The on-charge flag counts only while the matter is GST-free: Exclusive to Inclusive differs,
    // while two Exclusive readings with different flags do not.
    return read.GSTType != now.GSTType
           || (now.GSTType == GST::Free && read.ONCHARGEDISBURSEMENTGST != now.ONCHARGEDISBURSEMENTGST);
}

QString gstSettingsChanged(const Matter& now)
{
    QString setting = now.GSTType == GST::Free        ? QStringLiteral("GST Free")
                      : now.GSTType == GST::Inclusive ? QStringLiteral("GST Inclusive")
                                                      : QStringLiteral("GST Exclusive");
    if (now.GSTType == GST::Free)
        setting += now.ONCHARGEDISBURSEMENTGST != 0 ? QStringLiteral(", with On Charge Disbursement GST")
                                                    : QStringLiteral(", without On Charge Disbursement GST");
    return QStringLiteral("Another station has changed the GST of the matter ") + now.ShortName.trimmed()
           + QStringLiteral(" since this invoice was prepared: it is now ") + setting
           + QStringLiteral(".|Nothing was saved. The GST is worked out again from these settings: check the "
                            "invoice and save it again.");
}

// Inside the saving transaction: whether the matter is still there with the
// GST settings `matter` was read with. When not, says so; a matter whose GST
// changed is taken into `matter`, so the amounts are worked out again from it.
bool sameGSTSettings(ThreadContext& ctx, Matter& matter)
{
    // Overwriting `matter` lets the next calculation use the new settings: saveInvoice answers
    // Reload so the rows' GST is worked out again, and saveInstantInvoice recomputes its totals at
    // the start of the next save.
    std::optional<Matter> now;
    if (Status s = matterStillThere(ctx, matter.JobCode, matter.ShortName, now); !s) {
        showStatus(s);
        return false;
    }
    if (now && gstSettingsDiffer(matter, *now)) {
        showMessage(kPrepareInvoice, gstSettingsChanged(*now), Icon::Exclamation);
        matter = *now;
        return false;
    }
    return true;
}

} // namespace

InvoiceSaveResult saveInvoice(ThreadContext& ctx, InvoiceDraft& draft)
{
    using Outcome = InvoiceSaveResult::Outcome;
    // Every check below runs inside the transaction, so the number, matter and items are read as
    // they stand when written; each early return leaves without a commit.
    WriteTransaction tx(ctx);
    if (!tx) {
        showStatus(tx.status());
        return {Outcome::StayOpen};
    }
    // The items' GST follows the matter's GST settings as they were read;
    // another station may have changed them since.
    if (!sameGSTSettings(ctx, draft.matter))
        return {Outcome::Reload};
    // Works on a copy; the draft's invoice takes it only after commit, so a refused save leaves
    // the number in the form as typed.
    Invoice inv = draft.invoice;
    // What the form refuses, whoever calls: an invoice of nothing.
    const bool anyItem =
        std::any_of(draft.rows.begin(), draft.rows.end(), [](const InvoiceItemRow& r) { return !r.isHeading(); });
    // Mirrors the opening check but counts the rows present instead of the tags; a refusal here
    // closes the form.
    if (inv.InvoiceTotal.sign() < 0 || (inv.InvoiceTotal.isZero() && !anyItem)) {
        showMessage(kPrepareInvoice,
                    QStringLiteral("The invoice total must be larger than or equal to zero and have at least one item. "
                                   "Please select at least one item."),
                    Icon::Exclamation);
        return {Outcome::Close};
    }
    // The in-use test runs before the below-one test, so a typed number that is in use is reported
    // as in use first.
    if (const auto refused = refuseTypedNumber(ctx, inv.InvoiceCode, draft.expectedNumber))
        return {*refused};
    if (inv.InvoiceCode <= 0) {
        showMessage(kInvoiceNumber, kNumberBelowOne, Icon::Exclamation);
        return {Outcome::FixNumber};
    }
    if (const Status s = insertInvoice(ctx, inv, draft.expectedNumber); !s) {
        showStatus(s);
        return {Outcome::StayOpen};
    }

    auto& items = ctx.file<WorkItems>();
    // Each non-heading row is read again and must still be uninvoiced with the version it was
    // listed with.
    for (const InvoiceItemRow& r : draft.rows) {
        if (r.isHeading())
            continue;
        std::optional<WorkItems> w;
        if (Status s = items.fetch(w, WorkItems::CodeKey, {r.RecordId}); !s) {
            showStatus(s);
            return {Outcome::StayOpen};
        }
        // Listed when the form opened: another window may have invoiced,
        // changed or deleted it since.
        if (!w || w->InvoiceCode != 0 || w->zRow.version != r.version) {
            showStatus(FileErrors::recordChanged(WorkItems::table().stored()));
            return {Outcome::Reload};
        }
        // The row's amounts are what gets charged, so the GST from invoiceItemGST is stored, not
        // the item's own, and the charge including GST is their sum.
        w->GSTCHARGED = r.GST;
        w->PRICECHARGED = r.Charge;
        w->PRICEINCGSTCHARGED = r.Charge + r.GST;
        w->InvoiceCode = inv.InvoiceCode;
        w->INVOICEORDER = r.Order;
        if (const Status s = items.update(*w); !s) {
            // A concurrent change found on update is handled like one found on read (Reload); any
            // other update failure closes the form.
            if (s.code == Status::Code::Changed) {
                showStatus(s);
                return {Outcome::Reload};
            }
            showMessage({}, QStringLiteral("An error occured while trying to update the work items"));
            return {Outcome::Close};
        }
    }
    // Posting comes after every item is marked, so a failed item stops the save before any journal
    // entry.
    if (!postInvoice(ctx, inv, draft.matter))
        return {Outcome::Close};
    noticeInvoiceWrites(tx);
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return {Outcome::StayOpen};
    }
    // The draft takes the number the invoice actually got, which the form then shows.
    draft.invoice = inv;
    return {Outcome::Saved, inv.InvoiceCode};
}

void instantInvoiceTotals(InstantInvoiceDraft& d)
{
    // Runs at the start of every instant save, so the invoice reflects the item and matter as last
    // read; unlike invoiceItemGST, a GST-free matter gets no GST whatever its on-charge flag.
    d.invoice.InvoiceTotal = d.item.Price;
    d.invoice.GST = d.matter.GSTType == GST::Free ? Decimal{0, 2} : d.item.GST;
    d.invoice.AmountPaid = Decimal{0, 2};
    d.invoice.AmountOutstanding = d.invoice.InvoiceTotal + d.invoice.GST;
}

InstantInvoiceSaveResult saveInstantInvoice(ThreadContext& ctx, InstantInvoiceDraft& d)
{
    using Outcome = InvoiceSaveResult::Outcome;
    // Totals are worked out before the transaction so every check below sees amounts that match
    // the item.
    instantInvoiceTotals(d);
    WriteTransaction tx(ctx);
    if (!tx) {
        showStatus(tx.status());
        return {Outcome::StayOpen};
    }
    // A GST settings change keeps the form open rather than reloading: d.matter has taken the new
    // settings and the next save recomputes the totals from them.
    if (!sameGSTSettings(ctx, d.matter))
        return {Outcome::StayOpen};
    Invoice inv = d.invoice;
    if (const auto refused = refuseTypedNumber(ctx, inv.InvoiceCode, d.expectedNumber))
        return {*refused, *refused == Outcome::FixNumber ? InstantInvoiceField::Number : InstantInvoiceField::None};
    if (d.item.AdditionalText.trimmed().isEmpty()) {
        showMessage(QStringLiteral("Description"), QStringLiteral("You must enter some text for the description."),
                    Icon::Exclamation);
        return {Outcome::StayOpen, InstantInvoiceField::Text};
    }
    if (inv.InvoiceCode <= 0) {
        showMessage(kInvoiceNumber, kNumberBelowOne, Icon::Exclamation);
        return {Outcome::FixNumber, InstantInvoiceField::Number};
    }
    // An instant invoice is priced by day, hour, minute or as a fixed fee.
    if (const QString type = d.item.QuantityType.trimmed(); type != QLatin1String("H") && type != QLatin1String("D")
                                                            && type != QLatin1String("F")
                                                            && type != QLatin1String("M")) {
        // A quantity type other than H, D, F or M after trimming is refused with focus on the type
        // field.
        showMessage(QStringLiteral("Time Costing"),
                    QStringLiteral(
                        "You must specify what type of item it is.|D - Day, M - Minutes, H - Hour, F - Fixed"),
                    Icon::Exclamation);
        return {Outcome::StayOpen, InstantInvoiceField::Type};
    }
    // An instant invoice must total more than zero, unlike the tagged invoice, which allows zero
    // after a Yes.
    if (inv.InvoiceTotal.sign() <= 0) {
        showMessage(QStringLiteral("Invoice Amount"), QStringLiteral("The invoice total cannot be zero."),
                    Icon::Exclamation);
        return {Outcome::StayOpen, InstantInvoiceField::Price};
    }
    if (const Status s = insertInvoice(ctx, inv, d.expectedNumber); !s) {
        showMessage({}, QStringLiteral("Unable to save invoice record")
                            + (s.message.isEmpty() ? QString() : QLatin1Char('|') + s.message));
        return {Outcome::Close};
    }
    // The item goes in as a new record (code 0), dated on the invoice date, already carrying the
    // invoice number, with INVOICEORDER 0 as the only item.
    WorkItems w = d.item;
    w.WORKITEMCODE = 0;
    w.JobCode = d.matter.JobCode;
    w.ItemDate = inv.InvoiceDate;
    w.PRICECHARGED = w.Price;
    // GST charged is the invoice's GST, so a GST-free matter stores 0 here even when the item
    // holds GST.
    w.GSTCHARGED = inv.GST;
    w.PRICEINCGSTCHARGED = w.PRICECHARGED + w.GSTCHARGED;
    w.InvoiceCode = inv.InvoiceCode;
    w.INVOICEORDER = 0;
    if (const Status s = ctx.file<WorkItems>().insert(w); !s) {
        showMessage({}, QStringLiteral("Unable to save work item record")
                            + (s.message.isEmpty() ? QString() : QLatin1Char('|') + s.message));
        return {Outcome::Close};
    }
    if (!postInvoice(ctx, inv, d.matter))
        return {Outcome::Close};
    tx.notice(QStringLiteral("WIP"));
    tx.notice(QStringLiteral("Invoice"));
    if (const Status s = tx.commit(); !s) {
        showStatus(s);
        return {Outcome::StayOpen};
    }
    // The draft takes the saved invoice and the inserted item, so the form shows what was written.
    d.invoice = inv;
    d.item = w;
    return {Outcome::Saved, InstantInvoiceField::None, inv.InvoiceCode};
}

} // namespace zarn
