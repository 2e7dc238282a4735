/*
 * Builds the Matters window: a tagged, editable list of matters filtered by active state and
 * optionally by uninvoiced work, a details pane for the selected matter's correspondents and
 * solicitor firm, and buttons and menu items that open the matter's other windows. For each chunk
 * of rows, prepareChunk batches the firm lookups and the uninvoiced-work query. ValidateRecord
 * uses those sets to drop rows. FormatRecord fills Outstanding, Estimate and solicitor, which the
 * computed columns read. A row change runs SelectRow, then showDetails, then updateButtons, and
 * tagging or edit changes also call updateButtons. The constructor creates the widgets that Init
 * later binds to the list, and the setters reset the list whenever a filter changes.
 */
#include "matters/lists/EditMatters.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/JoinedRead.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/WorkItems.h"
#include "frame/settings/UserRights.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/ContactRules.h"
#include "matters/MatterLookups.h"
#include "platform/Picture.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Private control bits of the "Matters" area for controls that lead into other areas.
constexpr int32_t kTimeBit = 1 << 12, kEstimateBit = 1 << 13, kTasksBit = 1 << 14, kAuthoritiesBit = 1 << 15,
                  kChronologyBit = 1 << 16, kLettersBit = 1 << 17, kTimerBit = 1 << 18, kContactsBit = 1 << 19,
                  kInvoiceBit = 1 << 20, kDocumentsBit = 1 << 21;
// The right that lets a user see the matters' financial summary.
// The financial columns (list columns, the tag column is 1): "Total Value" to "Outstanding", then "Estimate".
constexpr int kFirstMoneyColumn = 4, kOutstandingColumn = 7, kEstimateColumn = 8;

// Formats the amount with the picture returned by the Translator, then trims the padding of the
// 17-wide picture, so the two halves of an Estimate join without runs of spaces.
QString money(const Decimal& d)
{
    return Picture(Translator().TranslatePicture(QStringLiteral("@n$17.2")))
        .format(d, Translator().pictureContext())
        .trimmed();
}

// Drops trailing whitespace only and keeps leading spaces: "Smith   " becomes "Smith", and "
// Smith " becomes "  Smith".
QString trimmedEnd(const QString& s)
{
    QString t = s;
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

} // namespace

// --- the list ----------------------------------------------------------------------------

Filter EditMatters::List::GetFilter()
{
    // The value equals the "Show" combo index: 0 applies no filter, 1 keeps Active > 0 and 2 keeps
    // Active = 0. Any value above 2 also falls to no filter.
    switch (m_window.ShowActiveMatters) {
    case 1: return Filter::gt(QStringLiteral("Active"), 0);
    case 2: return Filter::eq(QStringLiteral("Active"), 0);
    default: return {};
    }
}

// One read per chunk for the solicitors and, with the WIP filter, one for the
// matters that still have uninvoiced work, instead of a read per matter.
void EditMatters::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    // Only matters with a nonzero FirmCode need a firm. Every matter's JobCode is gathered,
    // because the WIP check and m_chunkJobs cover the whole chunk.
    std::vector<FieldValue> firms, jobs;
    for (const SourceRecord& r : chunk) {
        const Matter& m = r.record.as<Matter>();
        if (m.FirmCode != 0)
            firms.emplace_back(m.FirmCode);
        jobs.emplace_back(m.JobCode);
    }
    // The cache is rebuilt per chunk, so FormatRecord only finds this chunk's firms. Any firm
    // missing from it, including after a failed read, is fetched singly there.
    m_firms.clear();
    std::vector<Contact> firmRecords;
    // With no firm codes in the chunk, no read is made at all. A failed read is reported rather
    // than aborting the chunk.
    if (!firms.empty())
        reportReadFailure(context().file<Contact>().read(firmRecords, Contact::CodeKey, {},
                                                         Filter::in(QStringLiteral("ContactCode"), firms)));
    for (const Contact& c : firmRecords)
        m_firms.insert(c.ContactCode, c);
    // m_chunkJobs holds every job of this chunk and m_withWork the subset with unbilled work.
    // ValidateRecord uses m_chunkJobs to tell a chunk row from a record read on its own.
    m_withWork.clear();
    m_chunkJobs.clear();
    std::vector<int32_t> codes;
    codes.reserve(jobs.size());
    for (const FieldValue& j : jobs) {
        codes.push_back(int32_t(j.integer()));
        m_chunkJobs.insert(codes.back());
    }
    // Without the WIP filter no work-item query runs. m_withWork stays empty, which is harmless
    // because ValidateRecord then keeps every row.
    if (m_window.ShowWIPOnly)
        reportReadFailure(readWithWork(codes, m_withWork));
}

// Which of `jobs` have a work item without an invoice. Each matter is looked
// up through its own key and stops at its first such item: most work is
// unbilled, yet the statistics average "InvoiceCode = 0" over every invoice
// and call it a handful of rows, so the unary "+" keeps that index out.
Status EditMatters::List::readWithWork(const std::vector<int32_t>& jobs, QSet<int32_t>& withWork)
{
    // An empty list returns success without adding anything to withWork and without running a
    // query.
    if (jobs.empty())
        return Status::ok();
    // Builds a JSON array as text. For jobs {12, 40} the loop gives "[12,40," and the last comma
    // is overwritten to give "[12,40]". The empty check above guarantees there is a trailing comma
    // to replace.
    QByteArray list = "[";
    for (const int32_t job : jobs)
        list += QByteArray::number(job) + ',';
    list.back() = ']';
    // SQLite's json_each turns the bound array into one row per job code. EXISTS then returns each
    // job once, however many unbilled items it has.
    JoinedRead q(context(), uR"(SELECT j.value FROM json_each(?1) j
        WHERE EXISTS (SELECT 1 FROM {WorkItems w} WHERE {w.JobCode} = j.value AND +{w.InvoiceCode} = 0))");
    q.bind(1, QString::fromLatin1(list));
    // Results are added to withWork, which is never cleared here. Callers pass a set that was just
    // cleared or a fresh local.
    while (q.next())
        withWork.insert(q.integer(0));
    return q.status();
}

