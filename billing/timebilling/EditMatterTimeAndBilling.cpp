/*
 * Runs the Time and Billing window for one matter. The constructor reads the matter by its code
 * and builds the menu, the solicitor and matter header, three tabs (work in progress, invoices,
 * receipts and credits) and a Close button. Init then fails unless both the matter and its
 * solicitor are found; otherwise it fills the header, sets up the work-item list and the security
 * rights, and starts with tagging and editing off. While an entry is being edited, its panel
 * writes changes to quantity, type, price or GST back into the list's current record and shows the
 * results. Other actions start named procedures or invoice routines and then Reset the window;
 * Reset(true) reads the matter again first.
 */
#include "billing/timebilling/EditMatterTimeAndBilling.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/invoices/windows/MatterInvoicesTab.h"
#include "billing/invoices/windows/PrepareInstantInvoice.h"
#include "billing/invoices/windows/PrepareInvoice.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "billing/receipts/windows/MatterReceiptsTab.h"
#include "billing/timebilling/RecalcTimeEntries.h"
#include "billing/timebilling/TimeBillingPanels.h"
#include "billing/timebilling/WorkItemEntry.h"
#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/QuantitySettings.h"
#include "costing/timecosting/TimeEntryChecks.h"
#include "datafile/PracticeSession.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/System.h"
#include "framework/editor/ListWindowTools.h"
#include "framework/editor/LongTextEntry.h"
#include "framework/editor/SelectMacro.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/AccountCodes.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Private bits of the "Time Costing" area for controls that lead into other areas.
constexpr int32_t kInvoiceCreateBit = 1 << 16;
// Each control that leads into another area gets its own bit, from 1 << 16 up to 1 << 21. Instant
// Invoice and Create Invoice share kInvoiceCreateBit.
constexpr int32_t kDraftBit = 1 << 17;
constexpr int32_t kWriteOffBit = 1 << 18;
constexpr int32_t kReceiptsBit = 1 << 19;
constexpr int32_t kMatterBit = 1 << 20;
constexpr int32_t kContactBit = 1 << 21;

// Title of the message shown when a time entry has no valid quantity type.
const QString kTimeCosting = QStringLiteral("Time Costing");

// Trims the spaces around the formatted amount so the ex and inc GST total labels show only the
// figure.
QString money(const Decimal& d)
{
    return Picture(u"@n$-17.2").format(d).trimmed();
}

// Used for the hours and days totals under the work-in-progress list.
QString number(const Decimal& d)
{
    return Picture(u"@n-10.2").format(d).trimmed();
}

} // namespace

// When both amounts are zero the text is "No Estimate". When only toTotal is zero, the text is
// fromTotal alone. Otherwise it is "from to to", so fromTotal 0 with toTotal 800 still prints the
// formatted zero, then " to ", then 800.
QString estimateText(const Decimal& fromTotal, const Decimal& toTotal)
{
    const Decimal zero{0, 2};
    if (fromTotal == zero && toTotal == zero)
        return QStringLiteral("No Estimate");
    const QString from = Picture(u"@n$17.2").format(fromTotal).trimmed();
    if (toTotal == zero)
        return from;
    return from + QStringLiteral(" to ") + Picture(u"@n$17.2").format(toTotal).trimmed();
}

// --- the window ---------------------------------------------------------------------

EditMatterTimeAndBilling::EditMatterTimeAndBilling(int32_t jobCode, bool startTagging)
    : AppWindowManager(QStringLiteral("EditMatterTimeAndBilling")), m_jobCode(jobCode), m_tagAtStart(startTagging)
{
    // The status is kept rather than acted on, because the constructor cannot fail. Init reports
    // it when m_matter is empty.
    m_matterRead = context().file<Matter>().fetch(m_matter, Matter::CodeKey, {jobCode});
    // Falls back to the job code as text when the matter could not be read.
    setThreadId(QStringLiteral("Time and Billing"), m_matter ? m_matter->ShortName : QString::number(jobCode));
    setSecurityArea(Area::TimeCosting);
    setHelpTopic(QStringLiteral("timeandbilling.htm"));
    setWindowTitle(QStringLiteral("Time and Billing"));
    setMinimumSize(640, 420);

    // Top to bottom: menu bar, header, the tab sheet (the only part that stretches), then the
    // Close row.
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(makeMenu());
    layout->addLayout(makeHeader());
    m_sheet = new QTabWidget(this);
    m_wipTab = makeWipTab();
    m_sheet->addTab(m_wipTab, QStringLiteral("Work in Progress"));
    m_invoiceTab = makeInvoicesTab();
    m_sheet->addTab(m_invoiceTab, QStringLiteral("Invoices"));
    m_receiptsTab = makeReceiptsTab();
    m_sheet->addTab(m_receiptsTab, QStringLiteral("Receipts and Credits"));
    layout->addWidget(m_sheet, 1);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);
    layout->addLayout(bottom);
    // Runs after every widget above exists, since each connection needs its sender.
    connectActions();
    resize(960, 640);
}

EditMatterTimeAndBilling::~EditMatterTimeAndBilling() = default;

// Tools menu: Macros on F9 and Spell Check All on F8. Write Off Invoice and Re-Calc Time Entries
// have no shortcut.
QMenuBar* EditMatterTimeAndBilling::makeMenu()
{
    auto* menuBar = new QMenuBar(this);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    m_macrosItem = tools->addAction(QStringLiteral("Macros"));
    m_macrosItem->setShortcut(Qt::Key_F9);
    m_spellCheckItem = tools->addAction(QStringLiteral("Spell Check All"));
    m_spellCheckItem->setShortcut(Qt::Key_F8);
    m_writeOffItem = tools->addAction(QStringLiteral("Write Off Invoice"));
    m_recalcItem = tools->addAction(QStringLiteral("Re-Calc Time Entries"));
    // Only the two shortcut items get a window-wide context, so F9 and F8 work from any widget in
    // this window.
    for (QAction* a : {m_macrosItem, m_spellCheckItem})
        a->setShortcutContext(Qt::WindowShortcut);
    return menuBar;
}

