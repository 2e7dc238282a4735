#include "billing/timebilling/EditMatterTimeAndBilling.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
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
#include "billing/pricing/ConvertQuantity.h"
#include "billing/pricing/GetFormattedQuantity.h"
#include "billing/pricing/QuantitySettings.h"
#include "billing/receipts/windows/MatterReceiptsTab.h"
#include "billing/timebilling/RecalcTimeEntries.h"
#include "billing/timebilling/WorkItemEntry.h"
#include "billing/timecosting/SaveTimeEntry.h"
#include "billing/timecosting/TimeEntryChecks.h"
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
constexpr int32_t kDraftBit = 1 << 17;
constexpr int32_t kWriteOffBit = 1 << 18;
constexpr int32_t kReceiptsBit = 1 << 19;
constexpr int32_t kMatterBit = 1 << 20;
constexpr int32_t kContactBit = 1 << 21;

const QString kTimeCosting = QStringLiteral("Time Costing");

QString money(const Decimal& d)
{
    return Picture(u"@n$-17.2").format(d).trimmed();
}

QString number(const Decimal& d)
{
    return Picture(u"@n-10.2").format(d).trimmed();
}

QString accountLabelOf(ThreadContext& ctx, int32_t code)
{
    QString label;
    GetAccountDescription(ctx, code, &label);
    return label;
}

} // namespace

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

// --- the list -----------------------------------------------------------------------

Filter EditMatterTimeAndBilling::List::GetFilter()
{
    Filter f = Filter::eq(QStringLiteral("JobCode"), m_window.m_jobCode);
    if (!m_window.m_showAll->isChecked() || isTagging())
        f = f && Filter::eq(QStringLiteral("InvoiceCode"), 0);
    return f;
}

// One expander per load: each matter's macros are read once.
void EditMatterTimeAndBilling::List::prepareChunk(const std::vector<SourceRecord>&)
{
    if (!m_macros || !isLoading())
        m_macros.emplace(context());
}

Level EditMatterTimeAndBilling::List::FormatRecord()
{
    const WorkItems& w = record<WorkItems>();
    if (!m_macros)
        m_macros.emplace(context());
    ExpandedText = m_macros->expand(m_window.m_jobCode, w.AdditionalText);
    switch (w.ItemType) {
    case 1: ItemTypeText = QStringLiteral(" Work In Progress"); break;
    case 2: ItemTypeText = QStringLiteral("Matter Expense"); break;
    case 3: ItemTypeText = QStringLiteral("Interest"); break;
    default: ItemTypeText.clear(); break;
    }
    if (w.ItemType == 1)
        Extra = GetFormattedQuantity(quantityText(w.Quantity), w.QuantityType);
    else if (w.ItemType == 2)
        Extra = Picture(u"@n$-17.2").format(w.GST).trimmed();
    else
        Extra.clear();
    // A GST-free matter shows no GST; the record keeps what was worked out.
    const bool gstFree = m_window.m_matter && m_window.m_matter->GSTType == GST::Free;
    ShownPriceIncGST = gstFree ? w.Price : w.PriceIncGST;
    ShownGST = gstFree ? Decimal{0, 2} : w.GST;
    return Level::Done;
}

bool EditMatterTimeAndBilling::List::IsEditable()
{
    const WorkItems& w = record<WorkItems>();
    return TagEditListClass::IsEditable() && w.InvoiceCode <= 0 && w.ItemType != 2;
}

bool EditMatterTimeAndBilling::List::CanDuplicate()
{
    return m_window.m_entryType != EntryType::Disbursement && TagEditListClass::CanDuplicate();
}

Level EditMatterTimeAndBilling::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = TagEditListClass::FetchRecord(recordId, subId);
    if (l != Level::Done)
        return l;
    const WorkItems& w = record<WorkItems>();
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
    if (TagEditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    EditMatterTimeAndBilling& win = m_window;
    WorkItems& w = record<WorkItems>();
    if (!duplicate) {
        const int32_t code = w.WORKITEMCODE;
        w = WorkItems{};
        w.WORKITEMCODE = code;
        w.AdditionalText.clear();
        ThreadContext& ctx = context();
        if (win.m_entryType != EntryType::Disbursement) {
            w.ItemType = 1;
            w.Quantity = Decimal{1, 0};
            win.m_previousQuantityType = QStringLiteral("X");
            w.QuantityType = QStringLiteral("X");
            ConvertQuantity(defaultQuantityType(win.utility()), w.Quantity, w.QuantityType);
            win.m_previousQuantityType = w.QuantityType;
            // The one entering the time earns it.
            w.FEEEARNER = GlobalSecurity().GetUserId();
            win.m_sourceAccount.clear();
            win.m_expenseAccount.clear();
        } else {
            w.ItemType = 2;
            w.QuantityType = QStringLiteral("F");
            std::optional<System> sys;
            if (Status s = ctx.file<System>().fetch(sys, System::BarristerKey, {}); !s)
                showFileError(s);
            win.m_expenseAccount = accountLabelOf(ctx, sys ? sys->DISBURSEMENTACCOUNT : 0);
            win.m_sourceAccount = accountLabelOf(ctx, sys ? sys->CUSTRECEIPTSACCOUNT : 0);
        }
        w.ItemDate = DateTime::today();
    }
    w.InvoiceCode = 0;
    w.JobCode = win.m_jobCode;
    win.showRecord();
    return Level::Done;
}