// Skip removes the record from the list. The result depends only on the WIP filter; the active
// filter is applied through GetFilter.
EditListClass::RecordCheck EditMatters::List::ValidateRecord()
{
    if (!m_window.ShowWIPOnly)
        return RecordCheck::Keep;
    const int32_t job = record<Matter>().JobCode;
    // Records from the current chunk are answered from the sets built in prepareChunk, with no
    // query.
    if (m_chunkJobs.contains(job))
        return m_withWork.contains(job) ? RecordCheck::Keep : RecordCheck::Skip;
    // A single record read outside a chunk (after an edit) asks the table itself.
    QSet<int32_t> withWork;
    // When the query fails the record is kept, so a failing read hides nothing instead of emptying
    // the list.
    if (Status s = readWithWork({job}, withWork); !s) {
        reportReadFailure(s);
        return RecordCheck::Keep;
    }
    return withWork.contains(job) ? RecordCheck::Keep : RecordCheck::Skip;
}

Level EditMatters::List::FormatRecord()
{
    const Matter& m = record<Matter>();
    // Outstanding is invoiced minus received. For example, 500 invoiced and 650 received gives
    // -150, which cellData paints red.
    Outstanding = m.InvoicedValue - m.ReceivedValue;
    // Both totals zero gives "No Estimate". A nonzero "to" gives "from to to" even when "from" is
    // zero, as money(0) + " to " + money(800). Otherwise only the "from" amount is shown.
    if (m.EstimateFromTotal.isZero() && m.EstimateToTotal.isZero())
        Estimate = QStringLiteral("No Estimate");
    else if (!m.EstimateToTotal.isZero())
        Estimate = money(m.EstimateFromTotal) + QStringLiteral(" to ") + money(m.EstimateToTotal);
    else
        Estimate = money(m.EstimateFromTotal);
    // Reset for every record, so a matter without a firm never shows the previous row's firm in
    // the solicitor columns.
    solicitor.reset();
    if (m.FirmCode != 0) {
        // The chunk cache is tried first, then a single fetch. A fetch error is reported and the
        // solicitor stays empty.
        if (auto it = m_firms.constFind(m.FirmCode); it != m_firms.constEnd())
            solicitor = *it;
        else if (Status s = context().file<Contact>().fetch(solicitor, Contact::CodeKey, {m.FirmCode}); !s)
            reportReadFailure(s);
    }
    return Level::Done;
}

// A matter whose receipts exceed its invoices shows its outstanding amount in red.
QVariant EditMatters::List::cellData(const DisplayRow& row, int listColumn, int role) const
{
    // Applies only to the foreground colour of a data row's first line in the Outstanding column.
    // The slot bound check guards a row whose values are shorter than the field's slot.
    if (role == Qt::ForegroundRole && !row.header && row.lineNo == 1 && listColumn == kOutstandingColumn)
        if (const ListField* f = fieldNamed(QStringLiteral("LOC:Outstanding")); f && f->slot < int(row.values.size()))
            if (row.values[std::size_t(f->slot)].decimal().sign() < 0)
                return QColor(Qt::red);
    return TagEditListClass::cellData(row, listColumn, role);
}

QString EditMatters::List::GetTitle()
{
    // std::min keeps the index within the three titles. For example, 1 with the WIP filter on
    // gives "Active Matters with Unbilled work".
    static const char* const shown[] = {"All Matters", "Active Matters", "Inactive Matters"};
    QString title = QString::fromLatin1(shown[std::min<int>(m_window.ShowActiveMatters, 2)]);
    if (m_window.ShowWIPOnly)
        title += QStringLiteral(" with Unbilled work");
    return title;
}

Level EditMatters::List::PrimeRecord(bool duplicate)
{
    // Records the highlighted record when duplicating and 0 otherwise. CallEditProcedure passes it
    // as the copy source, clamping a non-positive selection to 0.
    m_duplicateOf = duplicate ? selectedRecord() : 0;
    return TagEditListClass::PrimeRecord(duplicate);
}

Level EditMatters::List::CallEditProcedure(Request request)
{
    // An insert passes code 0 and possibly a copy source. Any other request passes the current
    // JobCode and never a copy source.
    const int32_t code = request == Request::Insert ? 0 : record<Matter>().JobCode;
    const int32_t copyOf = request == Request::Insert ? std::max(m_duplicateOf, 0) : 0;
    // The form reports the saved job through this window's "JobCode" property. A zero or a failed
    // reload of that record counts as failure.
    if (!callForm(&m_window, QStringLiteral("UpdateMatter"), {int(request), code, copyOf}))
        return Level::Failed;
    const int32_t saved = m_window.property("JobCode").toInt();
    // FetchRecord reloads the saved record, so the list shows what the form wrote.
    if (saved == 0 || FetchRecord(saved, 0) != Level::Done)
        return Level::Failed;
    return Level::Done;
}

Level EditMatters::List::SelectRow(int row)
{
    // The base class moves the highlight first, so showDetails reads the newly selected record.
    const Level l = TagEditListClass::SelectRow(row);
    m_window.showDetails();
    return l;
}

void EditMatters::List::SetButtonStates()
{
    // The window's buttons are re-evaluated after the base sets the list's own buttons, so
    // selection and tagging changes reach the matter buttons too.
    TagEditListClass::SetButtonStates();
    m_window.updateButtons();
}