// The solicitor and the matter with their buttons.
QLayout* EditMatterTimeAndBilling::makeHeader()
{
    // Both header fields are read-only. The name and matter change only through the "..." buttons,
    // which start the contact and matter editors.
    m_clientName = new QLineEdit(this);
    m_clientName->setReadOnly(true);
    m_updateClient = new QPushButton(QStringLiteral("..."), this);
    m_updateClient->setToolTip(QStringLiteral("Change the solicitor"));
    m_shortName = new QLineEdit(this);
    m_shortName->setReadOnly(true);
    m_updateMatter = new QPushButton(QStringLiteral("..."), this);
    m_updateMatter->setToolTip(QStringLiteral("Change the matter"));
    auto* header = new QHBoxLayout;
    auto* clientLabel = new QLabel(QStringLiteral("Solicitor"), this);
    clientLabel->setBuddy(m_clientName);
    auto* matterLabel = new QLabel(QStringLiteral("Matter"), this);
    matterLabel->setBuddy(m_shortName);
    header->addWidget(clientLabel);
    header->addWidget(m_clientName, 2);
    header->addWidget(m_updateClient);
    header->addSpacing(12);
    header->addWidget(matterLabel);
    header->addWidget(m_shortName, 1);
    header->addWidget(m_updateMatter);
    return header;
}

// The work in progress: its totals, the list, the buttons and the in-place entry.
QWidget* EditMatterTimeAndBilling::makeWipTab()
{
    // Set here rather than only from the constructor's assignment, because makeWipTotals and
    // makeWipButtons parent their widgets to m_wipTab before this function returns.
    m_wipTab = new QWidget;
    auto* wip = new QVBoxLayout(m_wipTab);
    wip->addLayout(makeWipTotals());
    m_view = new QTableView(m_wipTab);
    m_view->setAccessibleName(QStringLiteral("Work in Progress"));
    wip->addWidget(m_view, 1);
    wip->addLayout(makeWipButtons());

    // Holds both entry panels. showGroups makes only the one matching m_entryType visible.
    m_editControls = new QWidget(m_wipTab);
    auto* edit = new QVBoxLayout(m_editControls);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->addWidget(makeTimeGroup());
    edit->addWidget(makeDisbursementGroup());
    wip->addWidget(m_editControls);
    return m_wipTab;
}

QLayout* EditMatterTimeAndBilling::makeWipTotals()
{
    auto* totals = new QHBoxLayout;
    // Adds a prompt label and a framed, right-aligned value label to the row and returns the value
    // label. The value label is at least as wide as "$999,999,999.99" plus 8 pixels in the
    // window's font.
    const auto totalLabel = [this, totals](const QString& prompt) {
        auto* p = new QLabel(prompt, m_wipTab);
        auto* v = new QLabel(m_wipTab);
        v->setFrameShape(QFrame::StyledPanel);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("$999,999,999.99")) + 8);
        p->setBuddy(v);
        totals->addWidget(p);
        totals->addWidget(v);
        return v;
    };
    m_wipTotal = totalLabel(QStringLiteral("Ex GST"));
    m_wipTotalIncGST = totalLabel(QStringLiteral("Inc GST"));
    m_hoursTotal = totalLabel(QStringLiteral("Hours"));
    m_daysTotal = totalLabel(QStringLiteral("Days"));
    totals->addStretch();
    // Toggling it calls setShowAll, which reloads the list through Reset(true) unless an entry is
    // being edited.
    m_showAll = new QCheckBox(QStringLiteral("Show Invoiced Items"), m_wipTab);
    totals->addWidget(m_showAll);
    return totals;
}

QLayout* EditMatterTimeAndBilling::makeWipButtons()
{
    // Every button is parented to the work-in-progress tab. Which ones show at a time is decided
    // by setEditing, setTagging and the list's own tag controls.
    const auto button = [this](const QString& text) { return new QPushButton(text, m_wipTab); };
    m_insertWip = button(QStringLiteral("New Time Entry"));
    m_timer = button(QStringLiteral("Timer"));
    m_insertDisb = button(QStringLiteral("Matter Expense"));
    m_change = button(QStringLiteral("Edit Time Entry"));
    m_delete = button(QStringLiteral("Delete Time Entry"));
    m_save = button(QStringLiteral("Save"));
    m_cancel = button(QStringLiteral("Cancel"));
    m_startTagging = button(QStringLiteral("Prepare an Invoice"));
    m_tagItem = button(QStringLiteral("Tag"));
    m_untagItem = button(QStringLiteral("Untag"));
    m_tagAll = button(QStringLiteral("Tag All"));
    m_untagAll = button(QStringLiteral("Untag All"));
    m_instantInvoice = button(QStringLiteral("Instant Invoice"));
    m_draftInvoice = button(QStringLiteral("Draft Invoice"));
    m_prepareInvoice = button(QStringLiteral("Create Invoice"));
    m_cancelTagging = button(QStringLiteral("Edit Time Entries"));
    auto* buttons = new QHBoxLayout;
    // Entry and tag buttons sit on the left. The stretch pushes the invoice and tagging mode
    // buttons to the right.
    for (QPushButton* b : {m_insertWip, m_timer, m_insertDisb, m_change, m_delete, m_save, m_cancel, m_tagItem,
                           m_untagItem, m_tagAll, m_untagAll})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {m_startTagging, m_instantInvoice, m_draftInvoice, m_prepareInvoice, m_cancelTagging})
        buttons->addWidget(b);
    return buttons;
}