void EditMatterTimeAndBilling::List::takeEditFields()
{
    EditMatterTimeAndBilling& win = m_window;
    WorkItems& w = record<WorkItems>();
    if (win.m_entryType == EntryType::Disbursement) {
        w.ItemDate = win.m_disbDate->date();
        w.Price = win.m_disbPrice->value();
        w.GST = win.m_disbGST->value();
        w.PriceIncGST = win.m_disbPriceInc->value();
        w.Quantity = w.Price;
        w.AdditionalText = win.m_disbText->toPlainText();
        w.Comment = win.m_disbComment->toPlainText();
        return;
    }
    w.ItemDate = win.m_date->date();
    w.ItemTime = win.m_time->currentData().toInt();
    w.QuantityType = win.m_quantityType->currentData().toString();
    w.Quantity = win.quantityOf(w.QuantityType);
    w.Price = win.m_price->value();
    w.PriceIncGST = win.m_priceInc->value();
    w.GST = w.PriceIncGST - w.Price;
    w.AdditionalText = win.m_text->toPlainText();
    w.Comment = win.m_comment->toPlainText();
}

// The notice about the hh:mm quantity type comes before every save until
// the user dismisses it.
Level EditMatterTimeAndBilling::List::SaveEdit()
{
    if (isEditing())
        showNewTimeFormatNotice(m_window.utility());
    return TagEditListClass::SaveEdit();
}

Level EditMatterTimeAndBilling::List::ValidateEdit()
{
    const Level l = m_window.m_entryType == EntryType::Disbursement ? validateDisbursement() : validateTimeEntry();
    m_window.showRecord();
    if (l != Level::Done && m_window.m_entryType == EntryType::Disbursement)
        m_window.m_disbGroup->show();
    return l;
}

Level EditMatterTimeAndBilling::List::validateTimeEntry()
{
    EditMatterTimeAndBilling& win = m_window;
    WorkItems& w = record<WorkItems>();
    const TimeEntryCheck c = checkTimeEntry(w, TimeEntryForm::InPlace, win.m_matter->GSTType, win.pricing().taxRate);
    switch (c.focus) {
    case TimeEntryField::Date: win.m_date->edit()->setFocus(); break;
    case TimeEntryField::Text: win.m_text->setFocus(); break;
    case TimeEntryField::Quantity: win.m_quantity->setFocus(); break;
    case TimeEntryField::QuantityType: win.m_quantityType->setFocus(); break;
    case TimeEntryField::Price: win.m_price->setFocus(); break;
    case TimeEntryField::PriceIncGST: win.m_priceInc->setFocus(); break;
    case TimeEntryField::None: break;
    }
    return c.ok ? Level::Done : Level::Failed;
}

Level EditMatterTimeAndBilling::List::validateDisbursement()
{
    EditMatterTimeAndBilling& win = m_window;
    ThreadContext& ctx = context();
    WorkItems& w = record<WorkItems>();
    const auto gstWindow = [&win](Decimal& price, Decimal& gst) { callGSTCalculator(&win, price, gst); };
    DisbursementAccounts accounts{win.m_sourceAccount, win.m_expenseAccount};
    const WorkItemCheck c = checkInPlaceDisbursement(ctx, w, accounts, win.pricing().taxRate, gstWindow);
    switch (c.focus) {
    case WorkItemField::Date: win.m_disbDate->edit()->setFocus(); break;
    case WorkItemField::Text: win.m_disbText->setFocus(); break;
    case WorkItemField::Price: win.m_disbPrice->setFocus(); break;
    case WorkItemField::GST: win.m_disbGST->setFocus(); break;
    default: break;
    }
    win.m_sourceAccount = accounts.source;
    return c.ok ? Level::Done : Level::Failed;
}

