/*
 * Lists general journal rows for a date range and a set of entry origins, and launches the forms
 * that add, change, delete or view the entries behind them. GeneralJournalModel reads rows from
 * readJournalChunk a chunk at a time: the first chunk synchronously inside reload, the rest from
 * zero-delay timers. A generation counter stops timers that belong to an earlier load.
 * EditGeneralJournal turns its date fields and origin check boxes into a JournalChunkQuery and
 * reloads on every change. rowChanged keeps the button labels and states in step with the selected
 * row and the security rights. Changes go through runUpdateGeneralJournalEntry with the thread's
 * GlobalRequest temporarily set, while invoices and receipts open their own procedures by name.
 */
#include "ledger/journal/EditGeneralJournal.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/journal/UpdateGeneralJournalEntry.h"
#include "ledger/posting/PostingQueue.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Windows colour values, blue in the high byte.
const QColor kShade(0xE7, 0xE2, 0xEE); // 15655655

// A bit the area leaves free, standing for the "Reports" right that governs printing.
constexpr int32_t kPrintRight = 1 << 8;

} // namespace

// Only a reference to the context is kept, so the context must outlive the model.
GeneralJournalModel::GeneralJournalModel(ThreadContext& ctx, QObject* parent) : QAbstractTableModel(parent), m_ctx(ctx)
{}

// Clears the rows, starts a new generation and reads the first chunk before returning, so the
// caller can select row 0 straight away.
bool GeneralJournalModel::reload(const JournalChunkQuery& query)
{
    // Example: a load at generation 1 has a timer pending; this reload makes it 2, and when that
    // timer runs it compares 1 with 2 and does nothing.
    ++m_generation;
    beginResetModel();
    m_rows.clear();
    m_shaded.clear();
    m_entries = 0;
    m_query = query;
    m_loaded = false;
    endResetModel();
    // readChunk has already set m_loaded, so no further chunk is queued and loadFinished is not
    // emitted for this load.
    if (!readChunk())
        return false;
    scheduleNext();
    return true;
}

// Loops until a chunk comes back empty; any timer still pending then finds m_loaded set and
// returns without reading.
bool GeneralJournalModel::finishLoading()
{
    while (!m_loaded)
        if (!readChunk())
            return false;
    return true;
}

// Emits loadFinished once the last chunk has been read; otherwise queues the next read for a later
// turn of the event loop so the window stays responsive.
void GeneralJournalModel::scheduleNext()
{
    if (m_loaded) {
        Q_EMIT loadFinished();
        return;
    }
    const int generation = m_generation;
    // Passing this as the context object discards the queued call if the model is destroyed first.
    QTimer::singleShot(0, this, [this, generation] {
        // m_loaded is checked too, because finishLoading may already have read the rest.
        if (generation != m_generation || m_loaded)
            return;
        if (readChunk())
            scheduleNext();
    });
}

// Appends one chunk of rows. It returns false and ends loading on a read error, returns true and
// ends loading on an empty chunk, and otherwise returns true with loading still open.
bool GeneralJournalModel::readChunk()
{
    Status error;
    const auto rows = readJournalChunk(m_ctx, m_query, kChunkEntries, &error);
    if (!rows) {
        m_loaded = true;
        // The error title is shown when the status carries no message text.
        showMessage(QStringLiteral("General Journal"), error.message.isEmpty() ? error.title : error.message);
        return false;
    }
    if (rows->empty()) {
        m_loaded = true;
        return true;
    }
    // Example: with 450 rows present and a chunk of 30, the rows are announced as 450 to 479
    // before they are stored.
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows->size()) - 1);
    for (const JournalDisplayRow& r : *rows) {
        // m_entries carries over between chunks, so the shading keeps alternating across chunk
        // boundaries; rows under the first heading get 1 and are shaded, rows under the second get
        // 2 and are not.
        if (r.heading)
            ++m_entries;
        m_rows.push_back(r);
        m_shaded.push_back(m_entries % 2 == 1);
    }
    endInsertRows();
    return true;
}

int GeneralJournalModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GeneralJournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant GeneralJournalModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const JournalDisplayRow& r = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return r.DESCRIPTION;
        // Column 1 shows the debit amount and column 2 the credit amount, each formatted by the
        // picture and trimmed.
        return Picture(u"@n$17.2b").format(index.column() == 1 ? r.DEBITAMOUNT : r.CREDITAMOUNT).trimmed();
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::FontRole:
        if (r.heading) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    // Background and foreground are always set from the entry's shading rather than the palette,
    // which is why the view sets its own selection colours below.
    case Qt::BackgroundRole: return m_shaded[std::size_t(index.row())] ? QVariant(kShade) : QVariant(QColor(Qt::white));
    case Qt::ForegroundRole: return QColor(Qt::black);
    default: return {};
    }
}

QVariant GeneralJournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get no data at all; the view hides them.
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        static const char* const names[] = {"Description", "Debit", "Credit"};
        return QString::fromLatin1(names[section]);
    }
    if (role == Qt::TextAlignmentRole && section > 0)
        return int(Qt::AlignCenter);
    return {};
}

EditGeneralJournal::EditGeneralJournal() : AppWindowManager(QStringLiteral("EditGeneralJournal"))
{
    setThreadId(QStringLiteral("General Journal"));
    setSecurityArea(Area::GeneralJournal);
    setHelpTopic(QStringLiteral("generaljournal"));
    setWindowTitle(QStringLiteral("General Journal"));
    setMinimumSize(300, 100);

    m_from = new DateField(this);
    m_to = new DateField(this);
    auto* fromLabel = new QLabel(QStringLiteral("&from "), this);
    fromLabel->setBuddy(m_from->edit());
    auto* toLabel = new QLabel(QStringLiteral("&to "), this);
    toLabel->setBuddy(m_to->edit());
    // The range starts at the current month: the first of this month to the last day of it.
    const DateTime::Ymd now = DateTime::toYmd(DateTime::today());
    m_from->setDate(DateTime::fromYmd(now.year, now.month, 1));
    // The end is the first of next month minus one day number; month 12 is handled on its own
    // because month + 1 would be 13.
    m_to->setDate(now.month == 12 ? DateTime::fromYmd(now.year, 12, 31)
                                  : DateTime::fromYmd(now.year, now.month + 1, 1) - 1);
    auto* dates = new QHBoxLayout;
    dates->addWidget(fromLabel);
    dates->addWidget(m_from);
    dates->addWidget(toLabel);
    dates->addWidget(m_to);
    dates->addStretch();

    m_showInvoices = new QCheckBox(QStringLiteral("Show &Invoices"), this);
    m_showGeneralJournal = new QCheckBox(QStringLiteral("Show &General Journal"), this);
    m_showIncome = new QCheckBox(QStringLiteral("Show Recei&ve Money"), this);
    m_showExpenditure = new QCheckBox(QStringLiteral("Show &Spend Money"), this);
    m_showReceipts = new QCheckBox(QStringLiteral("Show &Receipts"), this);
    auto* switches = new QHBoxLayout;
    // Every origin starts checked, and toggling any of them reloads straight away.
    for (QCheckBox* b : {m_showInvoices, m_showGeneralJournal, m_showIncome, m_showExpenditure, m_showReceipts}) {
        b->setChecked(true);
        switches->addWidget(b);
        connect(b, &QCheckBox::toggled, this, [this] { reload(); });
    }
    switches->addStretch();

    m_model = new GeneralJournalModel(context(), this);
    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setAccessibleName(QStringLiteral("General journal"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    // Rows are sized from the font height plus 6 pixels, not from their contents.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->setShowGrid(false);
    m_view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->setColumnWidth(1, 130);
    m_view->setColumnWidth(2, 130);
    m_view->setStyleSheet(
        QStringLiteral("QTableView { selection-background-color: #000080; selection-color: white; }"));

    m_new = new QPushButton(QStringLiteral("&New GJ Entry"), this);
    m_edit = new QPushButton(QStringLiteral("&Edit GJ Entry"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete GJ Entry"), this);
    m_print = new QPushButton(QStringLiteral("&Print GJ"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_new, m_edit, m_delete, m_print})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(m_view, 1);
    layout->addLayout(switches);
    layout->addLayout(buttons);
    resize(820, 560);

    // Unlike the close-accounts window there is no check for an unchanged date, so focus leaving a
    // date field always reloads.
    for (DateField* d : {m_from, m_to}) {
        connect(d->edit(), &QLineEdit::editingFinished, this, [this] { reload(); });
        connect(d, &DateField::datePicked, this, [this](int32_t) { reload(); });
    }
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { rowChanged(); });
    connect(m_view, &QTableView::doubleClicked, this, [this] { editEntry(); });
    // Buttons are refreshed on every selection change, and again once the last chunk is in.
    connect(m_model, &GeneralJournalModel::loadFinished, this, [this] { rowChanged(); });
    connect(m_new, &QPushButton::clicked, this, &EditGeneralJournal::newEntry);
    connect(m_edit, &QPushButton::clicked, this, &EditGeneralJournal::editEntry);
    connect(m_delete, &QPushButton::clicked, this, &EditGeneralJournal::deleteEntry);
    // Printing runs as a separate procedure started by name.
    connect(m_print, &QPushButton::clicked, this,
            [] { AppThreadManager().StartProcedureByName(QStringLiteral("PrintGeneralJournal")); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] { reload(); });
    offerCopyPastePopup(this);
}

Level EditGeneralJournal::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // Controls are registered before the first reload so that the IsAllowed checks in rowChanged
    // already see them.
    security().AddControl(m_new, Right::Create);
    security().AddControl(m_edit, Right::Access);
    security().AddControl(m_delete, Right::Delete);
    // Printing is governed by kPrintRight under the Reports area and its Access right, not by this
    // window's area.
    security().AddControl(m_print, kPrintRight, Area::Reports, Right::Access);
    reload();
    return Level::Done;
}

void EditGeneralJournal::Reset(bool force)
{
    AppWindowManager::Reset(force);
    reload();
}

void EditGeneralJournal::setRange(int32_t start, int32_t end)
{
    m_from->setDate(start);
    m_to->setDate(end);
    reload();
}

// Builds the query from the date fields and the origin boxes. Because the model reads the first
// chunk synchronously, row 0 exists here whenever the range has any rows.
void EditGeneralJournal::reload()
{
    JournalChunkQuery q;
    q.from = m_from->date();
    q.to = m_to->date();
    q.linkTypes =
        journalOrigins(m_showInvoices->isChecked(), m_showGeneralJournal->isChecked(), m_showIncome->isChecked(),
                       m_showExpenditure->isChecked(), m_showReceipts->isChecked());
    m_model->reload(q);
    if (m_model->rowCount() > 0)
        selectRow(0);
    // Called directly because an empty result selects no row, so no current-row signal would
    // refresh the buttons.
    rowChanged();
}

int EditGeneralJournal::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void EditGeneralJournal::selectRow(int row)
{
    // Setting the current index fires currentRowChanged, and selectRow then highlights the whole
    // row.
    m_view->setCurrentIndex(m_model->index(row, 0));
    m_view->selectRow(row);
}

void EditGeneralJournal::rowChanged()
{
    const int r = currentRow();
    // j stays empty when no row is selected, the record is gone or the fetch fails; each case
    // disables Edit and Delete.
    std::optional<Journal> j;
    // An entry that cannot be read offers nothing to do.
    if (r >= 0)
        (void)context().file<Journal>().fetch(j, Journal::JournalKey, {m_model->row(r).JOURNALID});
    // Only entries whose origin is the general journal count as manual; any other origin is
    // labelled "View Details" instead of being edited.
    const bool manual = r >= 0 && m_model->row(r).LINKTYPE == JournalLink::GeneralJournal;
    m_edit->setText(manual || r < 0 ? QStringLiteral("&Edit GJ Entry") : QStringLiteral("&View Details"));
    // The Edit right is needed only to change manual entries; before security is initialised it is
    // taken as granted.
    const bool mayChange = (security().allowed() & Right::Edit) != 0 || !security().isInitialised();
    // Example: a selected invoice row whose journal record exists is enabled without the Edit
    // right, because it only opens a view.
    m_edit->setEnabled(r >= 0 && j && (!manual || mayChange) && security().IsAllowed(m_edit));
    // Delete is offered only for manual entries whose record can still be read.
    m_delete->setEnabled(manual && j && security().IsAllowed(m_delete));
    m_new->setEnabled(security().IsAllowed(m_new));
}

// Insert starts from a default Journal; the other requests fetch the stored record first. A file
// error is shown, and a record that no longer exists ends the call silently.
void EditGeneralJournal::runForm(Request request, int32_t journalId)
{
    Journal j;
    if (request != Request::Insert) {
        std::optional<Journal> stored;
        if (Status s = context().file<Journal>().fetch(stored, Journal::JournalKey, {journalId}); !s) {
            showFileError(s);
            return;
        }
        if (!stored)
            return;
        j = *stored;
    }
    // The form reads its mode from GlobalRequest, so the previous value is saved and put back once
    // the form returns.
    const Request was = context().GlobalRequest;
    context().GlobalRequest = request;
    const Response r = runUpdateGeneralJournalEntry(context(), j, this);
    context().GlobalRequest = was;
    // Only a completed form reloads the list; a cancelled one leaves the rows and the selection as
    // they were.
    if (r == Response::Completed)
        reload();
}

void EditGeneralJournal::newEntry()
{
    runForm(Request::Insert, 0);
}

void EditGeneralJournal::editEntry()
{
    const int r = currentRow();
    // A double click reaches here even when the button is disabled, so the enabled state is
    // checked again.
    if (r < 0 || !m_edit->isEnabled())
        return;
    const JournalDisplayRow row = m_model->row(r);
    ThreadContext& ctx = context();
    // The record behind an invoice or a receipt opens in its own form; when
    // it is gone the journal entry itself is shown.
    if (row.LINKTYPE == JournalLink::Invoice) {
        std::optional<Invoice> inv;
        if (Status s = ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {row.LINKCODE}); !s) {
            showFileError(s);
            return;
        }
        if (inv) {
            // The form is given this window as caller, then 0, then the invoice code.
            AppThreadManager().StartProcedureByName(QStringLiteral("UpdateInvoice"),
                                                    {QVariant::fromValue<QObject*>(this), 0, row.LINKCODE});
            return;
        }
        showMessage(QStringLiteral("Show Invoice"), QStringLiteral("The associated Invoice could not be found"));
    } else if (row.LINKTYPE == JournalLink::Receipt) {
        std::optional<Income> inc;
        if (Status s = ctx.file<Income>().fetch(inc, Income::IncomeKey, {row.LINKCODE}); !s) {
            showFileError(s);
            return;
        }
        if (inc) {
            // Receipts open with Request::View, so they can only be looked at from here.
            AppThreadManager().StartProcedureByName(QStringLiteral("UpdateReceipt"),
                                                    {QVariant::fromValue<QObject*>(this), int(Request::View),
                                                     row.LINKCODE});
            return;
        }
        showMessage(QStringLiteral("Show Receipt"), QStringLiteral("The associated Receipt could not be found"));
    }
    // Reached for manual entries and other origins, and also for an invoice or receipt that could
    // not be found.
    runForm(Request::Change, row.JOURNALID);
}

void EditGeneralJournal::deleteEntry()
{
    const int r = currentRow();
    // Uses the same enabled check as editEntry, so only a readable manual entry goes to the form
    // in Delete mode.
    if (r >= 0 && m_delete->isEnabled())
        runForm(Request::Delete, m_model->row(r).JOURNALID);
}

} // namespace zarn