Level EditMatters::List::StartTagging()
{
    // updateButtons runs after the base switches tagging on, because it hides the matter buttons
    // and shows Multiple Documents while tagging.
    const Level l = TagEditListClass::StartTagging();
    m_window.updateButtons();
    return l;
}

Level EditMatters::List::EndEdit()
{
    // Runs after an edit ends, so the button states follow the record the edit left selected.
    const Level l = TagEditListClass::EndEdit();
    m_window.updateButtons();
    return l;
}

namespace {

// The solicitor's values behind the items of "Call using Skype", by item.
QString callValue(const Contact& c, int item)
{
    // The item numbers match the ids 1 to 4 given to AddUserPopup in Init. Any other id yields an
    // empty value, which disables the item.
    switch (item) {
    case 1: return c.SkypeUsername;
    case 2: return c.Phone;
    case 3: return c.Phone2;
    case 4: return c.Mobile;
    default: return {};
    }
}

} // namespace

// The firm is fetched fresh on each call, not taken from the chunk cache. A fetch error, no firm
// or a blank value leaves the item disabled.
bool EditMatters::List::IsUserPopupEnabled(uint8_t id)
{
    const Matter& m = record<Matter>();
    std::optional<Contact> firm;
    if (m.FirmCode && !context().file<Contact>().fetch(firm, Contact::CodeKey, {m.FirmCode}))
        return false;
    return firm && !callValue(*firm, id).trimmed().isEmpty();
}

// A fetch error is shown to the user. Item 1 becomes a Skype link, and the others become dial
// links built with the firm's State. An empty link opens nothing and fails.
Level EditMatters::List::TakeUserPopup(int item)
{
    const Matter& m = record<Matter>();
    std::optional<Contact> firm;
    if (m.FirmCode)
        if (Status s = context().file<Contact>().fetch(firm, Contact::CodeKey, {m.FirmCode}); !s) {
            showFileError(s);
            return Level::Failed;
        }
    if (!firm)
        return Level::Failed;
    const QString value = callValue(*firm, item);
    const QString link = item == 1 ? skypeCallLink(value) : UtilityClass::dialLink(value, firm->State);
    if (link.isEmpty())
        return Level::Failed;
    process::openWithDesktop(link);
    return Level::Done;
}

// --- the window --------------------------------------------------------------------------