void EditMatterTimeAndBilling::connectActions()
{
    // "New Time Entry" says what is inserted before the list inserts it.
    connect(
        m_insertWip, &QPushButton::clicked, this, [this] { m_entryType = EntryType::Time; }, Qt::DirectConnection);
    // Each handler below goes through a member function, so the work is done in one place
    // whichever control starts it.
    connect(m_timer, &QPushButton::clicked, this, [this] { showTimerMenu(); });
    connect(m_insertDisb, &QPushButton::clicked, this, [this] { matterExpense(); });
    connect(m_showAll, &QCheckBox::toggled, this, [this](bool on) { setShowAll(on); });
    connect(m_instantInvoice, &QPushButton::clicked, this, [this] { instantInvoice(); });
    connect(m_draftInvoice, &QPushButton::clicked, this, [this] { draftInvoice(); });
    connect(m_prepareInvoice, &QPushButton::clicked, this, [this] { createInvoice(); });
    connect(m_macrosItem, &QAction::triggered, this, [this] { selectMacros(); });
    connect(m_spellCheckItem, &QAction::triggered, this, [this] { spellCheckAll(); });
    connect(m_writeOffItem, &QAction::triggered, this, [this] { writeOffInvoice(); });
    connect(m_recalcItem, &QAction::triggered, this, [this] { recalcTimeEntries(); });
    connect(m_updateClient, &QPushButton::clicked, this, [this] { updateContact(); });
    connect(m_updateMatter, &QPushButton::clicked, this, [this] { updateMatter(); });
    // Closes the frame holding this window, not only this widget.
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
}

QWidget* EditMatterTimeAndBilling::makeTimeGroup()
{
    m_timePanel = new TimeEntryPanel(m_editControls);
    TimeEntryPanel* p = m_timePanel;
    // The long-text editor is opened with the widget focus came from, so editInvoiceText can
    // choose where focus goes next.
    LongTextEntry::attach(p->text, [this](QWidget* from) { editInvoiceText(from); });
    // editingFinished also fires when focus leaves an unchanged field. The modified flag limits
    // repricing to real edits, and clearing it makes the next edit count again.
    connect(p->quantity, &QLineEdit::editingFinished, this, [this, p] {
        if (p->quantity->isModified()) {
            p->quantity->setModified(false);
            quantityChanged();
        }
    });
    connect(p->quantityType, &QComboBox::activated, this, [this] { quantityTypeChanged(); });
    // Both price fields only redisplay the pair worked out from the changed side; see priceChanged
    // and priceIncGSTChanged.
    connect(p->price, &QLineEdit::editingFinished, this, [this] { priceChanged(); });
    connect(p->priceInc, &QLineEdit::editingFinished, this, [this] { priceIncGSTChanged(); });
    connect(p->editComment, &QPushButton::clicked, this, [this] { editComment(); });
    return p;
}

QWidget* EditMatterTimeAndBilling::makeDisbursementGroup()
{
    m_disbPanel = new DisbursementPanel(m_editControls);
    DisbursementPanel* p = m_disbPanel;
    // Alt+G on the amounts opens the GST calculator.
    for (QWidget* w : {static_cast<QWidget*>(p->price), static_cast<QWidget*>(p->gst)})
        w->installEventFilter(this);
    // Leaving the disbursement price or GST field writes all three amounts into the current
    // record.
    connect(p->price, &QLineEdit::editingFinished, this, [this] { disbursementPriceChanged(); });
    connect(p->gst, &QLineEdit::editingFinished, this, [this] { disbursementGSTChanged(); });
    connect(p->gstButton, &QPushButton::clicked, this, [this] { gstCalculator(); });
    return p;
}

// The matter's invoices, with their totals and buttons.
QWidget* EditMatterTimeAndBilling::makeInvoicesTab()
{
    // When the invoices tab reports a change, Reset(true) reads the matter again and reloads the
    // list.
    auto* tab = new MatterInvoicesTab(*this, m_jobCode);
    connect(tab, &MatterInvoicesTab::invoicesChanged, this, [this] { Reset(true); });
    return tab;
}

// The receipts and credits that touch the matter.
QWidget* EditMatterTimeAndBilling::makeReceiptsTab()
{
    // Same as the invoices tab: a change in receipts reloads the matter and list.
    auto* tab = new MatterReceiptsTab(*this, m_jobCode);
    connect(tab, &MatterReceiptsTab::receiptsChanged, this, [this] { Reset(true); });
    return tab;
}

// Fails at the first missing piece: the base Init, the matter, then the solicitor. The message
// uses the file status when a read failed, and a "Couldn't locate" text when the read succeeded
// but found nothing.
Level EditMatterTimeAndBilling::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    ThreadContext& ctx = context();
    if (!m_matter) {
        if (const Status& s = m_matterRead; !s)
            showMessage(s.title, s.message, Icon::Exclamation);
        else
            showMessage(QString(), QStringLiteral("Couldn't locate matter ") + QString::number(m_jobCode));
        return Level::Failed;
    }
    // The solicitor is the Person whose code is the matter's FirmCode.
    const Status clientRead = ctx.file<Person>().fetch(m_client, Person::CodeKey, {m_matter->FirmCode});
    if (!m_client) {
        if (const Status& s = clientRead; !s)
            showMessage(s.title, s.message, Icon::Exclamation);
        else
            showMessage(QString(), QStringLiteral("Couldn't locate Instructing Solicitor/Direct Brief ")
                                       + QString::number(m_matter->FirmCode) + QStringLiteral(" for ")
                                       + m_matter->ShortName.trimmed());
        return Level::Failed;
    }
    m_clientName->setText(m_client->ContactName.trimmed());
    m_shortName->setText(m_matter->ShortName.trimmed());
    // The estimate text is worked out once here from the matter's two estimate totals.
    m_estimate = estimateText(m_matter->EstimateFromTotal, m_matter->EstimateToTotal);
    refreshMatter();
    defineList();
    defineRights();
    offerCopyPastePopup(this);
    // Grouped by invoice number (counted without the tag column).
    m_list.GroupBy(7);
    // Tagging is turned off before editing. setEditing(false) returns early while the list is
    // tagging, so this order leaves the non-editing layout in place.
    setTagging(false);
    setEditing(false);
    return Level::Done;
}

