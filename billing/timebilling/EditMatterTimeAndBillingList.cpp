/*
 * Drives the work-in-progress list of one matter's billing window: rows are the matter's
 * WorkItems, formatted into display values, with a single record edited in place through the
 * window's time or disbursement panel. A new row is filled by PrimeRecord, which pushes it to the
 * panels through showRecord, and takeEditFields reads the panels back into the record.
 * ValidateEdit then checks the record. WriteRecord and DeleteRecord only note a pending write,
 * which AfterWrite carries out against the files. Mode and tagging changes switch the window's
 * controls, and quantity totals gathered per row are shown by the window.
 */
#include "billing/timebilling/EditMatterTimeAndBilling.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "billing/timebilling/WorkItemEntry.h"
#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/GetFormattedQuantity.h"
#include "costing/pricing/QuantitySettings.h"
#include "costing/timecosting/SaveTimeEntry.h"
#include "costing/timecosting/TimeEntryChecks.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "ledger/posting/AccountCodes.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

// The list of a matter's work in progress in its "Time and Billing" window:
// rows, in-place entry and tagging, the window's controls read and filled
// through m_window.

namespace zarn {

namespace {

// Title of AfterWrite's error message when the failing status carries none.
const QString kTimeCosting = QStringLiteral("Time Costing");

// The label starts empty, so the result is only what GetAccountDescription writes into it for this
// code.
QString accountLabelOf(ThreadContext& ctx, int32_t code)
{
    QString label;
    GetAccountDescription(ctx, code, &label);
    return label;
}

} // namespace

Filter EditMatterTimeAndBilling::List::GetFilter()
{
    // Always limited to this matter; unless Show All is ticked, only rows with InvoiceCode 0 are
    // listed, and tagging narrows to those even with Show All ticked.
    Filter f = Filter::eq(QStringLiteral("JobCode"), m_window.m_jobCode);
    if (!m_window.m_showAll->isChecked() || isTagging())
        f = f && Filter::eq(QStringLiteral("InvoiceCode"), 0).unkeyed();
    return f;
}

// One expander per load: each matter's macros are read once.
void EditMatterTimeAndBilling::List::prepareChunk(const std::vector<SourceRecord>&)
{
    // Outside a load each chunk replaces the expander; during a load the existing one is kept.
    if (!m_macros || !isLoading())
        m_macros.emplace(context());
}

Level EditMatterTimeAndBilling::List::FormatRecord()
{
    const WorkItems& w = record<WorkItems>();
    // FormatRecord can run without a prepared chunk, so the expander is made on demand.
    if (!m_macros)
        m_macros.emplace(context());
    ExpandedText = m_macros->expand(m_window.m_jobCode, w.AdditionalText);
    switch (w.ItemType) {
    case 1: ItemTypeText = QStringLiteral(" Work In Progress"); break;
    case 2: ItemTypeText = QStringLiteral("Matter Expense"); break;
    case 3: ItemTypeText = QStringLiteral("Interest"); break;
    default: ItemTypeText.clear(); break;
    }
    // Time entries show their formatted quantity and type, disbursements their GST amount, other
    // items nothing.
    if (w.ItemType == 1)
        Extra = GetFormattedQuantity(quantityText(w.Quantity), w.QuantityType);
    else if (w.ItemType == 2)
        Extra = Picture(u"@n$-17.2").format(w.GST).trimmed();
    else
        Extra.clear();
    // Shown amounts follow the matter's GST type; if the matter could not be read they are shown
    // as GST exclusive.
    const TimeEntryPrice shown = TimeEntryPrice{w.Price, w.GST, w.PriceIncGST}.shownFor(
        m_window.m_matter ? m_window.m_matter->GSTType : GST::Exclusive);
    ShownPriceIncGST = shown.priceIncGST;
    ShownGST = shown.gst;
    return Level::Done;
}

bool EditMatterTimeAndBilling::List::IsEditable()
{
    const WorkItems& w = record<WorkItems>();
    // Invoiced rows (InvoiceCode above 0) and disbursements (ItemType 2) can never be changed in
    // place.
    return TagEditListClass::IsEditable() && w.InvoiceCode <= 0 && w.ItemType != 2;
}

bool EditMatterTimeAndBilling::List::CanDuplicate()
{
    // A disbursement entry is never duplicated.
    return m_window.m_entryType != EntryType::Disbursement && TagEditListClass::CanDuplicate();
}

Level EditMatterTimeAndBilling::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = TagEditListClass::FetchRecord(recordId, subId);
    if (l != Level::Done)
        return l;
    const WorkItems& w = record<WorkItems>();
    // While an edit is under way the window keeps the entry type being edited; otherwise it
    // follows the fetched row, and the previous quantity type is set so a later type change
    // converts from it.
    if (!isEditing()) {
        m_window.m_entryType = w.ItemType == 1   ? EntryType::Time
                               : w.ItemType == 2 ? EntryType::Disbursement
                                                 : EntryType::Other;
        m_window.m_previousQuantityType = w.QuantityType;
        m_window.showRecord();
    }
    return l;
}