EditMatters::EditMatters() : AppWindowManager(QStringLiteral("EditMatters"))
{
    // The Matters security area is the one the later security().AddControl calls without an
    // explicit area are checked against.
    setThreadId(QStringLiteral("Matters"));
    setSecurityArea(Area::Matters);
    setWindowTitle(QStringLiteral("Matters"));
    setHelpTopic(QStringLiteral("matterwindow.htm"));
    setMinimumSize(400, 200);

    auto* menuBar = new QMenuBar(this);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    QAction* instantInvoice = tools->addAction(QStringLiteral("Instant Invoice"));
    QAction* recalc = tools->addAction(QStringLiteral("Recalc Matter Totals"));
    QAction* exclusive = tools->addAction(QStringLiteral("Set Matters as Exclusive"));

    auto* options = new QGroupBox(QStringLiteral("Display Options"), this);
    m_show = new QComboBox(options);
    m_show->addItems(
        {QStringLiteral("All Matters"), QStringLiteral("Active Matters"), QStringLiteral("Inactive Matters")});
    // Starts on "Active Matters". setShowActive keeps the combo index equal to ShowActiveMatters.
    m_show->setCurrentIndex(1);
    auto* showLabel = new QLabel(QStringLiteral("&Show"), options);
    showLabel->setBuddy(m_show);
    m_wipOnly = new QCheckBox(QStringLiteral("Only Matters with Uninvoiced Work"), options);
    m_financials = new QCheckBox(QStringLiteral("Financial Summary"), options);
    m_configure = new QPushButton(QStringLiteral("Configure"), options);
    auto* optionsRow = new QHBoxLayout(options);
    optionsRow->addWidget(showLabel);
    optionsRow->addWidget(m_show);
    optionsRow->addWidget(m_wipOnly);
    optionsRow->addWidget(m_financials);
    optionsRow->addStretch();
    optionsRow->addWidget(m_configure);

    auto* listTabs = new QTabWidget(this);
    m_view = new QTableView;
    m_view->setAccessibleName(QStringLiteral("Matters"));
    listTabs->addTab(m_view, QStringLiteral("Matters"));

    auto* detailTabs = new QTabWidget(this);
    auto* details = new QWidget;
    m_contactDetails = new QPlainTextEdit(details);
    m_contactDetails->setReadOnly(true);
    m_contactDetails->setAccessibleName(QStringLiteral("Correspondents"));
    m_clientName = new QPlainTextEdit(details);
    m_clientName->setReadOnly(true);
    auto* solicitorLabel = new QLabel(QStringLiteral("Solicitor"), details);
    solicitorLabel->setBuddy(m_clientName);
    m_solicitorDetails = new QPushButton(QStringLiteral("Solicitor Details"), details);
    m_timer = new QPushButton(QStringLiteral("Timer"), details);
    m_correspondentDetails = new QPushButton(QStringLiteral("Correspondant Details"), details);
    m_email = new QPushButton(QStringLiteral("Email"), details);
    auto* detailsGrid = new QHBoxLayout(details);
    auto* texts = new QVBoxLayout;
    texts->addWidget(m_contactDetails);
    texts->addWidget(solicitorLabel);
    texts->addWidget(m_clientName);
    auto* detailButtons = new QVBoxLayout;
    for (QPushButton* b : {m_solicitorDetails, m_timer, m_correspondentDetails, m_email})
        detailButtons->addWidget(b);
    detailButtons->addStretch();
    detailsGrid->addLayout(texts, 1);
    detailsGrid->addLayout(detailButtons);
    detailTabs->addTab(details, QStringLiteral("Details"));

    // Every button is created with the window as parent. "&&" in a caption shows a literal
    // ampersand instead of marking a mnemonic.
    const auto button = [this](const char* text) { return new QPushButton(QString::fromUtf8(text), this); };
    m_delete = button("Delete Matter");
    m_insert = button("New Matter");
    m_change = button("Edit Matter");
    m_timeAndBilling = button("Time && Billing");
    m_estimate = button("Estimate");
    m_tasks = button("Tasks");
    m_documentRegister = button("Document Register");
    m_authorities = button("Authorities");
    m_chronology = button("Chronology");
    m_documents = button("Documents");
    m_tagging = button("Tagging");
    m_tag = button("Tag");
    m_untag = button("Untag");
    m_tagAll = button("Tag All");
    m_untagAll = button("Untag All");
    m_finishTagging = button("Finish Tagging");
    m_multipleDocuments = button("Multiple Documents");
    m_close = button("Close");
    // Multiple Documents stays hidden until tagging starts, and updateButtons toggles it.
    m_multipleDocuments->hide();
    // The list's own buttons, then the matter's windows, on two rows so
    // every caption shows at the window's first size.
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_delete, m_insert, m_change, m_tagging, m_tag, m_untag, m_tagAll, m_untagAll,
                           m_finishTagging, m_multipleDocuments})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* matterButtons = new QHBoxLayout;
    for (QPushButton* b :
         {m_timeAndBilling, m_estimate, m_tasks, m_documentRegister, m_authorities, m_chronology, m_documents})
        matterButtons->addWidget(b);
    matterButtons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(options);
    layout->addWidget(listTabs, 3);
    layout->addWidget(detailTabs, 1);
    layout->addLayout(matterButtons);
    layout->addLayout(buttons);
    resize(1000, 600);

    // Qt emits activated only for a user's choice, so the setCurrentIndex call inside
    // setShowActive does not loop back here.
    connect(m_show, &QComboBox::activated, this, [this](int i) { setShowActive(i); });
    // toggled also fires for programmatic setChecked. setWipOnly returns early when the value is
    // unchanged, which stops a second reset.
    connect(m_wipOnly, &QCheckBox::toggled, this, [this](bool on) { setWipOnly(on); });
    // When the right is missing, setShowFinancials unchecks the box, which re-enters here with
    // false. That inner call finds the box already in agreement and stops.
    connect(m_financials, &QCheckBox::toggled, this, [this](bool on) { setShowFinancials(on); });
    connect(m_configure, &QPushButton::clicked, this, [this] {
        startByName(QStringLiteral("UpdateSystem"), {5}); // the business page
        // The list is reset once the system form returns, so changed settings show.
        m_list.Reset(false);
    });
    connect(instantInvoice, &QAction::triggered, this, [this] {
        // The invoice form runs only with a selected matter. The list is reset either way.
        if (m_list.selectedRecord() > 0)
            callForm(this, QStringLiteral("PrepareInstantInvoice"), {m_list.record<Matter>().JobCode});
        m_list.Reset(false);
    });
    // The totals' table-changed notices refresh the list when it next gains focus.
    connect(recalc, &QAction::triggered, this, [] { startByName(QStringLiteral("RecalcAllMatterTotals"), {}); });
    connect(exclusive, &QAction::triggered, this, [this] { SetMattersExclusive(); });
    // The Exclusive item needs Edit in this area. Instant Invoice is tied to its own control bit
    // and to Create in Invoices.
    security().AddControl(exclusive, Right::Edit);
    security().AddControl(instantInvoice, kInvoiceBit, Area::Invoices, Right::Create);

    // Each button starts its procedure for the selected matter through startForMatter, which does
    // nothing when no row is selected.
    const std::pair<QPushButton*, const char*> perMatter[] = {{m_timeAndBilling, "EditMatterTimeAndBilling"},
                                                              {m_estimate, "EditMatterEstimates"},
                                                              {m_tasks, "EditMatterTasks"},
                                                              {m_documentRegister, "EditMatterDocuments"},
                                                              {m_authorities, "EditMatterAuthorities"},
                                                              {m_chronology, "EditMatterChronology"}};
    for (const auto& [b, procedure] : perMatter) {
        const QString name = QString::fromLatin1(procedure);
        connect(b, &QPushButton::clicked, this, [this, name] {
            // Time and Billing alone gets an extra empty-string argument after the job code; the
            // other procedures get just the job code.
            startForMatter(name, name == QLatin1String("EditMatterTimeAndBilling") ? QVariantList{QString()}
                                                                                   : QVariantList{});
        });
    }
    connect(m_timer, &QPushButton::clicked, this,
            [this] { startForMatter(QStringLiteral("UpdateWorkItemTimer"), {QStringLiteral("0")}); });
    connect(m_documents, &QPushButton::clicked, this, [this] {
        // Documents and Email differ only in the last argument, 0 against 3. Both act on the
        // selected matter's JobCode.
        startLetterGenerator(QStringLiteral("Matter"), m_list.record<Matter>().JobCode, {}, 0);
        m_list.Reset(false);
    });
    connect(m_email, &QPushButton::clicked, this, [this] {
        startLetterGenerator(QStringLiteral("Matter"), m_list.record<Matter>().JobCode, {}, 3);
        m_list.Reset(false);
    });
    connect(m_multipleDocuments, &QPushButton::clicked, this, [this] {
        // Passes job 0 together with the tagged records' codes, so the generator works over all
        // the tagged matters.
        startLetterGenerator(QStringLiteral("Matter"), 0, taggedCodes(m_list.tagList()), 0);
        m_list.Reset(false);
    });
    connect(m_solicitorDetails, &QPushButton::clicked, this, [this] { openSolicitor(); });
    connect(m_correspondentDetails, &QPushButton::clicked, this, [this] { openCorrespondent(); });
    // Closes the frame widget that hosts this window, not only this widget.
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
}

