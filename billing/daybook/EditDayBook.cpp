/*
 * Runs the day book window, which lists time-entry work items (ItemType 1) dated within a chosen
 * period and can be limited to unbilled ones. An edit group built on TimeEntryControls sits below
 * the list. The nested List class supplies the filter, formats each row with matter-derived
 * columns, keeps the money, hours and days totals, and drives the edit cycle. Its writes are
 * deferred: WriteRecord and DeleteRecord only note the action, and AfterWrite carries it out
 * through the shared time-entry routines after a rights check. The period controls feed
 * setShowWhat and setRange, which reload the list. When both dates are passed in, the window opens
 * as a snapshot with its period fixed.
 */
#include "billing/daybook/EditDayBook.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "billing/daybook/TimeEntryControls.h"
#include "costing/pricing/ConvertQuantity.h"
#include "costing/pricing/GetFormattedQuantity.h"
#include "costing/pricing/QuantitySettings.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "costing/timecosting/SaveTimeEntry.h"
#include "costing/timecosting/ShowWhatPeriod.h"
#include "datafile/PracticeSession.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/text/SpellCheckerClass.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Picture for the two money totals, built once and shared by both summary columns in Init.
const Picture& totalPicture()
{
    static const Picture p(u"@n$-17.2");
    return p;
}

// Formats the hours and days totals and strips the picture's surrounding spaces.
QString timeTotalText(const Decimal& d)
{
    static const Picture p(u"@n-10.2");
    return p.format(d).trimmed();
}

} // namespace

// --- the list ----------------------------------------------------------------------------

Filter EditDayBook::List::GetFilter()
{
    // The ge and le bounds make both ends of the period inclusive. When Show Invoiced Items is
    // off, only rows with InvoiceCode 0 are kept, and that unbilled case is what GetTitle calls
    // "Unbilled".
    Filter f = Filter::ge(QStringLiteral("ItemDate"), m_window.m_start)
               && Filter::le(QStringLiteral("ItemDate"), m_window.m_end) && Filter::eq(QStringLiteral("ItemType"), 1);
    if (!m_window.m_showAll->isChecked())
        f = f && Filter::eq(QStringLiteral("InvoiceCode"), 0);
    return f;
}

// Each load reads the matters and their macros afresh, once each.
Level EditDayBook::List::ApplyFilter()
{
    // The cache is cleared before the base class runs. A matter changed since the last load is
    // therefore read again instead of being taken from the previous load's cache.
    m_matters.clear();
    m_macros.emplace(context());
    return EditListClass::ApplyFilter();
}

void EditDayBook::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    // Gathers each job code in the chunk that is not yet cached. Each code is added once and given
    // a blank placeholder, so repeats within the chunk and later chunks never ask for it again.
    std::vector<FieldValue> jobs;
    for (const SourceRecord& r : chunk)
        if (const int32_t job = r.record.as<WorkItems>().JobCode; !m_matters.contains(job)) {
            jobs.emplace_back(job);
            m_matters.insert(job, Matter{}); // none found stays blank
        }
    if (jobs.empty())
        return;
    std::vector<Matter> matters;
    // A failed read is reported, but the placeholders stay in place. Those rows then show a blank
    // matter name for the rest of this load.
    reportReadFailure(
        context().file<Matter>().read(matters, Matter::CodeKey, {}, Filter::in(QStringLiteral("JobCode"), jobs)));
    for (const Matter& m : matters)
        m_matters.insert(m.JobCode, m);
}

// Serves a row from the cache or fetches its one matter. A matter that is not found is cached as a
// blank. A read failure returns a shared static blank instead of an entry in the cache.
const Matter* EditDayBook::List::matterOf(int32_t jobCode)
{
    auto it = m_matters.find(jobCode);
    if (it == m_matters.end()) {
        std::optional<Matter> m;
        if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {jobCode}); !s) {
            // Not kept: the next row asks again.
            reportReadFailure(s);
            static const Matter unread;
            return &unread;
        }
        it = m_matters.insert(jobCode, m ? *m : Matter{});
    }
    return &*it;
}