// Nothing is written until Save: then AfterWrite writes the entry in one
// transaction, a new disbursement as a matter expense of spend money with its
// payment and journal entry.
Level EditMatterTimeAndBilling::List::WriteRecord()
{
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
    const bool disbursement = w.ItemType == 2;
    Status s;
    switch (code) {
    case WriteCode::Delete:
        s = disbursement ? deleteDisbursement(ctx, w) : deleteTimeEntry(ctx, w, TimeEntryForm::InPlace);
        break;
    case WriteCode::Insert:
        if (disbursement) {
            int32_t itemCode = 0;
            s = postDisbursement(ctx, w, DisbursementAccounts{win.m_sourceAccount, win.m_expenseAccount}, &itemCode);
            if (s) {
                std::optional<WorkItems> stored;
                s = ctx.file<WorkItems>().fetch(stored, WorkItems::CodeKey, {itemCode});
                if (stored)
                    w = *stored;
            }
        } else {
            s = insertTimeEntry(ctx, w, TimeEntryForm::InPlace);
        }
        break;
    case WriteCode::Change: s = updateTimeEntry(ctx, w, TimeEntryForm::InPlace); break;
    case WriteCode::None: break;
    }
    if (!s) {
        if (!s.message.isEmpty())
            showMessage(s.title.isEmpty() ? kTimeCosting : s.title, s.message, Icon::Exclamation);
        return Level::Failed;
    }
    return Level::Done;
}

Level EditMatterTimeAndBilling::List::ModeChanged(Mode mode)
{
    m_window.setEditing(mode == Mode::Insert || mode == Mode::Change);
    return Level::Done;
}

Level EditMatterTimeAndBilling::List::StartTagging()
{
    const Level l = TagEditListClass::StartTagging();
    if (isTagging()) {
        m_window.setTagging(true);
        Reset(true);
    }
    return l;
}

Level EditMatterTimeAndBilling::List::EndEdit()
{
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
    if (m_quantitySlot < 0 || m_typeSlot < 0 || row.values.size() <= std::size_t(std::max(m_quantitySlot, m_typeSlot)))
        return;
    const FieldValue& q = row.values[std::size_t(m_quantitySlot)];
    const Decimal quantity = q.isDecimal() ? q.decimal() : Decimal::fromWhole(q.integer(), 2);
    m_quantities.add(quantity, row.values[std::size_t(m_typeSlot)].text());
    m_window.showTotals();
}

void EditMatterTimeAndBilling::List::ClearTotals()
{
    TagEditListClass::ClearTotals();
    m_quantities.clear();
    m_window.showTotals();
}

QString EditMatterTimeAndBilling::List::GetTitle()
{
    return (m_window.m_showAll->isChecked() ? QStringLiteral("All") : QStringLiteral("Unbilled"))
           + QStringLiteral(" Work Items and Disbursements for ")
           + (m_window.m_matter ? m_window.m_matter->Matter.trimmed() : QString());
}

QString EditMatterTimeAndBilling::List::GetRowText()
{
    return ExpandedText.left(100);
}

// --- the window ---------------------------------------------------------------------

EditMatterTimeAndBilling::EditMatterTimeAndBilling(int32_t jobCode, bool startTagging)
    : AppWindowManager(QStringLiteral("EditMatterTimeAndBilling")), m_jobCode(jobCode), m_tagAtStart(startTagging)
{
    m_matterRead = context().file<Matter>().fetch(m_matter, Matter::CodeKey, {jobCode});
    setThreadId(QStringLiteral("Time and Billing"), m_matter ? m_matter->ShortName : QString::number(jobCode));
    setSecurityArea(Area::TimeCosting);
    setHelpTopic(QStringLiteral("timeandbilling.htm"));
    setWindowTitle(QStringLiteral("Time and Billing"));
    setMinimumSize(640, 420);

    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    m_macrosItem = tools->addAction(QStringLiteral("Macros"));
    m_macrosItem->setShortcut(Qt::Key_F9);
    m_spellCheckItem = tools->addAction(QStringLiteral("Spell Check All"));
    m_spellCheckItem->setShortcut(Qt::Key_F8);
    m_writeOffItem = tools->addAction(QStringLiteral("Write Off Invoice"));
    m_recalcItem = tools->addAction(QStringLiteral("Re-Calc Time Entries"));
    for (QAction* a : {m_macrosItem, m_spellCheckItem})
        a->setShortcutContext(Qt::WindowShortcut);
    layout->setMenuBar(menuBar);

    // The header: solicitor and matter with their buttons.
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
    layout->addLayout(header);

    // The work in progress.
    m_sheet = new QTabWidget(this);
    m_wipTab = new QWidget;
    auto* wip = new QVBoxLayout(m_wipTab);
    auto* totals = new QHBoxLayout;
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
    m_showAll = new QCheckBox(QStringLiteral("Show Invoiced Items"), m_wipTab);
    totals->addWidget(m_showAll);
    wip->addLayout(totals);
    m_view = new QTableView(m_wipTab);
    m_view->setAccessibleName(QStringLiteral("Work in Progress"));
    wip->addWidget(m_view, 1);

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
    for (QPushButton* b : {m_insertWip, m_timer, m_insertDisb, m_change, m_delete, m_save, m_cancel, m_tagItem,
                           m_untagItem, m_tagAll, m_untagAll})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {m_startTagging, m_instantInvoice, m_draftInvoice, m_prepareInvoice, m_cancelTagging})
        buttons->addWidget(b);
    wip->addLayout(buttons);

    m_editControls = new QWidget(m_wipTab);
    auto* edit = new QVBoxLayout(m_editControls);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->addWidget(makeTimeGroup());
    edit->addWidget(makeDisbursementGroup());
    wip->addWidget(m_editControls);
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

    // "New Time Entry" says what is inserted before the list inserts it.
    connect(
        m_insertWip, &QPushButton::clicked, this, [this] { m_entryType = EntryType::Time; }, Qt::DirectConnection);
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
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(960, 640);
}

