/*
 * Shows the invoice list window: a filterable, taggable list of invoices with age colouring,
 * running totals and buttons that start other invoice procedures on the selected invoice.
 * EditInvoices holds the filter state (period choice, date range, outstanding-only, ex-GST). The
 * nested List reads that state in GetFilter, FormatRecord and GetTitle, and each setter changes it
 * and then calls m_list.Reset(true). Rows are formatted per chunk: prepareChunk reads the matter
 * and solicitor names for the whole chunk in one query, and FormatRecord computes age and total
 * from the record. Init binds the list to the widgets the constructor made, then adds columns,
 * summaries and security controls.
 */
#include "billing/invoices/windows/EditInvoices.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "billing/invoices/InvoiceChanges.h"
#include "billing/invoices/InvoicePreparation.h"
#include "billing/invoices/windows/AllocateCreditsToInvoice.h"
#include "billing/invoices/windows/InterestInvoice.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "billing/invoices/windows/UpdateInvoice.h"
#include "dictionary/JoinedRead.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "framework/list/ListDelegate.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Tested as a bit of the Invoices area permissions in updateButtons, and passed to AddControl for
// both write-off controls.
constexpr int32_t kWriteOffRight = 4096;
// Bits handed to AddControl together with another area and right for the receipt and letter
// controls.
constexpr int32_t kReceiptBit = 1 << 20, kLettersBit = 1 << 21;
// List columns (the tag column is 1).
constexpr int kOutstandingColumn = 8;

// A date as display text, with the picture's padding trimmed.
QString dateText(int32_t d)
{
    return Picture(u"@d17").format(int64_t(d)).trimmed();
}

} // namespace

// The upper date bound used when no period limits the list.
int32_t EditInvoices::kLastDate()
{
    return DateTime::fromQDate(QDate(2099, 1, 1));
}

// Period bounds are inclusive and relative to today t. For example, with t = 1000, Days31To60
// gives 940–969 and Days0To30 gives 970–1000. DateRange returns the range the fields hold.
EditInvoices::Range EditInvoices::rangeFor(Show show, int32_t t, Range given)
{
    switch (show) {
    case Days0To30: return {t - 30, t};
    case Days31To60: return {t - 60, t - 31};
    case Days61To90: return {t - 90, t - 61};
    case Days90Plus: return {0, t - 91};
    case DateRange: return given;
    case AllInvoices:
    default: return {0, kLastDate()};
    }
}

// --- the list ----------------------------------------------------------------------------

Filter EditInvoices::List::GetFilter()
{
    // Invoice date within m_start..m_end inclusive, with a positive outstanding amount also
    // required when outstanding-only is on.
    Filter f = Filter::ge(QStringLiteral("InvoiceDate"), m_window.m_start)
               && Filter::le(QStringLiteral("InvoiceDate"), m_window.m_end);
    if (m_window.m_onlyOutstanding)
        f = Filter::gt(QStringLiteral("AmountOutstanding"), 0) && f;
    return f;
}

// The matters' short names and their solicitors' names, in one read: the
// list needs no more of them. False when the read failed (reported).
bool EditInvoices::List::readMatterNames(const std::vector<int32_t>& jobs)
{
    // Builds a JSON array for json_each. Job codes {12, 34} give "[12,34," and the last comma is
    // then replaced, giving "[12,34]".
    QByteArray list = "[";
    for (const int32_t job : jobs)
        list += QByteArray::number(job) + ',';
    list.back() = ']';
    // The LEFT JOIN keeps matters with no firm (FirmCode 0) or no matching contact, so each job
    // still gets a short name.
    JoinedRead q(context(), uR"(SELECT {m.JobCode}, {m.ShortName}, {f.ContactName} FROM {Matter m}
        LEFT JOIN {Contact f} ON {m.FirmCode} <> 0 AND {f.ContactCode} = {m.FirmCode}
        WHERE {m.JobCode} IN (SELECT value FROM json_each(?1)))");
    q.bind(1, QString::fromLatin1(list));
    while (q.next())
        m_matters.insert(q.integer(0), {q.text(1), q.text(2)});
    reportReadFailure(q.status());
    return q.status().isOk();
}