Level EditDayBook::List::FormatRecord()
{
    const WorkItems& w = record<WorkItems>();
    const Matter* m = matterOf(w.JobCode);
    MatterName = m->ShortName.trimmed();
    // AfterWrite drops the expander after each save, so it is rebuilt here when the next row needs
    // it.
    if (!m_macros)
        m_macros.emplace(context());
    AdditionalText = m_macros->expand(w.JobCode, w.AdditionalText);
    Extra = GetFormattedQuantity(quantityText(w.Quantity), w.QuantityType);
    // The price including GST is chosen by the matter's GST type. A blank placeholder matter
    // applies whatever GST type a default Matter holds.
    PriceIncGST = TimeEntryPrice{w.Price, w.GST, w.PriceIncGST}.shownFor(m->GSTType).priceIncGST;
    return Level::Done;
}

bool EditDayBook::List::IsEditable()
{
    // Only items not yet on an invoice can be edited. Any positive InvoiceCode makes the row
    // read-only.
    return record<WorkItems>().InvoiceCode <= 0;
}

Level EditDayBook::List::PrimeRecord(bool duplicate)
{
    // The base class assigns the record, including its WORKITEMCODE, before this code fills in the
    // day book defaults.
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    WorkItems& w = record<WorkItems>();
    // A duplicate of a billed item also starts out unbilled.
    w.InvoiceCode = 0;
    if (!duplicate) {
        // A new entry needs a matter first. If the matter choice is cancelled, the insert is
        // abandoned.
        const std::optional<Matter> m = m_window.m_chooseMatter();
        if (!m)
            return Level::Failed;
        const int32_t code = w.WORKITEMCODE;
        // Resets every field to its default and keeps only the code the base class assigned.
        w = WorkItems{};
        w.WORKITEMCODE = code;
        w.JobCode = m->JobCode;
        w.ItemType = 1;
        w.Quantity = Decimal(100, 2); // 0:00 as an hh:mm value
        QString inUse = QStringLiteral("X");
        // The type stored on the entry is the value inUse holds after ConvertQuantity, not the
        // default type read on this line.
        w.QuantityType = defaultQuantityType(m_window.utility());
        ConvertQuantity(w.QuantityType, w.Quantity, inUse);
        w.QuantityType = inUse;
    }
    // New entries and duplicates are both dated today.
    w.ItemDate = DateTime::today();
    m_window.m_controls->setEntry(w);
    // Only a new entry is repriced. A duplicate keeps the price copied from its source.
    if (!duplicate)
        m_window.m_controls->reprice();
    m_window.showMatterName();
    return Level::Done;
}

Level EditDayBook::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    // While an edit is in progress the controls are left alone, so the user's unsaved input
    // survives a fetch.
    if (l == Level::Done && !isEditing()) {
        m_window.m_controls->setEntry(record<WorkItems>());
        m_window.showMatterName();
    }
    return l;
}

void EditDayBook::List::takeEditFields()
{
    const RecordMeta row = record<WorkItems>().zRow;
    // The controls' entry replaces the whole record. zRow, the row metadata read with the record,
    // is put back so the save still refers to the same stored row.
    record<WorkItems>() = m_window.m_controls->entry();
    record<WorkItems>().zRow = row;
}

// The hh:mm notice comes before each save, whatever the checks then say.
Level EditDayBook::List::SaveEdit()
{
    if (isEditing())
        showNewTimeFormatNotice(m_window.utility());
    return EditListClass::SaveEdit();
}

Level EditDayBook::List::ValidateEdit()
{
    // Checks the entry against the matter's GST type as the controls currently hold it. On
    // failure, focus moves to the control the check names and the save stops.
    WorkItems& w = record<WorkItems>();
    const TimeEntryCheck c = checkTimeEntry(w, TimeEntryForm::DayBook, m_window.m_controls->matterGSTType());
    if (!c.ok) {
        m_window.m_controls->focusOn(c.focus);
        return Level::Failed;
    }
    return Level::Done;
}