EditMatters::~EditMatters() = default;

Level EditMatters::Init()
{
    // The base initialisation must succeed first. On failure no list setup happens and Init fails.
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // The stored setting is consulted only for users who hold the right, and the default "0" means
    // off. Everyone else never sees the checkbox.
    m_mayShowFinancials = MayShowFinancialSummary();
    ShowFinancialDetails =
        m_mayShowFinancials
        && utility().GetSetting(QStringLiteral("Config"), QStringLiteral("ShowFinancials"), QStringLiteral("0")).toInt()
               != 0;
    m_financials->setChecked(ShowFinancialDetails);
    m_financials->setVisible(m_mayShowFinancials);

    // The list is set up in this order: file and key, view, queue fields, tag buttons, edit
    // controls, then columns and fields.
    m_list.InitFile<Matter>(*this, Matter::CodeKey, QStringLiteral("JobCode"), true, QStringLiteral("Matter"));
    m_list.InitView();
    m_list.SetQueueFields();
    m_list.SetTagFields(true, {.tagItem = m_tag,
                               .untagItem = m_untag,
                               .tagAll = m_tagAll,
                               .untagAll = m_untagAll,
                               .taggingOff = m_finishTagging,
                               .taggingOn = m_tagging});
    m_list.SetControls({.insert = m_insert, .change = m_change, .remove = m_delete, .list = m_view});
    const QString money = QStringLiteral("@n$-17.2b");
    // Numbers are list columns, and column 1 is the tag column. applyFinancialColumns hides view
    // column c-1 for list columns 4 to 8, which are Total Value through Estimate.
    m_list.AddColumn(2, {.FIELDNAME = "MAT:ShortName",
                         .FIELDDESC = "Short Name",
                         .PICTURESTR = "@s30",
                         .field = "ShortName",
                         .width = 14});
    m_list.AddColumn(
        3, {.FIELDNAME = "MAT:Matter", .FIELDDESC = "Matter", .PICTURESTR = "@s100", .field = "Matter", .text = true});
    m_list.AddColumn(4, {.FIELDNAME = "MAT:TotalValue",
                         .FIELDDESC = "Total Value",
                         .PICTURESTR = money,
                         .field = "TotalValue",
                         .width = 12});
    m_list.AddColumn(5, {.FIELDNAME = "MAT:InvoicedValue",
                         .FIELDDESC = "Amt Inv'd",
                         .PICTURESTR = money,
                         .field = "InvoicedValue",
                         .width = 12});
    m_list.AddColumn(6, {.FIELDNAME = "MAT:ReceivedValue",
                         .FIELDDESC = "Amt Rec'd",
                         .PICTURESTR = money,
                         .field = "ReceivedValue",
                         .width = 12});
    // The LOC: and CON:ContactName columns are computed by lambdas that read m_list members
    // FormatRecord fills, so they reflect the record most recently formatted.
    m_list.AddColumn(7, {.FIELDNAME = "LOC:Outstanding",
                         .FIELDDESC = "Outstanding",
                         .FIELDDATATYPE = "DECIMAL",
                         .PICTURESTR = money,
                         .value = [this] { return FieldValue(m_list.Outstanding); },
                         .width = 12});
    m_list.AddColumn(8, {.FIELDNAME = "LOC:Estimate",
                         .FIELDDESC = "Estimate",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s40",
                         .value = [this] { return FieldValue(m_list.Estimate); },
                         .width = 18});
    m_list.AddColumn(9,
                     {.FIELDNAME = "CON:ContactName",
                      .FIELDDESC = "Instructing Solicitor/Direct Brief",
                      .FIELDDATATYPE = "STRING",
                      .PICTURESTR = "@s100",
                      .value =
                          [this] { return FieldValue(m_list.solicitor ? m_list.solicitor->ContactName : QString()); },
                      .width = 34});

    // These entries are registered as fields with no column number. A picture like "Yes|#1|No|#0"
    // maps the stored value to its text.
    m_list.AddField(
        {.FIELDNAME = "MAT:Active", .FIELDDESC = "Active", .PICTURESTR = "Yes|#1|No|#0", .field = "Active"});
    const std::pair<const char*, const char*> matterFields[] = {{"Reference", "Reference"},
                                                                {"Notes", "Matter Notes"},
                                                                {"Date", "Matter Date"},
                                                                {"Court", "Court"},
                                                                {"ClientName", "Matter Client Name"},
                                                                {"MatterType", "Matter Type"},
                                                                {"Division", "Matter Court Division"},
                                                                {"CLIENTSTATUS", "Matter Client Status"},
                                                                {"CompletedDate", "Completed Date"}};
    for (const auto& [field, desc] : matterFields) {
        const QString f = QString::fromLatin1(field);
        // Only names ending in "Date" (Date and CompletedDate) get the "@d17" picture; the rest
        // get none.
        const QString picture = f.endsWith(QLatin1String("Date")) ? QStringLiteral("@d17") : QString();
        m_list.AddField({.FIELDNAME = QStringLiteral("MAT:") + f,
                         .FIELDDESC = QString::fromLatin1(desc),
                         .PICTURESTR = picture,
                         .field = f});
    }
    m_list.AddField({.FIELDNAME = "MAT:GSTType",
                     .FIELDDESC = "GST Type",
                     .PICTURESTR = "GST Exclusive|#0|GST Inclusive|#1|GST Free|#2",
                     .field = "GSTType"});
    m_list.AddField({.FIELDNAME = "MAT:BillingMethod",
                     .FIELDDESC = "Billing Method",
                     .PICTURESTR = "Time Costed|#T|Fixed|#F|Pro Bono|#P|Speculative|#S",
                     .field = "BillingMethod"});
    for (const char* f : {"EstimateFromTotal", "EstimateToTotal", "JobCode"})
        m_list.AddField(
            {.FIELDNAME = QStringLiteral("MAT:") + QString::fromLatin1(f), .field = QString::fromLatin1(f)});
    const std::pair<const char*, QString Contact::*> firmFields[] = {{"Solicitor Notes", &Contact::Notes},
                                                                     {"Solicitor Suburb", &Contact::Suburb},
                                                                     {"Solicitor State", &Contact::State},
                                                                     {"Solicitor Postal Suburb",
                                                                      &Contact::POSTALSUBURB},
                                                                     {"Solicitor Postal State", &Contact::PostalState},
                                                                     {"Solicitor Phone", &Contact::Phone},
                                                                     {"Solicitor Fax", &Contact::Fax},
                                                                     {"Solicitor Email", &Contact::Email},
                                                                     {"Solicitor Web Site", &Contact::WebAddress},
                                                                     {"Solicitor Phone 2", &Contact::Phone2},
                                                                     {"Solicitor Mobile", &Contact::Mobile},
                                                                     {"Solicitor Skype Username",
                                                                      &Contact::SkypeUsername}};
    for (const auto& [desc, member] : firmFields) {
        const QString d = QString::fromLatin1(desc);
        // mid(10) drops the 10-character "Solicitor " prefix and the remaining spaces are removed.
        // "Solicitor Postal Suburb" becomes "CON:PostalSuburb" and "Solicitor Phone 2" becomes
        // "CON:Phone2".
        m_list.AddField({.FIELDNAME = QStringLiteral("CON:") + d.mid(10).remove(QLatin1Char(' ')),
                         .FIELDDESC = d,
                         .FIELDDATATYPE = "STRING",
                         .value = [this, m = member] {
                             // Each lambda captures its own pointer-to-member and yields an empty
                             // string when the matter has no solicitor.
                             return FieldValue(m_list.solicitor ? (*m_list.solicitor).*m : QString());
                         }});
    }

    const auto total = [](const Decimal&) {};
    // The money columns, including Outstanding, are summed, while the solicitor column is counted.
    for (const char* f : {"MAT:TotalValue", "MAT:InvoicedValue", "MAT:ReceivedValue", "LOC:Outstanding"})
        m_list.AddSummaryColumn(QString::fromLatin1(f), SummaryColumn::Operation::Sum, total);
    m_list.AddSummaryColumn(QStringLiteral("CON:ContactName"), SummaryColumn::Operation::Count, total);
    // "{" opens a submenu and "}" closes it, both with id 0. Ids 1 to 4 reach IsUserPopupEnabled
    // and TakeUserPopup, which pass them to callValue.
    m_list.AddUserPopup(0, QStringLiteral("Call using Skype{"), QStringLiteral("~skype_small.ico"));
    m_list.AddUserPopup(1, QStringLiteral("Solicitor Skype Username"));
    m_list.AddUserPopup(2, QStringLiteral("Solicitor Phone 1"));
    m_list.AddUserPopup(3, QStringLiteral("Solicitor Phone 2"));
    m_list.AddUserPopup(4, QStringLiteral("Solicitor Mobile"));
    m_list.AddUserPopup(0, QStringLiteral("}"));
    m_list.AddLogoutFile(&Matter::table());
    m_list.AddLogoutFile(&MatterContact::table());
    m_list.SetHotKeys();

    security().AddControl(m_insert, Right::Create);
    security().AddControl(m_change, Right::Edit);
    security().AddControl(m_delete, Right::Delete);
    for (QPushButton* b : {m_tagging, m_tag, m_untag, m_tagAll})
        security().AddControl(b, Right::Tag);
    // Each button that leads elsewhere pairs a private control bit of this area with the right it
    // needs in the target area.
    security().AddControl(m_timeAndBilling, kTimeBit, Area::TimeCosting, Right::Access);
    security().AddControl(m_estimate, kEstimateBit, Area::Estimates, Right::Access);
    security().AddControl(m_tasks, kTasksBit, Area::Tasks, Right::Access);
    security().AddControl(m_authorities, kAuthoritiesBit, Area::Authorities, Right::Access);
    security().AddControl(m_chronology, kChronologyBit, Area::Chronology, Right::Access);
    for (QPushButton* b : {m_documents, m_multipleDocuments, m_email})
        security().AddControl(b, kLettersBit, Area::Letters, Right::Access);
    security().AddControl(m_timer, kTimerBit, Area::TimeCosting, Right::Create);
    security().AddControl(m_solicitorDetails, kContactsBit, Area::Contacts, Right::Edit);
    security().AddControl(m_correspondentDetails, kContactsBit, Area::Contacts, Right::Edit);
    security().AddControl(m_documentRegister, kDocumentsBit, Area::Documents, Right::Access);
    // Runs after the columns exist, so the hidden state applies to real view columns.
    applyFinancialColumns();
    keepSelectionInView(m_list);
    return Level::Done;
}