EditMatterTimeAndBilling::~EditMatterTimeAndBilling() = default;

QWidget* EditMatterTimeAndBilling::makeTimeGroup()
{
    m_timeGroup = new QWidget(m_editControls);
    auto* grid = new QGridLayout(m_timeGroup);
    grid->setContentsMargins(0, 0, 0, 0);
    m_date = new DateField(m_timeGroup);
    m_time = new QComboBox(m_timeGroup);
    const Picture timePicture(u"@T7");
    for (int k = 0; k < 48; ++k) {
        const int32_t value = 1 + k * 180000;
        m_time->addItem(timePicture.format(int64_t(value)).trimmed(), value);
    }
    m_quantity = new QLineEdit(m_timeGroup);
    m_quantityType = new QComboBox(m_timeGroup);
    const QStringList parts = QuantityType::Choices.toString().split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        m_quantityType->addItem(parts[i], parts[i + 1].mid(1));
    m_price = new MoneyField(QStringLiteral("@n-14.2"), m_timeGroup);
    m_priceInc = new MoneyField(QStringLiteral("@n-14.2"), m_timeGroup);
    m_text = new QPlainTextEdit(m_timeGroup);
    m_text->setTabChangesFocus(true);
    m_text->setFixedHeight(3 * m_text->fontMetrics().lineSpacing() + 2 * m_text->frameWidth() + 8);
    LongTextEntry::attach(m_text, [this](QWidget* from) { editInvoiceText(from); });
    m_comment = new QPlainTextEdit(m_timeGroup);
    m_comment->setTabChangesFocus(true);
    m_comment->setFixedHeight(m_text->height());
    m_editComment = new QPushButton(QStringLiteral("..."), m_timeGroup);
    m_editComment->setToolTip(QStringLiteral("Edit the notes"));

    const auto add = [this, grid](const QString& prompt, QWidget* w, int row, int column, int span = 1) {
        auto* label = new QLabel(prompt, m_timeGroup);
        label->setBuddy(w);
        grid->addWidget(label, row, column);
        grid->addWidget(w, row, column + 1, 1, span);
        return label;
    };
    add(QStringLiteral("Date"), m_date, 0, 0);
    add(QStringLiteral("Time"), m_time, 0, 2);
    add(QStringLiteral("Duration"), m_quantity, 0, 4);
    add(QStringLiteral("Type"), m_quantityType, 0, 6);
    add(QStringLiteral("Chrg Ex-GST"), m_price, 1, 0);
    m_priceIncPrompt = add(QStringLiteral("Chrg Inc-GST"), m_priceInc, 1, 2);
    add(QStringLiteral("Invoice Text"), m_text, 2, 0, 3);
    add(QStringLiteral("Notes"), m_comment, 2, 4, 2);
    grid->addWidget(m_editComment, 2, 7, Qt::AlignTop);

    connect(m_quantity, &QLineEdit::editingFinished, this, [this] {
        if (m_quantity->isModified()) {
            m_quantity->setModified(false);
            quantityChanged();
        }
    });
    connect(m_quantityType, &QComboBox::activated, this, [this] { quantityTypeChanged(); });
    connect(m_price, &QLineEdit::editingFinished, this, [this] { priceChanged(); });
    connect(m_priceInc, &QLineEdit::editingFinished, this, [this] { priceIncGSTChanged(); });
    connect(m_editComment, &QPushButton::clicked, this, [this] { editComment(); });
    return m_timeGroup;
}