// The entry is written by the shared routines in AfterWrite, inside the
// list's transaction; nothing goes through the list's own writes.
Level EditDayBook::List::WriteRecord()
{
    // Insert mode records Insert; every other mode records Change.
    m_pendingWrite = VIEWMODE == Mode::Insert ? WriteCode::Insert : WriteCode::Change;
    return Level::Done;
}

Level EditDayBook::List::DeleteRecord()
{
    // A delete is also deferred to AfterWrite, so it runs under the same rights check and the same
    // shared routines.
    m_pendingWrite = WriteCode::Delete;
    return Level::Done;
}

Level EditDayBook::List::AfterWrite(WriteCode code)
{
    // The right checked follows the write: Insert needs Create and Change needs Edit. Any other
    // code, Delete or None, needs Delete.
    const int32_t right = code == WriteCode::Insert   ? Right::Create
                          : code == WriteCode::Change ? Right::Edit
                                                      : Right::Delete;
    if (!CheckAccess(right))
        return Level::Failed;
    WorkItems& w = record<WorkItems>();
    Status s;
    switch (code) {
    case WriteCode::Insert:
        // Only the insert routine is given the matter's short name from the controls.
        s = insertTimeEntry(context(), w, TimeEntryForm::DayBook, m_window.m_controls->matterShortName());
        break;
    case WriteCode::Change: s = updateTimeEntry(context(), w, TimeEntryForm::DayBook); break;
    case WriteCode::Delete: s = deleteTimeEntry(context(), w, TimeEntryForm::DayBook); break;
    case WriteCode::None: break;
    }
    if (!s) {
        // A failure that carries no message fails silently.
        if (!s.message.isEmpty())
            showMessage(s.title, s.message, Icon::Exclamation);
        return Level::Failed;
    }
    // Drops the macro expander so the next FormatRecord builds a fresh one instead of reusing the
    // one held before this write.
    m_macros.reset();
    return Level::Done;
}

Level EditDayBook::List::ModeChanged(Mode mode)
{
    EditDayBook& w = m_window;
    const bool editing = mode == Mode::Insert || mode == Mode::Change;
    // In snapshot mode the period choice stays disabled whatever the mode. The date range is
    // enabled only for index 4, "Date Range".
    w.m_showWhat->setEnabled(!editing && !w.m_snapshot);
    w.m_range->setEnabled(!editing && !w.m_snapshot && w.m_showWhat->currentIndex() == 4);
    w.m_showAll->setEnabled(!editing);
    w.m_matterButton->setEnabled(editing);
    w.m_diary->setEnabled(!editing);
    if (editing) {
        w.m_timer->setEnabled(false);
        w.m_matterButton->setFocus();
    } else {
        // Leaving edit mode lets the security rules decide the timer button's state. It also shows
        // the current row in the controls again, which discards any input that was not saved.
        w.security().SetControlState(w.m_timer);
        w.m_controls->setEntry(record<WorkItems>());
        w.showMatterName();
    }
    return Level::Done;
}

void EditDayBook::List::ClearTotals()
{
    EditListClass::ClearTotals();
    // Clears the hours and days totals along with the base sums, so each reload starts again from
    // zero.
    m_quantities.clear();
}

void EditDayBook::List::ShowTotals()
{
    EditListClass::ShowTotals();
    m_window.m_hours->setText(timeTotalText(m_quantities.hours()));
    m_window.m_days->setText(timeTotalText(m_quantities.days()));
}

void EditDayBook::List::AddToTotals(const DisplayRow& row)
{
    EditListClass::AddToTotals(row);
    // Quantity and type are read by their field slots in the display row, which is why Init adds
    // both as fields.
    const ListField* quantity = fieldNamed(QStringLiteral("WKI:Quantity"));
    const ListField* type = fieldNamed(QStringLiteral("WKI:QuantityType"));
    // Skips the row when either field is missing or its slot lies past the row's values.
    if (!quantity || !type || std::size_t(std::max(quantity->slot, type->slot)) >= row.values.size())
        return;
    m_quantities.add(row.values[std::size_t(quantity->slot)].decimal(), row.values[std::size_t(type->slot)].text());
}