void EditMatters::Kill()
{
    // Only users allowed the summary write the setting back, so nobody else's stored choice is
    // overwritten.
    if (m_mayShowFinancials)
        utility().PutSetting(QStringLiteral("Config"), QStringLiteral("ShowFinancials"),
                             QString::number(ShowFinancialDetails ? 1 : 0));
    AppWindowManager::Kill();
}

void EditMatters::setShowActive(int show)
{
    // Out-of-range values are clamped, so 5 becomes 2. The combo is synced only when it differs,
    // then Reset(true) reloads with the new filter.
    ShowActiveMatters = uint8_t(std::clamp(show, 0, 2));
    if (m_show->currentIndex() != ShowActiveMatters)
        m_show->setCurrentIndex(ShowActiveMatters);
    m_list.Reset(true);
}

void EditMatters::setWipOnly(bool on)
{
    // An unchanged value returns early, which stops the toggled signal from setChecked from
    // causing a second reset.
    if (ShowWIPOnly == on)
        return;
    ShowWIPOnly = on;
    m_wipOnly->setChecked(on);
    m_list.Reset(true);
}

void EditMatters::setShowFinancials(bool on)
{
    // Without the right this is always false, whatever was asked.
    ShowFinancialDetails = on && m_mayShowFinancials;
    if (m_financials->isChecked() != ShowFinancialDetails)
        m_financials->setChecked(ShowFinancialDetails);
    applyFinancialColumns();
}