// One read per chunk for its matters and their solicitors.
void EditInvoices::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    // The cache holds only the current chunk's matters. m_chunkToday fixes one "today" for every
    // row of the chunk.
    m_matters.clear();
    m_chunkToday = DateTime::today();
    std::vector<int32_t> jobs;
    jobs.reserve(chunk.size());
    for (const SourceRecord& r : chunk)
        jobs.push_back(r.record.as<Invoice>().JobCode);
    if (!jobs.empty())
        readMatterNames(jobs);
}

Level EditInvoices::List::FormatRecord()
{
    const Invoice& inv = record<Invoice>();
    // While loading, every row of a chunk ages against the date captured in prepareChunk.
    // Otherwise, or if none was captured, the current date is used.
    const int32_t today = isLoading() && m_chunkToday ? m_chunkToday : DateTime::today();
    // The age counts the invoice date itself: an invoice dated today with money outstanding is 1
    // day old. A fully paid one shows 0.
    Age = inv.AmountOutstanding.sign() > 0 ? today - inv.InvoiceDate + 1 : 0;
    // The total includes GST unless the ex-GST view is on.
    Total = m_window.m_showExGST ? inv.InvoiceTotal : inv.InvoiceTotal + inv.GST;
    // A record of no chunk (one refreshed alone) reads its own.
    auto it = m_matters.constFind(inv.JobCode);
    // A matter missing from the chunk cache is read alone and added to the cache. If that read
    // fails, the name columns stay empty.
    if (it == m_matters.constEnd() && readMatterNames({inv.JobCode}))
        it = m_matters.constFind(inv.JobCode);
    const bool found = it != m_matters.constEnd();
    MatterName = found ? it->shortName : QString();
    // Built once and shared by every call.
    static const Picture number(u"@n08");
    RowText = QStringLiteral("Inv #:") + number.format(int64_t(inv.InvoiceCode)) + QStringLiteral(" - ")
              + MatterName.trimmed();
    SolicitorName = found ? it->solicitor : QString();
    return Level::Done;
}

// Interest invoices show green; the outstanding amount darkens with age.
// Each colour has its selected form, so a selected row keeps its meaning.
QVariant EditInvoices::List::cellData(const DisplayRow& row, int listColumn, int role) const
{
    // Colours only the first line of data rows, and for both the normal and selected foreground
    // roles. Anything else falls through to the base class.
    const bool selected = role == ListDelegate::SelectedForegroundRole;
    if ((role == Qt::ForegroundRole || selected) && !row.header && row.lineNo == 1) {
        const auto value = [&](const char* name) -> const FieldValue* {
            const ListField* f = fieldNamed(QString::fromLatin1(name));
            return f && f->slot < int(row.values.size()) ? &row.values[std::size_t(f->slot)] : nullptr;
        };
        const FieldValue* parent = value("INV:ParentInvoiceCode");
        // An invoice with a parent invoice code above zero is green in every column, and this
        // overrides the age colours.
        if (parent && parent->integer() > 0)
            return selected ? QColor(0x00, 0xFF, 0x00) : QColor(0x00, 0x80, 0x00);
        // Only the outstanding column is coloured by age. For example, age 45 is blue, 75 is
        // orange, 120 is brown and 200 is red. Red and orange look the same when selected. Age 30
        // or less keeps the default colour.
        if (listColumn == kOutstandingColumn)
            if (const FieldValue* age = value("LOC:Age")) {
                const int64_t a = age->integer();
                if (a > 180 || a < -10000)
                    return QColor(0xFF, 0x00, 0x00);
                if (a > 90)
                    return selected ? QColor(0xA0, 0x80, 0x00) : QColor(0x80, 0x40, 0x00);
                if (a > 60)
                    return QColor(0xFF, 0x80, 0x00);
                if (a > 30)
                    return selected ? QColor(0xA0, 0xA0, 0xFF) : QColor(0x00, 0x00, 0xFF);
            }
    }
    return TagEditListClass::cellData(row, listColumn, role);
}

void EditInvoices::List::nameRows()
{
    // The row as the delete question and the tags name it.
    TEXTFIELD = [this] { return RowText; };
}