QString EditDayBook::List::GetTitle()
{
    const Picture d7(u"@d7");
    // Gives, for example, "Unbilled Work Items between <start> and <end>", with both dates in the
    // @d7 picture.
    return (m_window.m_showAll->isChecked() ? QStringLiteral("All") : QStringLiteral("Unbilled"))
           + QStringLiteral(" Work Items between ") + d7.format(int64_t(m_window.m_start)).trimmed()
           + QStringLiteral(" and ") + d7.format(int64_t(m_window.m_end)).trimmed();
}

// --- the window ------------------------------------------------------------------------------

EditDayBook::EditDayBook(int32_t startDate, int32_t endDate) : AppWindowManager(QStringLiteral("EditDayBook"))
{
    // A snapshot needs both dates to be positive. It fixes the period to those dates and disables
    // the period choice.
    m_snapshot = startDate > 0 && endDate > 0;
    setThreadId(m_snapshot ? QStringLiteral("Snap Shot - WIP") : QStringLiteral("Day Book"));
    setSecurityArea(Area::TimeCosting);
    setHelpTopic(QStringLiteral("daybook"));
    setWindowTitle(m_snapshot ? QStringLiteral("Snap Shot - Work Details") : QStringLiteral("Day Book"));
    // The single way a matter is picked. New entries, the matter button and new timers all call
    // it.
    m_chooseMatter = [this] { return chooseMatterRecord(context(), this); };

    auto* menuBar = new QMenuBar(this);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    QAction* spell = tools->addAction(QStringLiteral("Spell Check All"));
    spell->setShortcut(QKeySequence(Qt::Key_F8));
    // With this context, F8 fires only while focus is inside this window.
    spell->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(spell);
    connect(spell, &QAction::triggered, this, [this] { spellCheckAll(); });

    m_showWhat = new QComboBox(this);
    m_showWhat->addItems({QStringLiteral("Today"), QStringLiteral("Last 7 days"), QStringLiteral("Last 30 days"),
                          QStringLiteral("Last 90 days"), QStringLiteral("Date Range")});
    m_range = new QWidget(this);
    m_from = new DateField(m_range);
    m_to = new DateField(m_range);
    auto* rangeLayout = new QHBoxLayout(m_range);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->addWidget(new QLabel(QStringLiteral("from"), m_range));
    rangeLayout->addWidget(m_from);
    rangeLayout->addWidget(new QLabel(QStringLiteral("to"), m_range));
    rangeLayout->addWidget(m_to);
    m_showAll = new QCheckBox(QStringLiteral("Show Invoiced Items"), this);
    const auto total = [this] {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Each total label is wide enough for "$99,999,999.99" in the current font.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("$99,999,999.99")));
        return l;
    };
    m_wipTotal = total();
    m_wipTotalInc = total();
    m_hours = total();
    m_days = total();

    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Day Book"));
    m_insert = new QPushButton(QStringLiteral("New Time Entry"), this);
    m_timer = new QPushButton(QStringLiteral("Timer"), this);
    m_change = new QPushButton(QStringLiteral("Edit Time Entry"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Time Entry"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_diary = new QPushButton(QStringLiteral("Create from Diary"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    auto* timerMenu = new QMenu(m_timer);
    timerMenu->addAction(QStringLiteral("New Timer"), this, [this] { newTimer(); });
    timerMenu->addAction(QStringLiteral("Resume Existing Timer"), this, [this] { resumeTimer(); });
    m_timer->setMenu(timerMenu);

    m_group = new QWidget(this);
    m_matterButton = new QPushButton(QStringLiteral("Matter..."), m_group);
    m_matterName = new QLabel(m_group);
    m_controls = new TimeEntryControls(context(), true, m_group);
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    auto* matterRow = new QHBoxLayout;
    matterRow->addWidget(m_matterButton);
    matterRow->addWidget(m_matterName, 1);
    groupLayout->addLayout(matterRow);
    groupLayout->addWidget(m_controls);
    // The edit group and the matter button start disabled. ModeChanged enables the matter button
    // only while inserting or changing.
    m_group->setEnabled(false);
    m_matterButton->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Show What?"), this));
    top->addWidget(m_showWhat);
    top->addWidget(m_range);
    top->addStretch();
    top->addWidget(m_showAll);
    auto* totals = new QHBoxLayout;
    const auto addTotal = [&](const QString& text, QLabel* value) {
        totals->addWidget(new QLabel(text, this));
        totals->addWidget(value);
    };
    addTotal(QStringLiteral("Ex GST"), m_wipTotal);
    addTotal(QStringLiteral("Inc GST"), m_wipTotalInc);
    addTotal(QStringLiteral("Hours"), m_hours);
    addTotal(QStringLiteral("Days"), m_days);
    totals->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_insert, m_timer, m_change, m_delete, m_save, m_cancel, m_diary})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(top);
    layout->addLayout(totals);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_group);

    const int32_t today = DateTime::today();
    m_start = m_snapshot ? startDate : today;
    m_end = m_snapshot ? endDate : today;
    // A snapshot shows index 4 ("Date Range") with its given dates. Otherwise the window opens on
    // today.
    m_showWhat->setCurrentIndex(m_snapshot ? 4 : 0);
    m_from->setDate(m_start);
    m_to->setDate(m_end);
    // Starts disabled even in a snapshot, whose dates are fixed.
    m_range->setEnabled(false);
    m_showWhat->setEnabled(!m_snapshot);

    // setShowWhat takes a 1-based choice, so combo index 4 becomes choice 5, "Date Range".
    connect(m_showWhat, &QComboBox::activated, this, [this](int i) { setShowWhat(i + 1); });
    for (DateField* d : {m_from, m_to}) {
        // Finishing typing in either date field, or picking a date, applies both fields together
        // as the new range.
        connect(d->edit(), &QLineEdit::editingFinished, this, [this] { setRange(m_from->date(), m_to->date()); });
        connect(d, &DateField::datePicked, this, [this] { setRange(m_from->date(), m_to->date()); });
    }
    connect(m_showAll, &QCheckBox::toggled, this, [this](bool on) { setShowAll(on); });
    connect(m_matterButton, &QPushButton::clicked, this, [this] { chooseEntryMatter(); });
    connect(m_diary, &QPushButton::clicked, this, [this] { createFromDiary(); });
    // Closes the frame widget that holds this window rather than the window itself.
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(1000, 640);
}

