/*
 * Shows the practice snapshot as a list of periods, with a period and a cumulative column for each
 * money group, and opens detail windows for the selected period. Any change to the type, GST, pro
 * bono, disbursement or date controls calls refresh, which resets the list; the list then calls
 * fill, which copies the controls into m_options and loads the rows through loadSnapShot.
 * m_loading keeps the window's own changes to the controls, made in Init and fill, from starting
 * another refresh. The item type is kept as a setting between runs, read in Init and written in
 * Kill.
 */
#include "billing/reports/windows/SnapShotWindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The setting that remembers the chosen item type between runs.
const QString kSection = QStringLiteral("Snapshot");
const QString kKey = QStringLiteral("ItemType");

// The column groups, the names of their two columns and the amounts each shows (period, cumulated).
struct Group {
    const char* heading;
    const char* name;
    Decimal SnapShotRow::*period;
    Decimal SnapShotRow::*cumulated;
};
// The order here is the order of the columns from column 3 on, two columns per group.
const Group kGroups[] = {
    {"Work Done", "WIP", &SnapShotRow::WIPPeriod, &SnapShotRow::WIPCum},
    {"Invoices", "Invoices", &SnapShotRow::InvoicesPeriod, &SnapShotRow::InvoicesCum},
    {"Receipts", "Receipts", &SnapShotRow::ReceiptsPeriod, &SnapShotRow::ReceiptsCum},
    {"Money Spent", "Expenses", &SnapShotRow::ExpensesPeriod, &SnapShotRow::ExpensesCum},
    {"Write Offs", "WriteOffs", &SnapShotRow::WriteOffsPeriod, &SnapShotRow::WriteOffsCum},
    {"Money Received", "Income", &SnapShotRow::IncomePeriod, &SnapShotRow::IncomeCum},
    {"Cash Flow", "CashFlow", &SnapShotRow::CashFlowPeriod, &SnapShotRow::CashFlowCum},
};

QString d7(int32_t date)
{
    return Picture(u"@d7").format(int64_t(date)).trimmed();
}

} // namespace