// The list of work items: its columns, the fields it reads, its totals and controls.
void EditMatterTimeAndBilling::defineList()
{
    List& l = m_list;
    // The list reads the WorkItems file through its code key, with WORKITEMCODE as the record's
    // code field.
    l.InitFile<WorkItems>(*this, WorkItems::CodeKey, QStringLiteral("WORKITEMCODE"), false);
    // The lambda reads the list's ExpandedText each time it is called. Capturing l by reference is
    // fine because the list is a member and lives as long as the window.
    l.TEXTFIELD = [&l] { return l.ExpandedText; };
    l.InitView();
    l.SetQueueFields();
    // Hands the tag, untag and tagging on/off buttons to the list, which drives them from then on.
    l.SetTagFields(true, {.tagItem = m_tagItem,
                          .untagItem = m_untagItem,
                          .tagAll = m_tagAll,
                          .untagAll = m_untagAll,
                          .taggingOff = m_cancelTagging,
                          .taggingOn = m_startTagging});
    // The list runs insert, change, delete, save and cancel with these controls, showing or hiding
    // the edit group as it goes.
    l.SetControls({.insert = m_insertWip,
                   .change = m_change,
                   .remove = m_delete,
                   .editGroup = m_editControls,
                   .list = m_view,
                   .cancel = m_cancel,
                   .save = m_save});
    const QString moneyPicture = QStringLiteral("@n$-14.2b");
    l.AddColumn(
        2, {.FIELDNAME = "WKI:ItemDate", .FIELDDESC = "Date", .PICTURESTR = "@d17b", .field = "ItemDate", .width = 13});
    l.AddColumn(
        3, {.FIELDNAME = "WKI:ItemTime", .FIELDDESC = "Time", .PICTURESTR = "@T7b", .field = "ItemTime", .width = 10});
    l.AddColumn(4, {.FIELDNAME = "LOC:AdditionalText", .FIELDDESC = "Text", .text = true, .width = 30});
    l.AddColumn(
        5, {.FIELDNAME = "WKI:Price", .FIELDDESC = "Price", .PICTURESTR = moneyPicture, .field = "Price", .width = 14});
    // Computed columns take their value from fields the list works out per row, not straight from
    // the record.
    l.AddColumn(6, {.FIELDNAME = "WKI:PriceIncGST",
                    .FIELDDESC = "Price Inc GST",
                    .FIELDDATATYPE = "DECIMAL",
                    .PICTURESTR = moneyPicture,
                    .value = [&l] { return FieldValue(l.ShownPriceIncGST); },
                    .width = 14});
    l.AddColumn(7, {.FIELDNAME = "LOC:Extra",
                    .FIELDDESC = "Duration/GST",
                    .FIELDDATATYPE = "STRING",
                    .PICTURESTR = "@s20",
                    .value = [&l] { return FieldValue(l.Extra); },
                    .width = 14});
    // This is column 8 as numbered here. The GroupBy(7) in Init refers to it, counted without the
    // tag column.
    l.AddColumn(8, {.FIELDNAME = "WKI:InvoiceCode",
                    .FIELDDESC = "Invoice No",
                    .PICTURESTR = "@n08b",
                    .field = "InvoiceCode",
                    .width = 9});
    l.AddColumn(9, {.FIELDNAME = "LOC:ItemType",
                    .FIELDDESC = "Type",
                    .FIELDDATATYPE = "STRING",
                    .PICTURESTR = "@s20",
                    .value = [&l] { return FieldValue(l.ItemTypeText); },
                    .width = 16});
    // Fields read into the list but not shown as columns.
    l.AddField({.FIELDNAME = "WKI:AdditionalText", .FIELDDESC = "Text", .field = "AdditionalText"});
    l.AddField(
        {.FIELDNAME = "WKI:GST", .FIELDDESC = "GST", .FIELDDATATYPE = "DECIMAL", .PICTURESTR = "@n12.2", .value = [&l] {
             return FieldValue(l.ShownGST);
         }});
    l.AddField({.FIELDNAME = "WKI:Quantity", .FIELDDESC = "Quantity", .PICTURESTR = "@n12.2", .field = "Quantity"});
    l.AddField({.FIELDNAME = "WKI:QuantityType", .FIELDDESC = "Quantity Type", .field = "QuantityType"});
    l.AddField({.FIELDNAME = "WKI:Comment", .FIELDDESC = "Notes", .PICTURESTR = "@s255", .field = "Comment"});
    l.AddField({.FIELDNAME = "WKI:WorkItemCode", .FIELDDESC = "Work Item", .field = "WORKITEMCODE"});
    // The slot numbers for quantity and quantity type are stored on the list. They stay unset if a
    // name is not found.
    if (const ListField* f = l.fieldNamed(QStringLiteral("WKI:Quantity")))
        l.m_quantitySlot = f->slot;
    if (const ListField* f = l.fieldNamed(QStringLiteral("WKI:QuantityType")))
        l.m_typeSlot = f->slot;
    // Each sum goes straight into its total label whenever the list recalculates.
    l.AddSummaryColumn(QStringLiteral("WKI:Price"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_wipTotal->setText(money(d)); });
    l.AddSummaryColumn(QStringLiteral("WKI:PriceIncGST"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_wipTotalIncGST->setText(money(d)); });
    for (const TableDef* t : {&WorkItems::table(), &Expenditure::table(), &Matter::table()})
        l.AddLogoutFile(t);
    l.SetHotKeys();
    l.setSecurity(&security());
}