EditDayBook::~EditDayBook() = default;

Level EditDayBook::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    List& l = m_list;
    l.InitFile<WorkItems>(*this, WorkItems::CodeKey, QStringLiteral("WORKITEMCODE"), false);
    l.InitView();
    l.SetQueueFields();
    l.SetControls({.insert = m_insert,
                   .change = m_change,
                   .remove = m_delete,
                   .editGroup = m_group,
                   .list = m_view,
                   .cancel = m_cancel,
                   .save = m_save});
    // Columns 3, 4, 6 and 7 are computed. Their lambdas read the List members that FormatRecord
    // fills for the current row.
    l.AddColumn(
        1, {.FIELDNAME = "WKI:ItemDate", .FIELDDESC = "Date", .PICTURESTR = "@d17b", .field = "ItemDate", .width = 13});
    l.AddColumn(
        2, {.FIELDNAME = "WKI:ItemTime", .FIELDDESC = "Time", .PICTURESTR = "@T7b", .field = "ItemTime", .width = 11});
    l.AddColumn(3, {.FIELDNAME = "MAT:ShortName",
                    .FIELDDESC = "Matter",
                    .FIELDDATATYPE = "STRING",
                    .PICTURESTR = "@s30",
                    .value = [&l] { return FieldValue(l.MatterName); },
                    .width = 13});
    l.AddColumn(4, {.FIELDNAME = "LOC:AdditionalText",
                    .FIELDDESC = "Text",
                    .FIELDDATATYPE = "STRING",
                    .value = [&l] { return FieldValue(l.AdditionalText); },
                    .text = true,
                    .width = 40});
    l.AddColumn(
        5, {.FIELDNAME = "WKI:Price", .FIELDDESC = "Price", .PICTURESTR = "@n$-14.2b", .field = "Price", .width = 11});
    l.AddColumn(6, {.FIELDNAME = "LOC:PriceIncGST",
                    .FIELDDESC = "Price Inc GST",
                    .FIELDDATATYPE = "DECIMAL",
                    .PICTURESTR = "@n$-14.2b",
                    .value = [&l] { return FieldValue(l.PriceIncGST); },
                    .width = 12});
    l.AddColumn(7, {.FIELDNAME = "LOC:Extra",
                    .FIELDDESC = "Duration",
                    .FIELDDATATYPE = "STRING",
                    .PICTURESTR = "@s20",
                    .value = [&l] { return FieldValue(l.Extra); },
                    .width = 14});
    l.AddField({.FIELDNAME = "WKI:AdditionalText",
                .FIELDDESC = "Description",
                .PICTURESTR = "@s255",
                .field = "AdditionalText"});
    // Quantity and type are added as fields rather than columns, so AddToTotals can find their
    // slots.
    l.AddField({.FIELDNAME = "WKI:Quantity", .FIELDDESC = "Quantity", .PICTURESTR = "@n12.2", .field = "Quantity"});
    l.AddField({.FIELDNAME = "WKI:QuantityType", .FIELDDESC = "Quantity Type", .field = "QuantityType"});
    l.AddField({.FIELDNAME = "WKI:GST", .FIELDDESC = "GST", .PICTURESTR = "@n12.2", .field = "GST"});
    l.AddField({.FIELDNAME = "WKI:Comment", .FIELDDESC = "Notes", .field = "Comment"});
    l.AddField({.FIELDNAME = "WKI:WorkItemCode", .FIELDDESC = "Work Item Code", .field = "WORKITEMCODE"});
    // The two summary columns sum the Price and PriceIncGST columns into the totals labels.
    l.AddSummaryColumn(QStringLiteral("WKI:Price"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_wipTotal->setText(totalPicture().format(d).trimmed()); });
    l.AddSummaryColumn(QStringLiteral("LOC:PriceIncGST"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_wipTotalInc->setText(totalPicture().format(d).trimmed()); });
    for (const TableDef* t :
         {&WorkItems::table(), &Journal::table(), &JournalItem::table(), &Account::table(), &Matter::table()})
        l.AddLogoutFile(t);
    l.SetHotKeys();
    l.FitTextColumn(false);
    // Starting a timer needs the same Create right as a new entry.
    security().AddControl(m_timer, Right::Create);
    security().AddControl(m_insert, Right::Create);
    security().AddControl(m_change, Right::Edit);
    security().AddControl(m_delete, Right::Delete);
    offerCopyPastePopup(this);
    // The spell checker is created only once, even if Init runs again.
    if (!m_speller) {
        m_speller = new SpellCheckerClass(this);
        m_speller->Init(this, nullptr, true);
    }
    return Level::Done;
}