Level EditMatterTimeAndBilling::List::PrimeRecord(bool duplicate)
{
    // Any result other than Done from the base is reported as Failed.
    if (TagEditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    EditMatterTimeAndBilling& win = m_window;
    WorkItems& w = record<WorkItems>();
    if (!duplicate) {
        // Only the code the base assigned survives; every other field starts from a blank record.
        const int32_t code = w.WORKITEMCODE;
        w = WorkItems{};
        w.WORKITEMCODE = code;
        w.AdditionalText.clear();
        ThreadContext& ctx = context();
        if (win.m_entryType != EntryType::Disbursement) {
            w.ItemType = 1;
            w.Quantity = Decimal{1, 0};
            // A quantity of 1 in type "X" is converted to the default quantity type, and the
            // window remembers the resulting type.
            win.m_previousQuantityType = QStringLiteral("X");
            w.QuantityType = QStringLiteral("X");
            ConvertQuantity(defaultQuantityType(win.utility()), w.Quantity, w.QuantityType);
            win.m_previousQuantityType = w.QuantityType;
            // The one entering the time earns it.
            w.FEEEARNER = GlobalSecurity().GetUserId();
            // Account labels only belong to disbursements, so a time entry clears them.
            win.m_sourceAccount.clear();
            win.m_expenseAccount.clear();
        } else {
            w.ItemType = 2;
            w.QuantityType = QStringLiteral("F");
            std::optional<System> sys;
            // If the System record cannot be read the error is shown and priming goes on with
            // account code 0 for both labels.
            if (Status s = ctx.file<System>().fetch(sys, System::BarristerKey, {}); !s)
                showFileError(s);
            win.m_expenseAccount = accountLabelOf(ctx, sys ? sys->DISBURSEMENTACCOUNT : 0);
            win.m_sourceAccount = accountLabelOf(ctx, sys ? sys->CUSTRECEIPTSACCOUNT : 0);
        }
        w.ItemDate = DateTime::today();
    }
    // Both new and duplicated entries start unbilled and belong to this matter.
    w.InvoiceCode = 0;
    w.JobCode = win.m_jobCode;
    win.showRecord();
    // The new entry is as its fields show it (the price worked out for
    // them): untouched, Cancel finds nothing changed.
    takeEditFields();
    return Level::Done;
}

void EditMatterTimeAndBilling::List::takeEditFields()
{
    EditMatterTimeAndBilling& win = m_window;
    WorkItems& w = record<WorkItems>();
    // A disbursement keeps its price in Quantity as well.
    if (win.m_entryType == EntryType::Disbursement) {
        w.ItemDate = win.m_disbPanel->date->date();
        w.Price = win.m_disbPanel->price->value();
        w.GST = win.m_disbPanel->gst->value();
        w.PriceIncGST = win.m_disbPanel->priceInc->value();
        w.Quantity = w.Price;
        w.AdditionalText = win.m_disbPanel->text->toPlainText();
        w.Comment = win.m_disbPanel->comment->toPlainText();
        return;
    }
    w.ItemDate = win.m_timePanel->date->date();
    w.ItemTime = win.m_timePanel->time->currentData().toInt();
    w.QuantityType = win.m_timePanel->quantityType->currentData().toString();
    w.Quantity = win.quantityOf(w.QuantityType);
    w.Price = win.m_timePanel->price->value();
    w.PriceIncGST = win.m_timePanel->priceInc->value();
    // GST is derived rather than read: price 100.00 and price inc GST 110.00 give GST 10.00.
    w.GST = w.PriceIncGST - w.Price;
    w.AdditionalText = win.m_timePanel->text->toPlainText();
    w.Comment = win.m_timePanel->comment->toPlainText();
}

// The notice about the hh:mm quantity type comes before every save until
// the user dismisses it.
Level EditMatterTimeAndBilling::List::SaveEdit()
{
    // The notice is only raised while an entry is being edited.
    if (isEditing())
        showNewTimeFormatNotice(m_window.utility());
    return TagEditListClass::SaveEdit();
}

Level EditMatterTimeAndBilling::List::ValidateEdit()
{
    // A new entry on a matter another station deleted is refused first,
    // naming it, before any question about what was typed.
    if (VIEWMODE == Mode::Insert)
        if (const Status s = m_window.matterNow(); !s) {
            // The edit stays open when the matter is gone.
            showFileError(s);
            return Level::Failed;
        }
    // The panels are refreshed from the record as validation leaves it; a failed disbursement
    // brings its panel back into view.
    const Level l = m_window.m_entryType == EntryType::Disbursement ? validateDisbursement() : validateTimeEntry();
    m_window.showRecord();
    if (l != Level::Done && m_window.m_entryType == EntryType::Disbursement)
        m_window.m_disbPanel->show();
    return l;
}

Level EditMatterTimeAndBilling::List::validateTimeEntry()
{
    EditMatterTimeAndBilling& win = m_window;
    WorkItems& w = record<WorkItems>();
    // The check returns an ok flag and the field to put the focus on; the GST type and tax rate
    // come from the matter and its pricing.
    const TimeEntryCheck c = checkTimeEntry(w, TimeEntryForm::InPlace, win.m_matter->GSTType, win.pricing().taxRate);
    switch (c.focus) {
    case TimeEntryField::Date: win.m_timePanel->date->edit()->setFocus(); break;
    case TimeEntryField::Text: win.m_timePanel->text->setFocus(); break;
    case TimeEntryField::Quantity: win.m_timePanel->quantity->setFocus(); break;
    case TimeEntryField::QuantityType: win.m_timePanel->quantityType->setFocus(); break;
    case TimeEntryField::Price: win.m_timePanel->price->setFocus(); break;
    case TimeEntryField::PriceIncGST: win.m_timePanel->priceInc->setFocus(); break;
    case TimeEntryField::None: break;
    }
    return c.ok ? Level::Done : Level::Failed;
}

Level EditMatterTimeAndBilling::List::validateDisbursement()
{
    EditMatterTimeAndBilling& win = m_window;
    ThreadContext& ctx = context();
    WorkItems& w = record<WorkItems>();
    // Lets the check open the GST calculator on this window to adjust the price and GST in place.
    const auto gstWindow = [&win](Decimal& price, Decimal& gst) { callGSTCalculator(&win, price, gst); };
    DisbursementAccounts accounts{win.m_sourceAccount, win.m_expenseAccount};
    const WorkItemCheck c = checkInPlaceDisbursement(ctx, w, accounts, win.pricing().taxRate, gstWindow);
    switch (c.focus) {
    case WorkItemField::Date: win.m_disbPanel->date->edit()->setFocus(); break;
    case WorkItemField::Text: win.m_disbPanel->text->setFocus(); break;
    case WorkItemField::Price: win.m_disbPanel->price->setFocus(); break;
    case WorkItemField::GST: win.m_disbPanel->gst->setFocus(); break;
    default: break;
    }
    // The check may replace the source account; it is kept so AfterWrite posts against it.
    win.m_sourceAccount = accounts.source;
    return c.ok ? Level::Done : Level::Failed;
}

// Nothing is written until Save: then AfterWrite writes the entry in one
// transaction, a new disbursement as a matter expense of spend money with its
// payment and journal entry.
Level EditMatterTimeAndBilling::List::WriteRecord()
{
    // The mode at this moment decides whether AfterWrite inserts or changes.
    m_pendingWrite = VIEWMODE == Mode::Insert ? WriteCode::Insert : WriteCode::Change;
    return Level::Done;
}

Level EditMatterTimeAndBilling::List::DeleteRecord()
{
    m_pendingWrite = WriteCode::Delete;
    return Level::Done;
}

Level EditMatterTimeAndBilling::List::AfterWrite(WriteCode code)
{
    EditMatterTimeAndBilling& win = m_window;
    ThreadContext& ctx = context();
    WorkItems& w = record<WorkItems>();
    // The kind of write is taken from the record's ItemType, not from the window's entry type.
    const bool disbursement = w.ItemType == 2;
    Status s;
    switch (code) {
    case WriteCode::Delete:
        s = disbursement ? deleteDisbursement(ctx, w) : deleteTimeEntry(ctx, w, TimeEntryForm::InPlace);
        break;
    case WriteCode::Insert:
        if (disbursement) {
            int32_t itemCode = 0;
            // Posting returns the new item's code; the stored row is then read back into the
            // buffer, and a failed read becomes the result.
            s = postDisbursement(ctx, w, DisbursementAccounts{win.m_sourceAccount, win.m_expenseAccount}, &itemCode,
                                 win.matter().ShortName);
            if (s) {
                std::optional<WorkItems> stored;
                s = ctx.file<WorkItems>().fetch(stored, WorkItems::CodeKey, {itemCode});
                if (stored)
                    w = *stored;
            }
        } else {
            s = insertTimeEntry(ctx, w, TimeEntryForm::InPlace, win.matter().ShortName);
        }
        break;
    // Only time entries reach Change, since disbursements are not editable.
    case WriteCode::Change: s = updateTimeEntry(ctx, w, TimeEntryForm::InPlace); break;
    case WriteCode::None: break;
    }
    if (!s) {
        // A failure without a message fails silently.
        if (!s.message.isEmpty())
            showMessage(s.title.isEmpty() ? kTimeCosting : s.title, s.message, Icon::Exclamation);
        return Level::Failed;
    }
    return Level::Done;
}

Level EditMatterTimeAndBilling::List::ModeChanged(Mode mode)
{
    // Entering Insert or Change turns the edit controls on; the deleted-matter flag is cleared so
    // the next edit can tell it again.
    m_window.setEditing(mode == Mode::Insert || mode == Mode::Change);
    m_window.m_matterGoneTold = false;
    return Level::Done;
}

Level EditMatterTimeAndBilling::List::StartTagging()
{
    const Level l = TagEditListClass::StartTagging();
    // The window switches only if the base really entered tagging; the list is then reloaded under
    // the unbilled filter.
    if (isTagging()) {
        m_window.setTagging(true);
        Reset(true);
    }
    return l;
}

Level EditMatterTimeAndBilling::List::EndEdit()
{
    // Read before the base call, which ends the tagging.
    const bool wasTagging = isTagging();
    const Level l = TagEditListClass::EndEdit();
    if (wasTagging) {
        m_window.setTagging(false);
        Reset(true);
    }
    return l;
}

void EditMatterTimeAndBilling::List::AddToTotals(const DisplayRow& row)
{
    TagEditListClass::AddToTotals(row);
    // Slots stay -1 until the columns are defined, and rows too short for either slot add nothing.
    if (m_quantitySlot < 0 || m_typeSlot < 0 || row.values.size() <= std::size_t(std::max(m_quantitySlot, m_typeSlot)))
        return;
    const FieldValue& q = row.values[std::size_t(m_quantitySlot)];
    // A quantity held as an integer is taken as a whole number at two decimal places.
    const Decimal quantity = q.isDecimal() ? q.decimal() : Decimal::fromWhole(q.integer(), 2);
    m_quantities.add(quantity, row.values[std::size_t(m_typeSlot)].text());
}

void EditMatterTimeAndBilling::List::ClearTotals()
{
    TagEditListClass::ClearTotals();
    m_quantities.clear();
}

void EditMatterTimeAndBilling::List::ShowTotals()
{
    TagEditListClass::ShowTotals();
    // The window's totals follow the base so they read the quantities just gathered.
    m_window.showTotals();
}

QString EditMatterTimeAndBilling::List::GetTitle()
{
    // For example "Unbilled Work Items and Disbursements for " followed by the trimmed matter
    // name, or nothing after it when the matter is unread.
    return (m_window.m_showAll->isChecked() ? QStringLiteral("All") : QStringLiteral("Unbilled"))
           + QStringLiteral(" Work Items and Disbursements for ")
           + (m_window.m_matter ? m_window.m_matter->Matter.trimmed() : QString());
}

QString EditMatterTimeAndBilling::List::GetRowText()
{
    // At most the first 100 characters of the expanded text.
    return ExpandedText.left(100);
}

} // namespace zarn