QWidget* EditMatterTimeAndBilling::makeDisbursementGroup()
{
    m_disbGroup = new QWidget(m_editControls);
    auto* grid = new QGridLayout(m_disbGroup);
    grid->setContentsMargins(0, 0, 0, 0);
    m_disbDate = new DateField(m_disbGroup);
    m_disbPrice = new MoneyField(QStringLiteral("@n-14.2"), m_disbGroup);
    m_disbGST = new MoneyField(QStringLiteral("@n-14.2"), m_disbGroup);
    m_gstButton = new QPushButton(QStringLiteral("GST"), m_disbGroup);
    m_gstButton->setToolTip(QStringLiteral("GST Calculator (Alt+G)"));
    m_disbPriceInc = new MoneyField(QStringLiteral("@n-14.2"), m_disbGroup);
    m_disbText = new QPlainTextEdit(m_disbGroup);
    m_disbText->setTabChangesFocus(true);
    m_disbText->setFixedHeight(3 * m_disbText->fontMetrics().lineSpacing() + 2 * m_disbText->frameWidth() + 8);
    m_disbComment = new QPlainTextEdit(m_disbGroup);
    m_disbComment->setTabChangesFocus(true);
    m_disbComment->setFixedHeight(m_disbText->height());
    const auto add = [this, grid](const QString& prompt, QWidget* w, int row, int column, int span = 1) {
        auto* label = new QLabel(prompt, m_disbGroup);
        label->setBuddy(w);
        grid->addWidget(label, row, column);
        grid->addWidget(w, row, column + 1, 1, span);
    };
    add(QStringLiteral("Date"), m_disbDate, 0, 0);
    add(QStringLiteral("Chrg Ex-GST"), m_disbPrice, 0, 2);
    add(QStringLiteral("GST"), m_disbGST, 0, 4);
    grid->addWidget(m_gstButton, 0, 6);
    add(QStringLiteral("Chrg Inc-GST"), m_disbPriceInc, 0, 7);
    add(QStringLiteral("Invoice Text"), m_disbText, 1, 0, 3);
    add(QStringLiteral("Notes"), m_disbComment, 1, 4, 4);
    for (QWidget* w : {static_cast<QWidget*>(m_disbPrice), static_cast<QWidget*>(m_disbGST)})
        w->installEventFilter(this);
    connect(m_disbPrice, &QLineEdit::editingFinished, this, [this] { disbursementPriceChanged(); });
    connect(m_disbGST, &QLineEdit::editingFinished, this, [this] { disbursementGSTChanged(); });
    connect(m_gstButton, &QPushButton::clicked, this, [this] { gstCalculator(); });
    return m_disbGroup;
}

// The matter's invoices, with their totals and buttons.
QWidget* EditMatterTimeAndBilling::makeInvoicesTab()
{
    auto* tab = new MatterInvoicesTab(*this, m_jobCode);
    connect(tab, &MatterInvoicesTab::invoicesChanged, this, [this] { Reset(true); });
    return tab;
}

// The receipts and credits that touch the matter.
QWidget* EditMatterTimeAndBilling::makeReceiptsTab()
{
    auto* tab = new MatterReceiptsTab(*this, m_jobCode);
    connect(tab, &MatterReceiptsTab::receiptsChanged, this, [this] { Reset(true); });
    return tab;
}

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
    m_estimate = estimateText(m_matter->EstimateFromTotal, m_matter->EstimateToTotal);
    refreshMatter();

    List& l = m_list;
    l.InitFile<WorkItems>(*this, WorkItems::CodeKey, QStringLiteral("WORKITEMCODE"), false);
    l.TEXTFIELD = [&l] { return l.ExpandedText; };
    l.InitView();
    l.SetQueueFields();
    l.SetTagFields(true, {.tagItem = m_tagItem,
                          .untagItem = m_untagItem,
                          .tagAll = m_tagAll,
                          .untagAll = m_untagAll,
                          .taggingOff = m_cancelTagging,
                          .taggingOn = m_startTagging});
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
    l.AddField({.FIELDNAME = "WKI:AdditionalText", .FIELDDESC = "Text", .field = "AdditionalText"});
    l.AddField(
        {.FIELDNAME = "WKI:GST", .FIELDDESC = "GST", .FIELDDATATYPE = "DECIMAL", .PICTURESTR = "@n12.2", .value = [&l] {
             return FieldValue(l.ShownGST);
         }});
    l.AddField({.FIELDNAME = "WKI:Quantity", .FIELDDESC = "Quantity", .PICTURESTR = "@n12.2", .field = "Quantity"});
    l.AddField({.FIELDNAME = "WKI:QuantityType", .FIELDDESC = "Quantity Type", .field = "QuantityType"});
    l.AddField({.FIELDNAME = "WKI:Comment", .FIELDDESC = "Notes", .PICTURESTR = "@s255", .field = "Comment"});
    l.AddField({.FIELDNAME = "WKI:WorkItemCode", .FIELDDESC = "Work Item", .field = "WORKITEMCODE"});
    if (const ListField* f = l.fieldNamed(QStringLiteral("WKI:Quantity")))
        l.m_quantitySlot = f->slot;
    if (const ListField* f = l.fieldNamed(QStringLiteral("WKI:QuantityType")))
        l.m_typeSlot = f->slot;
    l.AddSummaryColumn(QStringLiteral("WKI:Price"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_wipTotal->setText(money(d)); });
    l.AddSummaryColumn(QStringLiteral("WKI:PriceIncGST"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_wipTotalIncGST->setText(money(d)); });
    for (const TableDef* t : {&WorkItems::table(), &Expenditure::table(), &Matter::table()})
        l.AddLogoutFile(t);
    l.SetHotKeys();
    l.setSecurity(&security());

    // Rights: the tag right is right 1 of "Invoices".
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
    security().ResetAllowed();
    security().ApplySecurity();
    applyRights();

    offerCopyPastePopup(this);
    // Grouped by invoice number (counted without the tag column).
    l.GroupBy(7);
    setTagging(false);
    setEditing(false);
    return Level::Done;
}