void EditDayBook::Kill()
{
    // The spell checker is shut down before the base window.
    if (m_speller)
        m_speller->Kill();
    AppWindowManager::Kill();
}

void EditDayBook::setShowWhat(int choice)
{
    // showWhatPeriod is given today and the current range. Choice 5 enables the range fields
    // unless this is a snapshot.
    const ShowWhatPeriod p = showWhatPeriod(choice, DateTime::today(), {m_start, m_end});
    m_showWhat->setCurrentIndex(choice - 1);
    m_range->setEnabled(choice == 5 && !m_snapshot);
    m_from->setDate(p.start);
    m_to->setDate(p.end);
    setRange(p.start, p.end);
}

void EditDayBook::setRange(int32_t start, int32_t end)
{
    // Skips the reload only when the range is unchanged and the list has already loaded, so the
    // first call always loads.
    if (start == m_start && end == m_end && m_list.isLoaded())
        return;
    // Stores the range first, because the reset reads m_start and m_end through GetFilter.
    m_start = start;
    m_end = end;
    m_from->setDate(start);
    m_to->setDate(end);
    m_list.Reset(true);
}

void EditDayBook::setShowAll(bool all)
{
    if (m_showAll->isChecked() != all)
        m_showAll->setChecked(all); // comes back here through toggled
    else
        m_list.Reset(true);
}