// Controls checked only against Time Costing get a plain right. Controls that lead into other
// areas get a private bit plus the area and right they need there.
void EditMatterTimeAndBilling::defineRights()
{
    // The tag right is right 1 of "Invoices".
    security().AddControl(m_insertDisb, Right::Create);
    security().AddControl(m_startTagging, Right::Tag, Area::Invoices, Right::Access);
    security().AddControl(m_invoiceTab, Right::Tag, Area::Invoices, Right::Access);
    security().AddControl(m_instantInvoice, kInvoiceCreateBit, Area::Invoices, Right::Create);
    security().AddControl(m_prepareInvoice, kInvoiceCreateBit, Area::Invoices, Right::Create);
    security().AddControl(m_draftInvoice, kDraftBit, Area::Invoices, 512);
    security().AddControl(m_writeOffItem, kWriteOffBit, Area::Invoices, 4096);
    security().AddControl(m_receiptsTab, kReceiptsBit, Area::ReceiveMoney, Right::Access);
    security().AddControl(m_updateMatter, kMatterBit, Area::Matters, Right::Edit);
    security().AddControl(m_updateClient, kContactBit, Area::Contacts, Right::Edit);
    // Changing every entry's text or amounts takes the right to change entries.
    security().AddControl(m_spellCheckItem, Right::Edit);
    security().AddControl(m_recalcItem, Right::Edit);
    // Recomputes what is allowed, applies it to the registered controls, then enables or disables
    // the two tabs to match.
    security().ResetAllowed();
    security().ApplySecurity();
    applyRights();
}

void EditMatterTimeAndBilling::Open()
{
    AppWindowManager::Open();
    // Tagging at start is deferred to the event loop, so it runs after the window has opened. It
    // happens only if no entry is being edited and the Tag right is held.
    if (m_tagAtStart)
        QTimer::singleShot(0, this, [this] {
            if (!m_list.isEditing() && m_list.CheckAccess(Right::Tag))
                m_list.StartTagging();
        });
}

void EditMatterTimeAndBilling::Reset(bool force)
{
    // A forced reset reads the matter first, so the list and the other components reset against
    // the current record.
    if (force)
        refreshMatter();
    AppWindowManager::Reset(force); // the list with the window's other components
}

void EditMatterTimeAndBilling::refreshMatter()
{
    // A failed read shows the error. If nothing comes back, the copy already held is kept, so
    // m_matter never goes from filled to empty here.
    std::optional<Matter> m;
    if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {m_jobCode}); !s)
        showFileError(s);
    if (m)
        m_matter = m;
}

PricingSettings EditMatterTimeAndBilling::pricing()
{
    // The rate read at sign-on stands in for a System record that is gone
    // or cannot be read now.
    std::optional<System> sys;
    // A successful fetch can still leave sys empty, so both are checked before the System record's
    // settings are used.
    if (context().file<System>().fetch(sys, System::BarristerKey, {}) && sys)
        return PricingSettings::of(*sys);
    return {.taxRate = practiceSession().GSTRate};
}

// The tabs follow the rights their pages were given.
void EditMatterTimeAndBilling::applyRights()
{
    // Uses the allowed state each page was given in defineRights, not the editing state.
    m_sheet->setTabEnabled(m_sheet->indexOf(m_invoiceTab), security().IsAllowed(m_invoiceTab));
    m_sheet->setTabEnabled(m_sheet->indexOf(m_receiptsTab), security().IsAllowed(m_receiptsTab));
}

void EditMatterTimeAndBilling::showTotals()
{
    m_hoursTotal->setText(number(m_list.m_quantities.hours()));
    m_daysTotal->setText(number(m_list.m_quantities.days()));
}