SnapShotWindow::SnapShotWindow(int32_t today)
    : AppWindowManager(QStringLiteral("SnapShot")), m_table(new QTableView(this)), m_list(*this)
{
    setThreadId(QStringLiteral("Snap Shot"));
    setWindowTitle(QStringLiteral("Snap Shot"));
    setSecurityArea(Area::SnapShot, 1);
    setHelpTopic(QStringLiteral("snapshot"));
    // A today of 0 or less means the current day. The default range runs from 1 July of its
    // financial year to the end of its month.
    const int32_t day = today > 0 ? today : DateTime::today();
    m_options.StartDate = snapShotDefaultStart(day);
    m_options.EndDate = snapShotDefaultEnd(day);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Snap Shot"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    layout->addWidget(heading);

    auto* group = new QGroupBox(QStringLiteral("Display Options"), this);
    auto* options = new QHBoxLayout(group);
    m_type = new QComboBox(group);
    // The shown text is for the user; the item data is the ItemType value that loadSnapShot and
    // the setting use.
    m_type->addItem(QStringLiteral("Weekly"), QStringLiteral("Week"));
    m_type->addItem(QStringLiteral("Monthly"), QStringLiteral("Month"));
    m_type->addItem(QStringLiteral("Quarterly"), QStringLiteral("Quarter"));
    // Monthly by default, the same as SnapShotOptions.
    m_type->setCurrentIndex(1);
    m_gst = new QCheckBox(QStringLiteral("GST Incl."), group);
    m_gst->setChecked(true);
    const auto dateEdit = [group](int32_t date) {
        auto* e = new QDateEdit(DateTime::toQDate(date), group);
        e->setCalendarPopup(true);
        // A typed date counts once it is complete, not at every digit.
        e->setKeyboardTracking(false);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setToolTip(QStringLiteral("Select a Date"));
        return e;
    };
    m_from = dateEdit(m_options.StartDate);
    m_to = dateEdit(m_options.EndDate);
    m_proBono = new QCheckBox(QStringLiteral("Excl. Pro Bono/Speculative"), group);
    m_disb = new QCheckBox(QStringLiteral("Excl. Disb's"), group);
    options->addWidget(m_type);
    options->addWidget(m_gst);
    options->addWidget(new QLabel(QStringLiteral("from"), group));
    options->addWidget(m_from);
    options->addWidget(new QLabel(QStringLiteral("to"), group));
    options->addWidget(m_to);
    options->addWidget(m_proBono);
    options->addWidget(m_disb);
    options->addStretch();
    layout->addWidget(group);

    auto* sheet = new QTabWidget(this);
    m_table->setParent(sheet);
    m_table->setAccessibleName(QStringLiteral("Snap Shots"));
    sheet->addTab(m_table, QStringLiteral("Snap Shots"));
    layout->addWidget(sheet, 1);

    // Rows are keyed by ID, the period's first day, and each load gets them from fill.
    m_list.InitRows(*this, &SnapShotRow::ID, [this](std::vector<SnapShotRow>& rows) { return fill(rows); },
                    {.list = m_table});
    // "Period" sorts by the period's first day, not by its label.
    m_list.AddColumn(1, {.FIELDNAME = QStringLiteral("SSQ:Period"),
                         .FIELDDESC = QStringLiteral("Period"),
                         .FIELDDATATYPE = QStringLiteral("STRING"),
                         .PICTURESTR = QStringLiteral("@s20"),
                         .value = [this] { return FieldValue(m_list.record<SnapShotRow>().Period); },
                         .group = QStringLiteral("General"),
                         .width = 11,
                         .sortBy = QStringLiteral("SSQ:ID")});
    // Matters shares the group General with Period, so only the Period column carries that
    // heading.
    m_list.AddRowColumn(2, QStringLiteral("SSQ:Matters"), QStringLiteral("Matters"), QStringLiteral("@n-14b"),
                        &SnapShotRow::Matters, 9, QStringLiteral("General"));
    int column = 3;
    for (const Group& g : kGroups) {
        // Cash Flow alone gets the picture without the trailing b; every other group uses the same
        // one.
        const QString picture =
            g.period == &SnapShotRow::CashFlowPeriod ? QStringLiteral("@n-17.2") : QStringLiteral("@n-17.2b");
        const QString name = QStringLiteral("SSQ:") + QString::fromLatin1(g.name);
        // The group's heading shows whole above its first column.
        const QString heading = QString::fromLatin1(g.heading);
        // At least 13 wide, or two more than the heading: Money Received has 14 characters and
        // gives 16.
        const int width = std::max(13, int(heading.size()) + 2);
        m_list.AddRowColumn(column++, name + QStringLiteral("Period"), QStringLiteral("Period"), picture, g.period,
                            width, heading);
        m_list.AddRowColumn(column++, name + QStringLiteral("Cum"), QStringLiteral("Cumul."), picture, g.cumulated, 13,
                            heading);
    }
    // ID, StartDate and EndDate are row fields without a column; Period sorts by SSQ:ID.
    m_list.AddRowField(QStringLiteral("SSQ:ID"), &SnapShotRow::ID);
    m_list.AddRowField(QStringLiteral("SSQ:StartDate"), &SnapShotRow::StartDate);
    m_list.AddRowField(QStringLiteral("SSQ:EndDate"), &SnapShotRow::EndDate);
    // After each load the detail buttons are enabled only if a row is current.
    connect(&m_list, &EditListClass::loadFinished, this, [this] { updateButtons(); });

    auto* buttons = new QHBoxLayout;
    for (const char* caption :
         {"Work Details", "Invoices", "Receipts", "Money Spent", "Write Offs", "Money Received"}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        // Each button's index is its place in this list, which detailStart maps to a procedure,
        // from 0 (Work Details) to 5 (Money Received).
        const int i = int(m_buttons.size());
        connect(b, &QPushButton::clicked, this, [this, i] { openDetail(i); });
        buttons->addWidget(b);
        m_buttons.push_back(b);
    }
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setMinimumSize(800, 300);
    resize(1100, 520);

    // Every option change reloads at once; fill reads all the controls again, so which one changed
    // does not matter.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    for (QCheckBox* box : {m_gst, m_proBono, m_disb})
        connect(box, &QCheckBox::toggled, this, [this] { refresh(); });
    for (QDateEdit* e : {m_from, m_to})
        connect(e, &QDateEdit::dateChanged, this, [this] { refresh(); });
}

Level SnapShotWindow::Init()
{
    // A failed base Init fails the window without loading anything.
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    const QString type = utility().GetSetting(kSection, kKey, QStringLiteral("Month")).trimmed();
    // MatchFixedString compares without regard to case, so a stored "month" still finds Month. A
    // value that is not found falls back to Monthly.
    const int i = m_type->findData(type, Qt::UserRole, Qt::MatchFixedString);
    // m_loading keeps this index change from refreshing, so the single refresh below loads once
    // with every control set.
    m_loading = true;
    m_type->setCurrentIndex(i >= 0 ? i : 1);
    m_loading = false;
    refresh();
    return Level::Done;
}

void SnapShotWindow::Kill()
{
    // Stores the item data (Week, Month or Quarter), not the shown text, because that is what Init
    // looks up.
    utility().PutSetting(kSection, kKey, m_type->currentData().toString());
    AppWindowManager::Kill();
}

void SnapShotWindow::Reset(bool force)
{
    // force is ignored; every reset is a forced one.
    AppWindowManager::Reset(true); // the list reads its figures again
}

void SnapShotWindow::GainFocus()
{
    AppWindowManager::GainFocus();
    // The figures are read again each time the window gains focus, which picks up changes made in
    // other windows.
    refresh();
}