QString EditInvoices::List::GetTitle()
{
    QString title = m_window.m_onlyOutstanding ? QStringLiteral("Outstanding Invoices") : QStringLiteral("Invoices");
    // For example, outstanding-only with Days31To60 gives "Outstanding Invoices 31 - 60 days old".
    // AllInvoices puts "All " in front instead.
    switch (m_window.m_choice) {
    case AllInvoices: title = QStringLiteral("All ") + title; break;
    case Days0To30: title += QStringLiteral(" 0 - 30 days old"); break;
    case Days31To60: title += QStringLiteral(" 31 - 60 days old"); break;
    case Days61To90: title += QStringLiteral(" 61 - 90 days old"); break;
    case Days90Plus: title += QStringLiteral(" 90 plus days old"); break;
    case DateRange:
        title += QStringLiteral(" issued between ") + dateText(m_window.m_start) + QStringLiteral(" and ")
                 + dateText(m_window.m_end);
        break;
    }
    if (m_window.m_showExGST)
        title += QStringLiteral(" (GST Exclusive)");
    return title;
}

Level EditInvoices::List::CallEditProcedure(Request request)
{
    // Only Change is handled here; other requests fail. After the invoice form closes, the record
    // is fetched again by code, and the edit counts as failed if it can't be fetched.
    if (request != Request::Change)
        return Level::Failed;
    const int32_t code = record<Invoice>().InvoiceCode;
    UpdateInvoice(context(), Request::Change, code, false, &m_window);
    return FetchRecord(code, 0) == Level::Done ? Level::Done : Level::Failed;
}

void EditInvoices::List::SetButtonStates()
{
    // Each of these overrides lets the base class change the list state first, then re-syncs the
    // window's own buttons to it.
    TagEditListClass::SetButtonStates();
    m_window.updateButtons();
}

Level EditInvoices::List::StartTagging()
{
    const Level l = TagEditListClass::StartTagging();
    m_window.updateButtons();
    return l;
}

Level EditInvoices::List::EndEdit()
{
    const Level l = TagEditListClass::EndEdit();
    m_window.updateButtons();
    return l;
}

// --- the window --------------------------------------------------------------------------