// Without the financial-summary right the money columns stay hidden whatever the setting.
void EditMatters::applyFinancialColumns()
{
    // List column c is view column c-1, so list columns 4 to 8 are view columns 3 to 7. The text
    // column is refitted after the widths change.
    for (int c = kFirstMoneyColumn; c <= kEstimateColumn; ++c)
        m_view->setColumnHidden(c - 1, !ShowFinancialDetails);
    m_list.FitTextColumn(false);
}

QString EditMatters::correspondentsText() const
{
    return m_contactDetails->toPlainText();
}

QString EditMatters::solicitorText() const
{
    return m_clientName->toPlainText();
}

void EditMatters::showDetails()
{
    // Every read below is gated on a selection, so with none both panels are emptied.
    const bool selected = m_list.selectedRecord() > 0;
    const Matter& m = m_list.record<Matter>();
    ThreadContext& ctx = context();
    QString people;
    std::vector<MatterContact> links;
    // The links are read in MatterOrderKey order. A read error is shown, and the loop then works
    // on whatever links holds.
    if (selected)
        if (Status s = ctx.file<MatterContact>().read(links, MatterContact::MatterOrderKey, {m.JobCode}); !s)
            showFileError(s);
    for (const MatterContact& mc : links) {
        // Only links of Type 0 are listed here.
        if (mc.Type != 0)
            continue;
        // A CRLF separates people, but none comes before the first.
        if (!people.isEmpty())
            people += QStringLiteral("\r\n");
        std::optional<Person> p;
        // A fetch error stops the whole loop, and the text built so far is still shown.
        if (Status s = ctx.file<Person>().fetch(p, Person::CodeKey, {mc.PERSONCODE}); !s) {
            showFileError(s);
            break;
        }
        // A dangling link still shows a marker. That keeps the panel non-empty, so Correspondent
        // Details stays enabled.
        if (!p) {
            people += QStringLiteral("Missing Person Record!! ");
            continue;
        }
        people += trimmedEnd(p->ContactName);
        // Produces "name (title) : " when the title is set and "name : " otherwise, each followed
        // by the Ph, Fax and Em parts that have values.
        people += p->Title.trimmed().isEmpty() ? QStringLiteral(" : ")
                                               : QStringLiteral(" (") + trimmedEnd(p->Title) + QStringLiteral(") : ");
        // Appends the label and the value only when the value is not blank.
        const auto add = [&people](const char* label, const QString& value) {
            if (!value.trimmed().isEmpty())
                people += QString::fromLatin1(label) + trimmedEnd(value);
        };
        add(" Ph: ", p->Phone);
        add(" Fax: ", p->Fax);
        add(" Em: ", p->Email);
        std::optional<Contact> ownFirm;
        // The person's firm is fetched only when it differs from the matter's firm, because that
        // firm already fills the solicitor panel.
        if (p->CompanyContactCode != m.FirmCode)
            if (Status s = ctx.file<Contact>().fetch(ownFirm, Contact::CodeKey, {p->CompanyContactCode}); !s) {
                showFileError(s);
                break;
            }
        if (ownFirm) {
            people += QStringLiteral(" Firm: ") + trimmedEnd(ownFirm->ContactName);
            add(" Ph: ", ownFirm->Phone);
            add(" Fax: ", ownFirm->Fax);
        }
    }
    m_contactDetails->setPlainText(people);
    m_contactDetails->setToolTip(people);

    QString firmText;
    std::optional<Contact> firm;
    // A firm is shown only for a selected matter with a nonzero FirmCode. A fetch error leaves the
    // panel empty.
    if (selected && m.FirmCode != 0)
        if (Status s = ctx.file<Contact>().fetch(firm, Contact::CodeKey, {m.FirmCode}); !s)
            showFileError(s);
    if (firm) {
        // A firm without a suburb is shown by its name alone.
        const QString suburb = firm->Suburb.trimmed();
        // For a firm "Name" in suburb "Town" with phone 123, this gives "Name (Town):  Ph: 123",
        // with two spaces, because ": " is followed by " Ph: ".
        firmText = trimmedEnd(firm->ContactName)
                   + (suburb.isEmpty() ? QString() : QStringLiteral(" (") + suburb + QLatin1Char(')'))
                   + QStringLiteral(": ");
        if (!firm->Phone.trimmed().isEmpty())
            firmText += QStringLiteral(" Ph: ") + trimmedEnd(firm->Phone);
        if (!firm->Fax.trimmed().isEmpty())
            firmText += QStringLiteral(" Fax: ") + trimmedEnd(firm->Fax);
        // The DX number is followed by the DX suburb.
        if (!firm->DX.trimmed().isEmpty())
            firmText += QStringLiteral(" DX: ") + trimmedEnd(firm->DX) + QLatin1Char(' ') + trimmedEnd(firm->DXSUBURB);
        // Notes go on a new line and keep their own whitespace.
        if (!firm->Notes.trimmed().isEmpty())
            firmText += QStringLiteral("\r\nComments : ") + firm->Notes;
    }
    m_clientName->setPlainText(firmText);
    m_clientName->setToolTip(firmText);
    // Drives the Solicitor Details button in updateButtons.
    m_solicitorHere = firm.has_value();
    updateButtons();
}