void EditMatterTimeAndBilling::setEditing(bool editing)
{
    // While editing, every control that would leave the entry or change what the list shows is
    // disabled, including both other tabs.
    for (QWidget* w :
         {static_cast<QWidget*>(m_insertDisb), static_cast<QWidget*>(m_timer), static_cast<QWidget*>(m_showAll),
          static_cast<QWidget*>(m_updateClient), static_cast<QWidget*>(m_updateMatter),
          static_cast<QWidget*>(m_instantInvoice), static_cast<QWidget*>(m_prepareInvoice),
          static_cast<QWidget*>(m_draftInvoice), static_cast<QWidget*>(m_startTagging)})
        w->setEnabled(!editing);
    m_sheet->setTabEnabled(m_sheet->indexOf(m_invoiceTab), !editing);
    m_sheet->setTabEnabled(m_sheet->indexOf(m_receiptsTab), !editing);
    // The edit group is made visible in both branches; only setTagging hides it.
    m_editControls->setVisible(true);
    if (editing) {
        showGroups();
        // Focus goes to the date field of the panel matching the entry type.
        if (m_entryType == EntryType::Disbursement)
            m_disbPanel->date->edit()->setFocus();
        else
            m_timePanel->date->edit()->setFocus();
        return;
    }
    // While tagging, setTagging owns these controls' visibility, so none of it is changed here.
    if (m_list.isTagging())
        return;
    m_showAll->setVisible(true);
    m_insertDisb->setVisible(true);
    m_timer->setVisible(true);
    // The invoice buttons exist only in tagging mode, so they are hidden and disabled here.
    for (QPushButton* b : {m_instantInvoice, m_prepareInvoice, m_draftInvoice}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    // The loop at the top enabled these controls. SetControlState then disables again any the user
    // has no right to.
    for (QObject* o :
         {static_cast<QObject*>(m_updateClient), static_cast<QObject*>(m_updateMatter),
          static_cast<QObject*>(m_insertDisb), static_cast<QObject*>(m_startTagging), static_cast<QObject*>(m_timer)})
        security().SetControlState(o);
    applyRights();
    showGroups();
}

// Tagging swaps the entry controls for the three invoice buttons and hides the edit panels.
void EditMatterTimeAndBilling::setTagging(bool tagging)
{
    m_showAll->setVisible(!tagging);
    m_showAll->setEnabled(!tagging);
    m_insertDisb->setVisible(!tagging);
    m_timer->setVisible(!tagging);
    for (QPushButton* b : {m_instantInvoice, m_prepareInvoice, m_draftInvoice}) {
        b->setVisible(tagging);
        b->setEnabled(tagging);
        // Rights are applied only when the buttons are turned on, so a button the user may not use
        // shows but stays disabled.
        if (tagging)
            security().SetControlState(b);
    }
    m_editControls->setVisible(!tagging);
}

// The group of the entry's kind shows; a GST-free matter's time entries show no price including GST.
void EditMatterTimeAndBilling::showGroups()
{
    // Only the panel for the current entry type shows.
    const bool disbursement = m_entryType == EntryType::Disbursement;
    m_timePanel->setVisible(!disbursement);
    m_disbPanel->setVisible(disbursement);
    // A matter that could not be read counts as not GST-free.
    const bool gstFree = m_matter && m_matter->GSTType == GST::Free;
    m_timePanel->priceInc->setVisible(!gstFree);
    m_timePanel->priceIncPrompt->setVisible(!gstFree);
}

// Loads the current record into the panel for its entry type. Disbursements show all three
// amounts; time entries show price and price including GST.
void EditMatterTimeAndBilling::showRecord()
{
    const WorkItems& w = m_list.record<WorkItems>();
    if (m_entryType == EntryType::Disbursement) {
        m_disbPanel->date->setDate(w.ItemDate);
        m_disbPanel->text->setPlainText(w.AdditionalText);
        m_disbPanel->comment->setPlainText(w.Comment);
        showDisbursementAmounts();
    } else {
        m_timePanel->date->setDate(w.ItemDate);
        int i = m_timePanel->time->findData(w.ItemTime);
        // A time that is not already in the list and is non-zero is added as a new formatted item
        // and selected. A time of 0 with no match selects the first item.
        if (i < 0 && w.ItemTime != 0) {
            m_timePanel->time->addItem(Picture(u"@T7").format(int64_t(w.ItemTime)).trimmed(), w.ItemTime);
            i = m_timePanel->time->count() - 1;
        }
        m_timePanel->time->setCurrentIndex(std::max(i, 0));
        // An unknown quantity type falls back to the first entry in the list.
        const int t = m_timePanel->quantityType->findData(w.QuantityType.trimmed());
        m_timePanel->quantityType->setCurrentIndex(t >= 0 ? t : 0);
        showQuantity(w.Quantity, w.QuantityType);
        showAmounts({w.Price, w.GST, w.PriceIncGST});
        m_timePanel->text->setPlainText(w.AdditionalText);
        m_timePanel->comment->setPlainText(w.Comment);
    }
    showGroups();
}

// The time panel has no GST field, so p.gst is not shown.
void EditMatterTimeAndBilling::showAmounts(const TimeEntryPrice& p)
{
    m_timePanel->price->setValue(p.price);
    m_timePanel->priceInc->setValue(p.priceIncGST);
}

void EditMatterTimeAndBilling::showDisbursementAmounts()
{
    const WorkItems& w = m_list.record<WorkItems>();
    m_disbPanel->price->setValue(w.Price);
    m_disbPanel->gst->setValue(w.GST);
    m_disbPanel->priceInc->setValue(w.PriceIncGST);
}

// Reads the typed quantity with the picture of the given quantity type, or "@n17.2" when the type
// has no quantity entry.
Decimal EditMatterTimeAndBilling::quantityOf(const QString& type) const
{
    const std::optional<QuantityEntry> e = quantityEntryFor(type);
    return readQuantity(m_timePanel->quantity->text(), e ? e->picture : QStringLiteral("@n17.2"));
}

void EditMatterTimeAndBilling::showQuantity(const Decimal& quantity, const QString& type)
{
    const std::optional<QuantityEntry> e = quantityEntryFor(type);
    m_timePanel->quantity->setText(Picture(e ? e->picture : QStringLiteral("@n17.2")).format(quantity).trimmed());
}

void EditMatterTimeAndBilling::repriceTimeEntry()
{
    // The type and quantity are written into the record before the matter check, so they are kept
    // even when the price is not recalculated.
    WorkItems& w = m_list.record<WorkItems>();
    w.QuantityType = m_timePanel->quantityType->currentData().toString();
    w.Quantity = quantityOf(w.QuantityType);
    // A matter another station deleted is named, once an entry, and the
    // price shown stays: priced, it would be no matter at all and $0.00.
    if (const Status s = matterNow(); !s) {
        // Any error other than not-found is shown as a file error. Not-found is reported once per
        // window: exchange sets the flag and returns its old value.
        if (s.code != Status::Code::NotFound)
            showFileError(s);
        else if (!std::exchange(m_matterGoneTold, true))
            tellEntrysMatterGone(m_matter->ShortName);
        return;
    }
    // Uses the current pricing settings and writes price, GST and price including GST into the
    // record, then shows them.
    const TimeEntryPrice p = CalculateTimeEntry(context(), pricing(), TimeEntryInput::of(w));
    w.Price = p.price;
    w.GST = p.gst;
    w.PriceIncGST = p.priceIncGST;
    showAmounts(p);
}

// The matter as the file holds it now: refused, naming it, when another
// station has deleted it since the window read it.
Status EditMatterTimeAndBilling::matterNow()
{
    // The matter read here is only a check; m_matter is not replaced.
    std::optional<Matter> now;
    return matterStillThere(context(), m_jobCode, m_matter->ShortName, now);
}

void EditMatterTimeAndBilling::quantityChanged()
{
    repriceTimeEntry();
}

void EditMatterTimeAndBilling::quantityTypeChanged()
{
    const QString type = m_timePanel->quantityType->currentData().toString();
    // A type with code 0 is not one of D, M, H or F. Focus stays on the combo and nothing is
    // converted.
    if (QuantityType::code(type) == 0) {
        showMessage(kTimeCosting,
                    QStringLiteral(
                        "You must specify what type of item it is.|D - Day, M - Minutes, H - Hour, F - Fixed"),
                    Icon::Information);
        m_timePanel->quantityType->setFocus();
        return;
    }
    // The quantity is read with the previous type's picture and converted to the new type. The new
    // type is then remembered, so the next change converts from it. For example, going from H to M
    // converts the hours shown into minutes before repricing.
    Decimal quantity = quantityOf(m_previousQuantityType);
    QString current = m_previousQuantityType;
    ConvertQuantity(type, quantity, current);
    m_previousQuantityType = type;
    showQuantity(quantity, type);
    repriceTimeEntry();
}

void EditMatterTimeAndBilling::priceChanged()
{
    // Shows the price and its GST-inclusive figure at the current tax rate. Only the panel changes
    // here; the record's amounts are not written.
    showAmounts(TimeEntryPrice::fromPrice(m_timePanel->price->value(), pricing().taxRate));
}

void EditMatterTimeAndBilling::priceIncGSTChanged()
{
    // The reverse of priceChanged: the ex-GST price is worked out from the inclusive figure, again
    // on the panel only.
    showAmounts(TimeEntryPrice::fromPriceIncGST(m_timePanel->priceInc->value(), pricing().taxRate));
}

void EditMatterTimeAndBilling::disbursementPriceChanged()
{
    WorkItems& w = m_list.record<WorkItems>();
    // Unlike time entries, a disbursement price change is written into the record, and the panel
    // is refilled from the record.
    const TimeEntryPrice p = TimeEntryPrice::fromPrice(m_disbPanel->price->value(), pricing().taxRate);
    w.Price = p.price;
    w.GST = p.gst;
    w.PriceIncGST = p.priceIncGST;
    showDisbursementAmounts();
}

void EditMatterTimeAndBilling::disbursementGSTChanged()
{
    WorkItems& w = m_list.record<WorkItems>();
    // Keeps the typed GST instead of working it out from the tax rate, so the price including GST
    // is the price plus that GST.
    const TimeEntryPrice p = TimeEntryPrice::withGST(m_disbPanel->price->value(), m_disbPanel->gst->value());
    w.Price = p.price;
    w.GST = p.gst;
    w.PriceIncGST = p.priceIncGST;
    showDisbursementAmounts();
}

void EditMatterTimeAndBilling::gstCalculator()
{
    // Does nothing unless a disbursement is being edited, whether it comes from the button or from
    // Alt+G.
    if (m_entryType != EntryType::Disbursement || !m_list.isEditing())
        return;
    WorkItems& w = m_list.record<WorkItems>();
    // The typed amounts go into the record first, so the calculator starts from what is on screen.
    w.Price = m_disbPanel->price->value();
    w.GST = m_disbPanel->gst->value();
    callGSTCalculator(this, w.Price, w.GST);
    // Example: a price of 100.00 and GST of 10.00 from the calculator give 110.00 including GST.
    w.PriceIncGST = w.Price + w.GST;
    showDisbursementAmounts();
}

void EditMatterTimeAndBilling::editInvoiceText(QWidget* cameFrom)
{
    if (!m_list.isEditing())
        return;
    WorkItems& w = m_list.record<WorkItems>();
    // The text is capped at 10000 and edited against this matter's job code. The record and the
    // panel are both updated with the result.
    w.AdditionalText = UpdateAdditionalText(context(), m_jobCode, QStringLiteral("Invoice Text"),
                                            m_timePanel->text->toPlainText(), 10000, this);
    m_timePanel->text->setPlainText(w.AdditionalText);
    // Coming back from the fields after the text goes on backwards.
    const bool after = cameFrom == m_timePanel->comment || cameFrom == m_timePanel->editComment;
    QWidget* next = after && m_timePanel->priceInc->isVisible() ? static_cast<QWidget*>(m_timePanel->priceInc)
                                                                : m_timePanel->comment;
    next->setFocus();
    // The window takes its focus back once the editor has gone: move on after that.
    QTimer::singleShot(0, next, [next] { next->setFocus(); });
}

void EditMatterTimeAndBilling::editComment()
{
    WorkItems& w = m_list.record<WorkItems>();
    // Notes are edited with job code 0, unlike the invoice text, which uses the matter's code.
    w.Comment = UpdateAdditionalText(context(), 0, QStringLiteral("WIP Notes"), m_timePanel->comment->toPlainText(),
                                     10000, this);
    m_timePanel->comment->setPlainText(w.Comment);
}

bool EditMatterTimeAndBilling::eventFilter(QObject* watched, QEvent* event)
{
    // Only plain Alt+G on the disbursement price or GST field is taken. Any other key, or Alt with
    // another modifier, goes to the base filter.
    if ((watched == m_disbPanel->price || watched == m_disbPanel->gst) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_G && key->modifiers() == Qt::AltModifier && m_entryType == EntryType::Disbursement) {
            gstCalculator();
            return true;
        }
    }
    return AppWindowManager::eventFilter(watched, event);
}