void EditMatterTimeAndBilling::Open()
{
    AppWindowManager::Open();
    if (m_tagAtStart)
        QTimer::singleShot(0, this, [this] {
            if (!m_list.isEditing() && m_list.CheckAccess(Right::Tag))
                m_list.StartTagging();
        });
}

void EditMatterTimeAndBilling::Reset(bool force)
{
    if (force)
        refreshMatter();
    AppWindowManager::Reset(force); // the list with the window's other components
}

void EditMatterTimeAndBilling::refreshMatter()
{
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
    if (context().file<System>().fetch(sys, System::BarristerKey, {}) && sys)
        return PricingSettings::of(*sys);
    return {.taxRate = practiceSession().GSTRate};
}

// The tabs follow the rights their pages were given.
void EditMatterTimeAndBilling::applyRights()
{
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
    for (QWidget* w :
         {static_cast<QWidget*>(m_insertDisb), static_cast<QWidget*>(m_timer), static_cast<QWidget*>(m_showAll),
          static_cast<QWidget*>(m_updateClient), static_cast<QWidget*>(m_updateMatter),
          static_cast<QWidget*>(m_instantInvoice), static_cast<QWidget*>(m_prepareInvoice),
          static_cast<QWidget*>(m_draftInvoice), static_cast<QWidget*>(m_startTagging)})
        w->setEnabled(!editing);
    m_sheet->setTabEnabled(m_sheet->indexOf(m_invoiceTab), !editing);
    m_sheet->setTabEnabled(m_sheet->indexOf(m_receiptsTab), !editing);
    m_editControls->setVisible(true);
    if (editing) {
        showGroups();
        if (m_entryType == EntryType::Disbursement)
            m_disbDate->edit()->setFocus();
        else
            m_date->edit()->setFocus();
        return;
    }
    if (m_list.isTagging())
        return;
    m_showAll->setVisible(true);
    m_insertDisb->setVisible(true);
    m_timer->setVisible(true);
    for (QPushButton* b : {m_instantInvoice, m_prepareInvoice, m_draftInvoice}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    for (QObject* o :
         {static_cast<QObject*>(m_updateClient), static_cast<QObject*>(m_updateMatter),
          static_cast<QObject*>(m_insertDisb), static_cast<QObject*>(m_startTagging), static_cast<QObject*>(m_timer)})
        security().SetControlState(o);
    applyRights();
    showGroups();
}

void EditMatterTimeAndBilling::setTagging(bool tagging)
{
    m_showAll->setVisible(!tagging);
    m_showAll->setEnabled(!tagging);
    m_insertDisb->setVisible(!tagging);
    m_timer->setVisible(!tagging);
    for (QPushButton* b : {m_instantInvoice, m_prepareInvoice, m_draftInvoice}) {
        b->setVisible(tagging);
        b->setEnabled(tagging);
        if (tagging)
            security().SetControlState(b);
    }
    m_editControls->setVisible(!tagging);
}

// The group of the entry's kind shows; a GST-free matter's time entries show no price including GST.
void EditMatterTimeAndBilling::showGroups()
{
    const bool disbursement = m_entryType == EntryType::Disbursement;
    m_timeGroup->setVisible(!disbursement);
    m_disbGroup->setVisible(disbursement);
    const bool gstFree = m_matter && m_matter->GSTType == GST::Free;
    m_priceInc->setVisible(!gstFree);
    m_priceIncPrompt->setVisible(!gstFree);
}

void EditMatterTimeAndBilling::showRecord()
{
    const WorkItems& w = m_list.record<WorkItems>();
    if (m_entryType == EntryType::Disbursement) {
        m_disbDate->setDate(w.ItemDate);
        m_disbText->setPlainText(w.AdditionalText);
        m_disbComment->setPlainText(w.Comment);
        showDisbursementAmounts();
    } else {
        m_date->setDate(w.ItemDate);
        int i = m_time->findData(w.ItemTime);
        if (i < 0 && w.ItemTime != 0) {
            m_time->addItem(Picture(u"@T7").format(int64_t(w.ItemTime)).trimmed(), w.ItemTime);
            i = m_time->count() - 1;
        }
        m_time->setCurrentIndex(std::max(i, 0));
        const int t = m_quantityType->findData(w.QuantityType.trimmed());
        m_quantityType->setCurrentIndex(t >= 0 ? t : 0);
        showQuantity(w.Quantity, w.QuantityType);
        showAmounts({w.Price, w.GST, w.PriceIncGST});
        m_text->setPlainText(w.AdditionalText);
        m_comment->setPlainText(w.Comment);
    }
    showGroups();
}

void EditMatterTimeAndBilling::showAmounts(const TimeEntryPrice& p)
{
    m_price->setValue(p.price);
    m_priceInc->setValue(p.priceIncGST);
}

void EditMatterTimeAndBilling::showDisbursementAmounts()
{
    const WorkItems& w = m_list.record<WorkItems>();
    m_disbPrice->setValue(w.Price);
    m_disbGST->setValue(w.GST);
    m_disbPriceInc->setValue(w.PriceIncGST);
}

Decimal EditMatterTimeAndBilling::quantityOf(const QString& type) const
{
    const std::optional<QuantityEntry> e = quantityEntryFor(type);
    return readQuantity(m_quantity->text(), e ? e->picture : QStringLiteral("@n17.2"));
}

void EditMatterTimeAndBilling::showQuantity(const Decimal& quantity, const QString& type)
{
    const std::optional<QuantityEntry> e = quantityEntryFor(type);
    m_quantity->setText(Picture(e ? e->picture : QStringLiteral("@n17.2")).format(quantity).trimmed());
}

void EditMatterTimeAndBilling::repriceTimeEntry()
{
    WorkItems& w = m_list.record<WorkItems>();
    w.QuantityType = m_quantityType->currentData().toString();
    w.Quantity = quantityOf(w.QuantityType);
    const TimeEntryPrice p = CalculateTimeEntry(context(), pricing(), TimeEntryInput::of(w));
    w.Price = p.price;
    w.GST = p.gst;
    w.PriceIncGST = p.priceIncGST;
    showAmounts(p);
}

void EditMatterTimeAndBilling::quantityChanged()
{
    repriceTimeEntry();
}

void EditMatterTimeAndBilling::quantityTypeChanged()
{
    const QString type = m_quantityType->currentData().toString();
    if (QuantityType::code(type) == 0) {
        showMessage(kTimeCosting,
                    QStringLiteral(
                        "You must specify what type of item it is.|D - Day, M - Minutes, H - Hour, F - Fixed"),
                    Icon::Information);
        m_quantityType->setFocus();
        return;
    }
    Decimal quantity = quantityOf(m_previousQuantityType);
    QString current = m_previousQuantityType;
    ConvertQuantity(type, quantity, current);
    m_previousQuantityType = type;
    showQuantity(quantity, type);
    repriceTimeEntry();
}

void EditMatterTimeAndBilling::priceChanged()
{
    showAmounts(TimeEntryPrice::fromPrice(m_price->value(), pricing().taxRate));
}

void EditMatterTimeAndBilling::priceIncGSTChanged()
{
    showAmounts(TimeEntryPrice::fromPriceIncGST(m_priceInc->value(), pricing().taxRate));
}

void EditMatterTimeAndBilling::disbursementPriceChanged()
{
    WorkItems& w = m_list.record<WorkItems>();
    const TimeEntryPrice p = TimeEntryPrice::fromPrice(m_disbPrice->value(), pricing().taxRate);
    w.Price = p.price;
    w.GST = p.gst;
    w.PriceIncGST = p.priceIncGST;
    showDisbursementAmounts();
}

void EditMatterTimeAndBilling::disbursementGSTChanged()
{
    WorkItems& w = m_list.record<WorkItems>();
    const TimeEntryPrice p = TimeEntryPrice::withGST(m_disbPrice->value(), m_disbGST->value());
    w.Price = p.price;
    w.GST = p.gst;
    w.PriceIncGST = p.priceIncGST;
    showDisbursementAmounts();
}

void EditMatterTimeAndBilling::gstCalculator()
{
    if (m_entryType != EntryType::Disbursement || !m_list.isEditing())
        return;
    WorkItems& w = m_list.record<WorkItems>();
    w.Price = m_disbPrice->value();
    w.GST = m_disbGST->value();
    callGSTCalculator(this, w.Price, w.GST);
    w.PriceIncGST = w.Price + w.GST;
    showDisbursementAmounts();
}

void EditMatterTimeAndBilling::editInvoiceText(QWidget* cameFrom)
{
    if (!m_list.isEditing())
        return;
    WorkItems& w = m_list.record<WorkItems>();
    w.AdditionalText =
        UpdateAdditionalText(context(), m_jobCode, QStringLiteral("Invoice Text"), m_text->toPlainText(), 10000, this);
    m_text->setPlainText(w.AdditionalText);
    // Coming back from the fields after the text goes on backwards.
    const bool after = cameFrom == m_comment || cameFrom == m_editComment;
    QWidget* next = after && m_priceInc->isVisible() ? static_cast<QWidget*>(m_priceInc) : m_comment;
    next->setFocus();
    // The window takes its focus back once the editor has gone: move on after that.
    QTimer::singleShot(0, next, [next] { next->setFocus(); });
}

void EditMatterTimeAndBilling::editComment()
{
    WorkItems& w = m_list.record<WorkItems>();
    w.Comment = UpdateAdditionalText(context(), 0, QStringLiteral("WIP Notes"), m_comment->toPlainText(), 10000, this);
    m_comment->setPlainText(w.Comment);
}

bool EditMatterTimeAndBilling::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_disbPrice || watched == m_disbGST) && event->type() == QEvent::KeyPress) {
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
    m_entryType = EntryType::Time;
    return m_list.Insert(false);
}