void EditDayBook::showMatterName()
{
    // The label is cleared when the job code is 0 or less or the matter is missing. A read failure
    // is reported, and the label is cleared too.
    const int32_t job = m_controls->entry().JobCode;
    std::optional<Matter> m;
    if (job > 0)
        if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {job}); !s)
            showFileError(s);
    m_matterName->setText(m ? m->ShortName.trimmed() + QStringLiteral(" - ") + m->Matter.trimmed() : QString());
}

void EditDayBook::chooseEntryMatter()
{
    if (const std::optional<Matter> m = m_chooseMatter()) {
        // Only the matter in the controls changes here. The name label is then refreshed from it.
        m_controls->setMatter(m->JobCode);
        showMatterName();
    }
}

void EditDayBook::newTimer()
{
    // A new timer runs as its own procedure, with work item code "0" marking a new entry.
    if (const std::optional<Matter> m = m_chooseMatter())
        AppThreadManager().StartProcedureByName(QStringLiteral("UpdateWorkItemTimer"),
                                                {QString::number(m->JobCode), QStringLiteral("0")});
}

void EditDayBook::resumeTimer()
{
    const WorkItems& w = m_list.record<WorkItems>();
    // A timer can be resumed only on a selected, saved and unbilled work item.
    if (m_list.selectedRecord() < 1 || w.WORKITEMCODE < 1 || w.InvoiceCode > 0) {
        showMessage(QStringLiteral("Resume Timer"),
                    QStringLiteral("No valid work item has been selected for it to be resumed"), Icon::Information);
        return;
    }
    AppThreadManager().StartProcedureByName(QStringLiteral("UpdateWorkItemTimer"),
                                            {QString::number(w.JobCode), QString::number(w.WORKITEMCODE)});
}

void EditDayBook::createFromDiary()
{
    AppThreadManager().StartProcedureByName(QStringLiteral("EditDiaryEntries"), {GlobalSecurity().GetUserCode()});
    // The list reloads as soon as the diary procedure has been started.
    m_list.Reset(true);
}

void EditDayBook::spellCheckAll()
{
    // Does nothing while an edit is open or when the user lacks the Edit right.
    if (m_list.isEditing() || security().CheckAccess(Right::Edit) != Level::Done)
        return;
    // Loading is finished first so every row in the period is included.
    m_list.finishLoading();
    std::vector<int32_t> entries;
    // Takes one entry per record, from its first line of a non-header row that has a record id.
    for (const DisplayRow& r : m_list.rows())
        if (!r.header && r.lineNo == 1 && r.recordId > 0)
            entries.push_back(r.recordId);
    const int32_t start = m_list.selectedRecord();
    for (const int32_t id : entries) {
        if (m_list.LocateRow(id, 0) != Level::Done)
            continue;
        // Reselecting loads the stored record, so the check works on its current version.
        m_list.TakeNewSelection(m_list.selectedRow());
        // The entry as selected now; it is written only if still so (unbilled, same version).
        WorkItems shown = m_list.record<WorkItems>();
        if (shown.WORKITEMCODE != id || shown.InvoiceCode > 0)
            continue;
        QString text = shown.AdditionalText;
        const Level checked = m_speller->CheckText(text, true);
        // Any result other than Done, such as the user stopping, ends the whole run.
        if (checked != Level::Done)
            break;
        // An unchanged text is not written.
        if (text == shown.AdditionalText)
            continue;
        shown.AdditionalText = text;
        if (const Status s = updateTimeEntry(context(), shown, TimeEntryForm::DayBook); !s) {
            showMessage(s.title, s.message, Icon::Exclamation);
            break;
        }
        // Refreshes the row so the list shows the corrected text.
        m_list.UpdateQueue(id, 0, EditListClass::QueueAction::Refresh);
    }
    // Restores the selection from before the run if that record can still be found.
    if (start > 0 && m_list.LocateRow(start, 0) == Level::Done)
        m_list.TakeNewSelection(m_list.selectedRow());
}

} // namespace zarn