EditInvoices::EditInvoices(int32_t startDate, int32_t endDate)
    : AppWindowManager(QStringLiteral("EditInvoices")), m_snapshot(startDate > 0 && endDate > 0)
{
    // Snapshot mode applies only when both dates are positive; it fixes the list to that date
    // range with outstanding-only off.
    const QString title = m_snapshot ? QStringLiteral("Snap Shot - Invoices") : QStringLiteral("Invoices");
    setThreadId(title);
    setSecurityArea(Area::Invoices);
    setWindowTitle(title);
    setHelpTopic(QStringLiteral("invoicing.htm"));
    setMinimumSize(400, 200);
    if (m_snapshot) {
        m_choice = DateRange;
        m_onlyOutstanding = false;
        m_start = startDate;
        m_end = endDate;
    } else {
        m_start = 0;
        m_end = kLastDate();
    }

    auto* menuBar = new QMenuBar(this);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    m_toolsWriteOff = tools->addAction(QStringLiteral("Write Off"));
    m_toolsInterest = tools->addAction(QStringLiteral("Calculate Interest"));
    m_toolsCredits = tools->addAction(QStringLiteral("Check for Credits"));
    m_toolsJournal = tools->addAction(QStringLiteral("Make Journal Entry"));

    auto* options = new QWidget(this);
    m_show = new QComboBox(options);
    m_show->addItems({QStringLiteral("All Invoices"), QStringLiteral("0 - 30 days old"),
                      QStringLiteral("31 - 60 days old"), QStringLiteral("61 - 90 days old"),
                      QStringLiteral("90 plus days old"), QStringLiteral("Date Range")});
    // Combo index i corresponds to Show(i + 1). The same mapping is used in setShow and the
    // activated handler.
    m_show->setCurrentIndex(int(m_choice) - 1);
    m_outstandingOnly = new QCheckBox(QStringLiteral("Outstanding Only"), options);
    m_outstandingOnly->setChecked(m_onlyOutstanding);
    m_exGST = new QCheckBox(QStringLiteral("Show as Ex-GST"), options);
    m_rangeGroup = new QGroupBox(QStringLiteral("Date Range"), options);
    m_startField = new DateField(m_rangeGroup);
    m_endField = new DateField(m_rangeGroup);
    m_startField->setDate(m_start);
    m_endField->setDate(m_end);
    auto* rangeRow = new QHBoxLayout(m_rangeGroup);
    rangeRow->addWidget(m_startField);
    rangeRow->addWidget(new QLabel(QStringLiteral("to"), m_rangeGroup));
    rangeRow->addWidget(m_endField);
    m_config = new QPushButton(QStringLiteral("Configure"), options);
    auto* optionsRow = new QHBoxLayout(options);
    optionsRow->setContentsMargins(0, 0, 0, 0);
    optionsRow->addWidget(m_show);
    optionsRow->addWidget(m_outstandingOnly);
    optionsRow->addWidget(m_exGST);
    optionsRow->addWidget(m_rangeGroup);
    optionsRow->addStretch();
    optionsRow->addWidget(m_config);

    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Invoices"));

    const auto button = [this](const char* text) { return new QPushButton(QString::fromUtf8(text), this); };
    m_create = button("Create Invoice");
    m_change = button("Invoice Details");
    m_delete = button("Delete Invoice");
    m_receipt = button("New Receipt");
    m_print = button("Generate Invoice");
    m_documents = button("Documents");
    m_multiDocuments = button("Multiple Documents");
    m_writeOff = button("Write Off");
    m_tagging = button("Tagging");
    m_tag = button("Tag");
    m_untag = button("Untag");
    m_tagAll = button("Tag All");
    m_untagAll = button("Untag All");
    m_finishTagging = button("Finish Tagging");
    m_close = button("Close");
    // Shown only while tagging; updateButtons swaps it with the single-invoice buttons.
    m_multiDocuments->hide();

    // The sums of the listed invoices.
    auto* totals = new QHBoxLayout;
    totals->addStretch();
    const auto sum = [this, totals](const QString& caption) {
        auto* value = new QLabel(this);
        value->setFrameShape(QFrame::StyledPanel);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Sized to fit a large formatted amount plus margin.
        value->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("$99,999,999.99")) + 12);
        value->setAccessibleName(caption);
        auto* label = new QLabel(caption, this);
        label->setBuddy(value);
        totals->addWidget(label);
        totals->addWidget(value);
        return value;
    };
    m_totalInvoices = sum(QStringLiteral("Invoice Total"));
    m_totalReceived = sum(QStringLiteral("Received"));
    m_totalOutstanding = sum(QStringLiteral("Outstanding"));

    auto* invoiceButtons = new QHBoxLayout;
    for (QPushButton* b : {m_create, m_change, m_delete, m_receipt, m_print, m_documents, m_multiDocuments, m_writeOff})
        invoiceButtons->addWidget(b);
    invoiceButtons->addStretch();
    auto* listButtons = new QHBoxLayout;
    for (QPushButton* b : {m_tagging, m_tag, m_untag, m_tagAll, m_untagAll, m_finishTagging})
        listButtons->addWidget(b);
    listButtons->addStretch();
    listButtons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(options);
    layout->addWidget(m_view, 1);
    layout->addLayout(totals);
    layout->addLayout(invoiceButtons);
    layout->addLayout(listButtons);
    resize(1100, 560);

    // A snapshot's period and outstanding filter can't be changed. The range group is enabled only
    // for a user-chosen date range.
    if (m_snapshot) {
        m_show->setEnabled(false);
        m_outstandingOnly->setEnabled(false);
    }
    m_rangeGroup->setEnabled(m_choice == DateRange && !m_snapshot);

    // activated fires only on user choice; setShow updates the combo itself when called directly.
    connect(m_show, &QComboBox::activated, this, [this](int i) { setShow(Show(i + 1)); });
    connect(m_outstandingOnly, &QCheckBox::toggled, this, [this](bool on) { setOutstandingOnly(on); });
    connect(m_exGST, &QCheckBox::toggled, this, [this](bool on) { setShowExGST(on); });
    // Both typed edits and picked dates go through setRange, which ignores unchanged values.
    const auto rangeEdited = [this] { setRange(m_startField->date(), m_endField->date()); };
    connect(m_startField->edit(), &QLineEdit::editingFinished, this, rangeEdited);
    connect(m_endField->edit(), &QLineEdit::editingFinished, this, rangeEdited);
    connect(m_startField, &DateField::datePicked, this, rangeEdited);
    connect(m_endField, &DateField::datePicked, this, rangeEdited);
    connect(m_config, &QPushButton::clicked, this, [this] {
        startByName(QStringLiteral("UpdateSystem"), {5});
        m_list.Reset(true);
    });
    connect(m_create, &QPushButton::clicked, this, [this] {
        // The matter is chosen in the Time and Billing window's own way.
        if (callForm(this, QStringLiteral("SelectMatter"), {}))
            startByName(QStringLiteral("EditMatterTimeAndBilling"),
                        {QString::number(property("JobCode").toInt()), QStringLiteral("1")});
        m_list.Reset(false);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteInvoice(); });
    connect(m_receipt, &QPushButton::clicked, this, [this] {
        if (selectedInvoice() == 0)
            return;
        callForm(this, QStringLiteral("UpdateReceipt"), {int(Request::Insert), m_list.record<Invoice>().JobCode});
        m_list.Reset(true);
    });
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (const int32_t code = selectedInvoice())
            PrintInvoice(context(), code, true, nullptr, QString(), this);
        // Reloads and reselects the invoice even when printing was skipped, so the list reflects
        // any change made by printing.
        reloadAt(selectedInvoice());
    });
    connect(m_documents, &QPushButton::clicked, this,
            [this] { startLetterGenerator(QStringLiteral("Invoice"), selectedInvoice(), {}, 0); });
    connect(m_multiDocuments, &QPushButton::clicked, this,
            [this] { startLetterGenerator(QStringLiteral("Invoice"), 0, taggedCodes(m_list.tagList()), 0); });
    connect(m_writeOff, &QPushButton::clicked, this, [this] { writeOff(); });
    connect(m_toolsWriteOff, &QAction::triggered, this, [this] { writeOff(); });
    connect(m_toolsInterest, &QAction::triggered, this, [this] { calculateInterest(); });
    connect(m_toolsCredits, &QAction::triggered, this, [this] { checkForCredits(); });
    connect(m_toolsJournal, &QAction::triggered, this, [this] { makeJournalEntry(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
}

EditInvoices::~EditInvoices() = default;

Level EditInvoices::Init()
{
    // The list setup below depends on the base window being initialised; if that fails, nothing is
    // bound.
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    m_list.InitFile<Invoice>(*this, Invoice::InvoiceKey, QStringLiteral("InvoiceCode"), true);
    m_list.InitView();
    m_list.nameRows();
    m_list.SetQueueFields();
    // Ties each tag action to its button so the list can show and hide them as tagging starts and
    // ends.
    m_list.SetTagFields(true, {.tagItem = m_tag,
                               .untagItem = m_untag,
                               .tagAll = m_tagAll,
                               .untagAll = m_untagAll,
                               .taggingOff = m_finishTagging,
                               .taggingOn = m_tagging});
    m_list.SetControls({.change = m_change, .list = m_view});
    const QString money = QStringLiteral("@n$-17.2b");
    // Columns start at 2 because column 1 is the tag column. Columns with a value lambda show what
    // FormatRecord last computed, not a table field.
    m_list.AddColumn(2, {.FIELDNAME = "INV:InvoiceCode",
                         .FIELDDESC = "Invoice No",
                         .PICTURESTR = "@n08b",
                         .field = "InvoiceCode",
                         .width = 14});
    m_list.AddColumn(3, {.FIELDNAME = "Mat:ShortName",
                         .FIELDDESC = "Matter",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s30",
                         .value = [this] { return FieldValue(m_list.MatterName); },
                         .width = 16});
    m_list.AddColumn(4, {.FIELDNAME = "INV:InvoiceDate",
                         .FIELDDESC = "Date",
                         .PICTURESTR = "@d17b",
                         .field = "InvoiceDate",
                         .width = 12});
    m_list.AddColumn(5, {.FIELDNAME = "LOC:Age",
                         .FIELDDESC = "Age (Days)",
                         .FIELDDATATYPE = "LONG",
                         .PICTURESTR = "@n-7b",
                         .value = [this] { return FieldValue(int64_t(m_list.Age)); },
                         .width = 12});
    m_list.AddColumn(6, {.FIELDNAME = "LOC:Total",
                         .FIELDDESC = "Total",
                         .FIELDDATATYPE = "DECIMAL",
                         .PICTURESTR = money,
                         .value = [this] { return FieldValue(m_list.Total); },
                         .width = 12});
    m_list.AddColumn(7, {.FIELDNAME = "INV:AmountPaid",
                         .FIELDDESC = "Received",
                         .PICTURESTR = money,
                         .field = "AmountPaid",
                         .width = 12});
    m_list.AddColumn(8, {.FIELDNAME = "INV:AmountOutstanding",
                         .FIELDDESC = "Outstanding",
                         .PICTURESTR = money,
                         .field = "AmountOutstanding",
                         .width = 12});
    m_list.AddColumn(9, {.FIELDNAME = "CON:ContactName",
                         .FIELDDESC = "Instructing Solicitor/Direct Brief",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s100",
                         .value = [this] { return FieldValue(m_list.SolicitorName); },
                         .width = 36});
    m_list.AddField({.FIELDNAME = "INV:Comment", .FIELDDESC = "Comment", .PICTURESTR = "@s255", .field = "Comment"});
    // Not shown as a column, but cellData reads it to colour interest invoices green.
    m_list.AddField({.FIELDNAME = "INV:ParentInvoiceCode",
                     .FIELDDESC = "Parent Invoice",
                     .PICTURESTR = "@n8",
                     .field = "ParentInvoiceCode"});
    // The count and average are kept by the list but shown nowhere else here; only the three sums
    // write to the totals labels.
    const auto none = [](const Decimal&) {};
    m_list.AddSummaryColumn(QStringLiteral("Mat:ShortName"), SummaryColumn::Operation::Count, none);
    m_list.AddSummaryColumn(QStringLiteral("LOC:Age"), SummaryColumn::Operation::Average, none);
    const std::pair<const char*, QLabel*> sums[] = {{"LOC:Total", m_totalInvoices},
                                                    {"INV:AmountPaid", m_totalReceived},
                                                    {"INV:AmountOutstanding", m_totalOutstanding}};
    for (const auto& [f, label] : sums)
        m_list.AddSummaryColumn(QString::fromLatin1(f), SummaryColumn::Operation::Sum, [label](const Decimal& d) {
            label->setText(Picture(u"@n$-17.2").format(d).trimmed());
        });
    m_list.AddLogoutFile(&Invoice::table());
    m_list.SetHotKeys();

    // Controls that need a right in another area name that area alongside an extra bit.
    security().AddControl(m_create, Right::Create);
    security().AddControl(m_toolsInterest, Right::Create);
    security().AddControl(m_change, Right::Edit);
    security().AddControl(m_delete, Right::Delete);
    security().AddControl(m_print, Right::Print);
    security().AddControl(m_writeOff, kWriteOffRight);
    security().AddControl(m_toolsWriteOff, kWriteOffRight);
    security().AddControl(m_receipt, kReceiptBit, Area::ReceiveMoney, Right::Create);
    security().AddControl(m_toolsCredits, kReceiptBit, Area::ReceiveMoney, Right::Create);
    for (QPushButton* b : {m_documents, m_multiDocuments})
        security().AddControl(b, kLettersBit, Area::Letters, Right::Access);
    for (QPushButton* b : {m_tagging, m_tag, m_untag, m_tagAll})
        security().AddControl(b, Right::Tag);
    keepSelectionInView(m_list);
    return Level::Done;
}

QPushButton* EditInvoices::button(const QString& caption) const
{
    // First push button among this window's children with exactly that caption, or nullptr.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

QAction* EditInvoices::toolsItem(const QString& caption) const
{
    for (QAction* a : {m_toolsWriteOff, m_toolsInterest, m_toolsCredits, m_toolsJournal})
        if (a->text() == caption)
            return a;
    return nullptr;
}

int32_t EditInvoices::selectedInvoice()
{
    // 0 when no record is selected, which every action treats as "nothing to do".
    return m_list.selectedRecord() > 0 ? m_list.record<Invoice>().InvoiceCode : 0;
}

void EditInvoices::updateButtons()
{
    const bool selected = m_list.selectedRecord() > 0;
    // Tagging mode is inferred from whether the Finish Tagging button is visible.
    const bool tagging = m_finishTagging->isVisible();
    const int32_t invoices = GlobalSecurity().GetPermissions(Area::Invoices);
    const int32_t receipts = GlobalSecurity().GetPermissions(Area::ReceiveMoney);
    const bool letters = (GlobalSecurity().GetPermissions(Area::Letters) & Right::Access) != 0;
    const std::pair<QPushButton*, bool> perInvoice[] = {{m_create, (invoices & Right::Create) != 0},
                                                        {m_change, (invoices & Right::Edit) != 0},
                                                        {m_delete, (invoices & Right::Delete) != 0},
                                                        {m_receipt, (receipts & Right::Create) != 0},
                                                        {m_print, (invoices & Right::Print) != 0},
                                                        {m_documents, letters},
                                                        {m_writeOff, (invoices & kWriteOffRight) != 0}};
    // The single-invoice buttons are hidden while tagging, and enabled only with a selection and
    // the matching right.
    for (const auto& [b, allowed] : perInvoice) {
        b->setVisible(!tagging);
        b->setEnabled(selected && allowed);
    }
    m_multiDocuments->setVisible(tagging);
    m_multiDocuments->setEnabled(letters);
    m_toolsInterest->setEnabled(selected && (invoices & Right::Create) != 0);
    m_toolsWriteOff->setEnabled(selected && (invoices & kWriteOffRight) != 0);
    m_toolsCredits->setEnabled(selected && (receipts & Right::Create) != 0);
    m_toolsJournal->setEnabled(selected);
}

void EditInvoices::setShow(Show show)
{
    if (m_snapshot)
        return;
    m_choice = show;
    // Ranges are computed against the current date at the moment of choosing. DateRange takes the
    // dates currently in the fields.
    const Range r = rangeFor(show, DateTime::today(), {m_startField->date(), m_endField->date()});
    m_start = r.start;
    m_end = r.end;
    // Only sets the combo when it differs, so a call made from the combo itself leaves it alone.
    if (m_show->currentIndex() != int(show) - 1)
        m_show->setCurrentIndex(int(show) - 1);
    m_rangeGroup->setEnabled(show == DateRange);
    m_list.Reset(true);
}

void EditInvoices::setOutstandingOnly(bool on)
{
    // The equality check ends the loop that setChecked would start by firing toggled back into
    // this method.
    if (m_snapshot || m_onlyOutstanding == on)
        return;
    m_onlyOutstanding = on;
    m_outstandingOnly->setChecked(on);
    m_list.Reset(true);
}

void EditInvoices::setShowExGST(bool on)
{
    if (m_showExGST == on)
        return;
    m_showExGST = on;
    m_exGST->setChecked(on);
    m_list.Reset(true);
}

void EditInvoices::setRange(int32_t start, int32_t end)
{
    // Only a user-chosen date range can be edited, and an unchanged range doesn't reload the list.
    if (m_choice != DateRange || m_snapshot || (start == m_start && end == m_end))
        return;
    m_start = start;
    m_end = end;
    m_startField->setDate(start);
    m_endField->setDate(end);
    m_list.Reset(true);
}

void EditInvoices::reloadAt(int32_t invoiceCode)
{
    m_list.Reset(true);
    // Code 0 means there is no invoice to move to, so the list keeps its default position.
    if (invoiceCode)
        m_list.LocateRow(invoiceCode, 0);
}

void EditInvoices::viewInvoice()
{
    if (const int32_t code = selectedInvoice()) {
        UpdateInvoice(context(), Request::Change, code, false, this);
        reloadAt(code);
    }
}

void EditInvoices::deleteInvoice()
{
    const int32_t code = selectedInvoice();
    if (code && RemoveInvoice(context(), code))
        m_list.Reset(true);
}

void EditInvoices::writeOff()
{
    if (const int32_t code = selectedInvoice()) {
        UpdateInvoice(context(), Request::Change, code, true, this);
        reloadAt(code);
    }
}

void EditInvoices::calculateInterest()
{
    if (const int32_t code = selectedInvoice()) {
        const int32_t made = PrepareInterestInvoice(context(), code, this);
        // Moves to the new interest invoice when one was made, otherwise back to the original.
        reloadAt(made ? made : code);
    }
}

void EditInvoices::checkForCredits()
{
    if (const int32_t code = selectedInvoice()) {
        // Flag 1 opens the credits window even when the invoice has no credits.
        AllocateCreditsToInvoice(context(), code, 1);
        reloadAt(code);
    }
}

void EditInvoices::makeJournalEntry()
{
    const int32_t code = selectedInvoice();
    if (code && makeInvoiceJournalEntry(context(), code))
        reloadAt(code);
}

void registerEditInvoices(ThreadManagerClass& tm)
{
    // Missing arguments become 0, which gives the normal, non-snapshot window.
    tm.registerProcedure(QStringLiteral("EditInvoices"), [&tm](const QVariantList& args) {
        const int32_t start = args.size() > 0 ? args[0].toInt() : 0;
        const int32_t end = args.size() > 1 ? args[1].toInt() : 0;
        return tm.startWindow(new EditInvoices(start, end));
    });
}

} // namespace zarn