// --- actions ------------------------------------------------------------------------

Level EditMatterTimeAndBilling::newTimeEntry()
{
    // Sets the entry type before inserting, so the list opens the time panel.
    m_entryType = EntryType::Time;
    return m_list.Insert(false);
}

void EditMatterTimeAndBilling::startNamed(const QString& procedure, const QVariantList& args)
{
    // The start result is ignored; the procedure opens on its own.
    AppThreadManager().StartProcedureByName(procedure, args);
}

bool EditMatterTimeAndBilling::callNamed(const QString& procedure, const QVariantList& args)
{
    ThreadManagerClass& tm = AppThreadManager();
    // This window is passed first, ahead of the caller's arguments.
    QVariantList all{QVariant::fromValue<QObject*>(this)};
    all += args;
    const bool built = tm.hasProcedure(procedure);
    // Returns true only if the procedure is registered and the start reports Opened. The
    // registration is checked before the start.
    return tm.StartProcedureByName(procedure, all) == StartResult::Opened && built;
}

void EditMatterTimeAndBilling::showTimerMenu()
{
    QMenu menu(this);
    QAction* fresh = menu.addAction(QStringLiteral("New Timer"));
    QAction* resume = menu.addAction(QStringLiteral("Resume Existing Timer"));
    // The menu opens just under the Timer button. Dismissing it returns nothing, so no timer is
    // started.
    QAction* chosen = menu.exec(m_timer->mapToGlobal(QPoint(0, m_timer->height())));
    if (chosen == fresh)
        startTimer(false);
    else if (chosen == resume)
        startTimer(true);
}