void EditMatterTimeAndBilling::startNamed(const QString& procedure, const QVariantList& args)
{
    AppThreadManager().StartProcedureByName(procedure, args);
}

bool EditMatterTimeAndBilling::callNamed(const QString& procedure, const QVariantList& args)
{
    ThreadManagerClass& tm = AppThreadManager();
    QVariantList all{QVariant::fromValue<QObject*>(this)};
    all += args;
    const bool built = tm.hasProcedure(procedure);
    return tm.StartProcedureByName(procedure, all) == StartResult::Opened && built;
}

void EditMatterTimeAndBilling::showTimerMenu()
{
    QMenu menu(this);
    QAction* fresh = menu.addAction(QStringLiteral("New Timer"));
    QAction* resume = menu.addAction(QStringLiteral("Resume Existing Timer"));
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
    if (m_list.selectedRecord() <= 0 || w.WORKITEMCODE <= 0 || w.InvoiceCode > 0) {
        showMessage(QStringLiteral("Resume Timer"),
                    QStringLiteral("No valid work item has been selected for it to be resumed"));
        return Level::Failed;
    }
    startNamed(QStringLiteral("UpdateWorkItemTimer"), {QString::number(w.JobCode), QString::number(w.WORKITEMCODE)});
    return Level::Done;
}