void EditMatters::updateButtons()
{
    const bool selected = m_list.selectedRecord() > 0;
    const bool tagging = m_list.isTagging();
    // Each button is enabled by the selection, then security may change its state, then it is
    // forced off again when nothing is selected. These buttons are hidden while tagging.
    for (QPushButton* b :
         {m_chronology, m_authorities, m_estimate, m_documents, m_timeAndBilling, m_tasks, m_documentRegister}) {
        b->setVisible(!tagging);
        b->setEnabled(selected);
        security().SetControlState(b);
        if (!selected)
            b->setEnabled(false);
    }
    m_multipleDocuments->setVisible(tagging);
    for (QPushButton* b : {m_timer, m_email}) {
        b->setEnabled(selected);
        security().SetControlState(b);
        if (!selected)
            b->setEnabled(false);
    }
    // Security is applied only when the button is already enabled, so a missing selection or firm
    // always wins.
    m_solicitorDetails->setEnabled(selected && m_solicitorHere);
    if (m_solicitorDetails->isEnabled())
        security().SetControlState(m_solicitorDetails);
    // Enabled by the panel's text, so the "Missing Person Record!!" marker counts as a
    // correspondent.
    m_correspondentDetails->setEnabled(selected && !m_contactDetails->toPlainText().isEmpty());
    if (m_correspondentDetails->isEnabled())
        security().SetControlState(m_correspondentDetails);
    m_contactDetails->setEnabled(selected);
}

void EditMatters::startForMatter(const QString& procedure, const QVariantList& extra)
{
    // Without a selected matter nothing starts. Otherwise the job code goes first as a string,
    // then the extras, and the list is reset afterwards.
    if (m_list.selectedRecord() <= 0)
        return;
    QVariantList args{QString::number(m_list.record<Matter>().JobCode)};
    args += extra;
    startByName(procedure, args);
    m_list.Reset(false);
}

// Returns when the matter has no firm. It looks up the Person table by the firm code and opens
// UpdateContact in Change mode only when a record is found.
void EditMatters::openSolicitor()
{
    const int32_t firm = m_list.record<Matter>().FirmCode;
    std::optional<Person> p;
    if (firm == 0)
        return;
    if (Status s = context().file<Person>().fetch(p, Person::CodeKey, {firm}); !s)
        showFileError(s);
    else if (p)
        callForm(this, QStringLiteral("UpdateContact"), {int(Request::Change), firm, 0, 0});
}

// With at most one correspondent, the primary contact is used. With more, the SelectMatterContact
// form chooses one and reports it through the "PersonCode" property. A zero code opens nothing.
void EditMatters::openCorrespondent()
{
    const int32_t job = m_list.record<Matter>().JobCode;
    int32_t person = 0;
    int32_t correspondents = 0;
    if (Status s = CountMatterContacts(context(), job, correspondents); !s) {
        showFileError(s);
        return;
    }
    if (correspondents <= 1) {
        Person primary;
        if (GetPrimaryMatterContact(context(), job, primary) == Level::Done)
            person = primary.ContactCode;
    } else if (callForm(this, QStringLiteral("SelectMatterContact"), {job})) {
        person = property("PersonCode").toInt();
    }
    std::optional<Person> p;
    if (person == 0)
        return;
    if (Status s = context().file<Person>().fetch(p, Person::CodeKey, {person}); !s)
        showFileError(s);
    else if (p)
        callForm(this, QStringLiteral("UpdateContact"), {int(Request::Change), person, 0, 0});
}

// Asks first, needs the edit right, and changes all the matters or none.
Level EditMatters::SetMattersExclusive()
{
    const QString title = QStringLiteral("Set Matters as Exclusive");
    // The access check and the confirmation both come before the transaction is opened.
    if (security().CheckAccess(Right::Edit) != Level::Done)
        return Level::Failed;
    if (!askYesNo(title, QStringLiteral("Set the GST type of every matter to GST Exclusive?"), Icon::Question))
        return Level::Failed;
    ThreadContext& ctx = context();
    auto& fm = ctx.file<Matter>();
    // s carries the first failure through every later step, and commit is reached only when the
    // begin, the read and every update succeeded.
    WriteTransaction tx(ctx);
    Status s = tx.status();
    std::vector<Matter> inclusive;
    // Only matters whose GSTType is not 0 are read. Each update is given the old record and the
    // changed copy.
    if (s)
        s = fm.readAll(inclusive, Filter::ne(QStringLiteral("GSTType"), 0));
    if (s)
        for (const Matter& m : inclusive) {
            Matter after = m;
            after.GSTType = 0;
            s = fm.update(m, after);
            if (!s)
                break;
        }
    if (s)
        s = tx.commit();
    if (!s) {
        // The message adds the status text to the notice. The list is reset only on success.
        showMessage(title, QStringLiteral("The matters were not changed.\r\n") + s.message, Icon::Exclamation);
        return Level::Failed;
    }
    m_list.Reset(true);
    return Level::Done;
}

} // namespace zarn