void SnapShotWindow::takeOptions()
{
    m_options.ItemType = m_type->currentData().toString();
    m_options.ShowGSTInc = m_gst->isChecked();
    m_options.StartDate = DateTime::fromQDate(m_from->date());
    m_options.EndDate = DateTime::fromQDate(m_to->date());
    m_options.ExcludeProBono = m_proBono->isChecked();
    m_options.ExcludeDisbursements = m_disb->isChecked();
}

void SnapShotWindow::refresh()
{
    // Nothing loads while the window is setting its own controls, or while the list has no window
    // yet.
    if (m_loading || !m_list.window())
        return;
    m_list.Reset(true);
    m_list.finishLoading();
}

Status SnapShotWindow::fill(std::vector<SnapShotRow>& rows)
{
    takeOptions();
    // loadSnapShot moves m_options.StartDate to its period's first day even when the read then
    // fails.
    const std::optional<std::vector<SnapShotRow>> read = loadSnapShot(context(), m_options);
    // The window shows the start moved to its period's first day.
    m_loading = true;
    m_from->setDate(DateTime::toQDate(m_options.StartDate));
    m_loading = false;
    // On failure, rows is left as it was and the list gets an IoError status instead.
    if (!read)
        return Status::fail(Status::Code::IoError, QStringLiteral("Snap Shot"),
                            QStringLiteral("The data file could not be read."));
    rows = *read;
    return Status::ok();
}

void SnapShotWindow::updateButtons()
{
    // The detail buttons only act on a selected period, so they follow whether one is current.
    for (QPushButton* b : m_buttons)
        b->setEnabled(m_list.current() != nullptr);
}

QString SnapShotWindow::List::GetTitle()
{
    const SnapShotOptions& o = m_window.m_options;
    // The dates are the moved start and the chosen end, as m_options holds them after the last
    // fill.
    return QStringLiteral("Snap Shot between ") + d7(o.StartDate) + QStringLiteral(" and ") + d7(o.EndDate)
           + QStringLiteral(" grouped by ") + o.ItemType.trimmed();
}

// The group's heading above the first of its columns.
QVariant SnapShotWindow::List::headerData(int listColumn, int role) const
{
    // Only the display text changes; other roles pass through as the base gives them.
    const QVariant header = RowListClass<SnapShotRow>::headerData(listColumn, role);
    if (role != Qt::DisplayRole)
        return header;
    const ListField* f = fieldAtColumn(listColumn);
    const ListField* before = listColumn > 1 ? fieldAtColumn(listColumn - 1) : nullptr;
    // Each header is two lines: the group's name when this column opens a group (else an empty
    // line), then the column's own header. Example: column 3 shows Work Done over Period, and
    // column 4 an empty line over Cumul.
    const bool opens = f && (!before || before->group != f->group);
    return QString((opens ? f->group : QString()) + QLatin1Char('\n') + header.toString());
}

Level SnapShotWindow::List::TakeNewSelection(int row)
{
    // The buttons follow the selection as it moves, not only after loads.
    const Level l = RowListClass<SnapShotRow>::TakeNewSelection(row);
    m_window.updateButtons();
    return l;
}

SnapShotWindow::Start SnapShotWindow::detailStart(int button) const
{
    const SnapShotRow* row = m_list.current();
    // No selected row gives an empty Start, which openDetail skips.
    if (!row)
        return {};
    // The detail windows take the period's first and last day as day numbers in text.
    const QString from = QString::number(row->StartDate);
    const QString to = QString::number(row->EndDate);
    switch (button) {
    case 0: return {QStringLiteral("EditDayBook"), {from, to}};
    case 1: return {QStringLiteral("EditInvoices"), {from, to}};
    case 2: return {QStringLiteral("EditReceiveMoney"), {QStringLiteral("Receipt"), from, to}};
    case 3: return {QStringLiteral("EditSpendMoney"), {from, to, QStringLiteral("0")}};
    case 4: return {QStringLiteral("EditReceiveMoney"), {QStringLiteral("Write Off"), from, to}};
    // Button 5 (Money Received), and any other index, opens the non-receipt income.
    default: return {QStringLiteral("EditReceiveMoney"), {QStringLiteral("Non Receipt"), from, to}};
    }
}

void SnapShotWindow::openDetail(int button)
{
    const Start s = detailStart(button);
    if (!s.procedure.isEmpty())
        AppThreadManager().StartProcedureByName(s.procedure, s.args);
}

void registerSnapShotWindow(ThreadManagerClass& tm)
{
    // Each run of the procedure opens a new SnapShotWindow, and its arguments are ignored.
    tm.registerProcedure(QStringLiteral("SnapShot"),
                         [&tm](const QVariantList&) { return tm.startWindow(new SnapShotWindow); });
}

} // namespace zarn