void EditMatterTimeAndBilling::matterExpense()
{
    startNamed(QStringLiteral("EditSpendMoney"), {QString(), QString(), QString::number(m_jobCode)});
}

void EditMatterTimeAndBilling::selectMacros()
{
    ThreadContext& ctx = context();
    const Request before = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::None;
    SelectMacroRun(ctx, m_jobCode, this);
    ctx.GlobalRequest = before;
    m_list.Reset(false);
}

Level EditMatterTimeAndBilling::spellCheckAll()
{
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
    if (invoice == 0) {
        showMessage(QStringLiteral("Write Off"),
                    QStringLiteral("Select the invoice to write off in the Invoices tab first."));
        return;
    }
    callNamed(QStringLiteral("UpdateInvoice"), {1, invoice});
    Reset(false);
}

void EditMatterTimeAndBilling::recalcTimeEntries()
{
    if (security().CheckAccess(Right::Edit) != Level::Done || m_list.isEditing())
        return;
    RecalcTimeEntries(context(), *m_matter, pricing(), this);
    Reset(true);
}

void EditMatterTimeAndBilling::updateContact()
{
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
    callNamed(QStringLiteral("UpdateMatter"), {2, m_jobCode});
    refreshMatter();
    m_shortName->setText(m_matter->ShortName.trimmed());
    Reset(false);
}

// The invoice of the tagged items.
void EditMatterTimeAndBilling::createInvoice()
{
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
    PrintInvoice(context(), m_jobCode, true, &m_list.tagList(), QStringLiteral("DRAFT"), this);
    Reset(false);
}

void EditMatterTimeAndBilling::setShowAll(bool)
{
    if (!m_list.isEditing())
        Reset(true);
}

// --- registration ---------------------------------------------------------------------

void registerTimeBillingWindows(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("EditMatterTimeAndBilling"), [&tm](const QVariantList& args) {
        const int32_t job = args.isEmpty() ? 0 : args.front().toString().trimmed().toInt();
        const bool tagging = args.size() > 1 && args[1].toString().trimmed() == QLatin1String("1");
        return tm.startWindow(new EditMatterTimeAndBilling(job, tagging));
    });
}

} // namespace zarn