Level EditMatterTimeAndBilling::startTimer(bool resume)
{
    if (!resume) {
        startNamed(QStringLiteral("UpdateWorkItemTimer"), {QString::number(m_jobCode), QStringLiteral("0")});
        return Level::Done;
    }
    const WorkItems& w = m_list.record<WorkItems>();
    // Resuming needs a selected record with a positive work item code that is not yet invoiced.
    if (m_list.selectedRecord() <= 0 || w.WORKITEMCODE <= 0 || w.InvoiceCode > 0) {
        showMessage(QStringLiteral("Resume Timer"),
                    QStringLiteral("No valid work item has been selected for it to be resumed"));
        return Level::Failed;
    }
    // Uses the record's own JobCode, not m_jobCode.
    startNamed(QStringLiteral("UpdateWorkItemTimer"), {QString::number(w.JobCode), QString::number(w.WORKITEMCODE)});
    return Level::Done;
}

void EditMatterTimeAndBilling::matterExpense()
{
    // Only the third argument is filled, with the job code. The first two are passed empty.
    startNamed(QStringLiteral("EditSpendMoney"), {QString(), QString(), QString::number(m_jobCode)});
}

void EditMatterTimeAndBilling::selectMacros()
{
    ThreadContext& ctx = context();
    // The global request is cleared for the macro run and restored afterwards. The list then
    // reloads without a forced reset.
    const Request before = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::None;
    SelectMacroRun(ctx, m_jobCode, this);
    ctx.GlobalRequest = before;
    m_list.Reset(false);
}

Level EditMatterTimeAndBilling::spellCheckAll()
{
    // Needs the Edit right. Only entries not yet on an invoice (InvoiceCode <= 0) are checked.
    if (security().CheckAccess(Right::Edit) != Level::Done)
        return Level::Failed;
    SpellCheckerClass checker;
    checker.Init(this, nullptr, true);
    return zarn::spellCheckAll(m_list, checker, WorkItems::CodeKey, &WorkItems::AdditionalText,
                               [](const WorkItems& w) { return w.InvoiceCode <= 0; });
}

void EditMatterTimeAndBilling::writeOffInvoice()
{
    // The invoice chosen in the Invoices tab.
    const int32_t invoice = static_cast<MatterInvoicesTab*>(m_invoiceTab)->selectedInvoice();
    // Zero means no invoice is selected in the Invoices tab.
    if (invoice == 0) {
        showMessage(QStringLiteral("Write Off"),
                    QStringLiteral("Select the invoice to write off in the Invoices tab first."));
        return;
    }
    // The result of the call is not checked; the window is reset either way.
    callNamed(QStringLiteral("UpdateInvoice"), {1, invoice});
    Reset(false);
}

void EditMatterTimeAndBilling::recalcTimeEntries()
{
    // Skipped without the Edit right or while an entry is being edited.
    if (security().CheckAccess(Right::Edit) != Level::Done || m_list.isEditing())
        return;
    // Reset(true) afterwards reads the matter again and reloads the list with the recalculated
    // entries.
    RecalcTimeEntries(context(), *m_matter, pricing(), this);
    Reset(true);
}

void EditMatterTimeAndBilling::updateContact()
{
    // After the contact editor, the solicitor is read again. If the read fails or finds nothing,
    // the old name stays.
    callNamed(QStringLiteral("UpdateContact"), {2, m_matter->FirmCode});
    std::optional<Person> p;
    if (Status s = context().file<Person>().fetch(p, Person::CodeKey, {m_matter->FirmCode}); !s)
        showFileError(s);
    if (p) {
        m_client = p;
        m_clientName->setText(p->ContactName.trimmed());
    }
    Reset(false);
}

void EditMatterTimeAndBilling::updateMatter()
{
    // refreshMatter keeps the old copy if the read fails, so the header shows the last short name
    // held.
    callNamed(QStringLiteral("UpdateMatter"), {2, m_jobCode});
    refreshMatter();
    m_shortName->setText(m_matter->ShortName.trimmed());
    Reset(false);
}

// The invoice of the tagged items.
void EditMatterTimeAndBilling::createInvoice()
{
    // Only the tagged items go to the invoice. The forced Reset that follows reads the matter
    // again as well.
    PrepareInvoice(context(), m_jobCode, m_list.tagList(), this);
    Reset(false);
    Reset(true);
}

void EditMatterTimeAndBilling::instantInvoice()
{
    PrepareInstantInvoice(context(), m_jobCode, this);
    Reset(false);
    Reset(true);
}

void EditMatterTimeAndBilling::draftInvoice()
{
    // Prints the tagged items marked "DRAFT". Only a plain Reset follows, without reading the
    // matter again.
    PrintInvoice(context(), m_jobCode, true, &m_list.tagList(), QStringLiteral("DRAFT"), this);
    Reset(false);
}

void EditMatterTimeAndBilling::setShowAll(bool)
{
    // While an entry is being edited, toggling the checkbox does not reload the list.
    if (!m_list.isEditing())
        Reset(true);
}

// --- registration ---------------------------------------------------------------------

void registerTimeBillingWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("EditMatterTimeAndBilling"), [&tm](const QVariantList& args) {
        // The first argument is trimmed and read as the job code; it is 0 when absent or not a
        // number. Only a second argument of exactly "1" after trimming starts tagging. For
        // example, {"1234", "1"} opens matter 1234 in tagging mode.
        const int32_t job = args.isEmpty() ? 0 : args.front().toString().trimmed().toInt();
        const bool tagging = args.size() > 1 && args[1].toString().trimmed() == QLatin1String("1");
        return tm.startWindow(new EditMatterTimeAndBilling(job, tagging));
    });
}

} // namespace zarn
