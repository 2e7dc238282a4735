/*
 * Shows the practice's activity in a table with one row per period, a matter count and seven pairs
 * of period and cumulated amounts. The constructor builds the option controls and derives default
 * dates from a given or current day. Init restores the saved period type and does the first load.
 * Every option change, Reset and regained focus call refresh. refresh copies the controls into
 * m_options, reloads the rows with loadSnapShot and refills the table. m_loading keeps refresh
 * from running again while the code itself sets a control.
 */
#include "ledger/reports/windows/SnapShotWindow.h"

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
#include <QTableWidget>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The settings place where Kill stores the period type and Init reads it back.
const QString kSection = QStringLiteral("Snapshot");
const QString kKey = QStringLiteral("ItemType");

// The column groups and the amounts each shows (period, cumulated).
const char* const kGroups[] = {"Work Done",  "Invoices",       "Receipts", "Money Spent",
                               "Write Offs", "Money Received", "Cash Flow"};

// Returns pointers to a row's period and cumulated amounts for a group in kGroups order. Any index
// above 5 falls to cash flow.
std::pair<const Decimal*, const Decimal*> amountsOf(const SnapShotRow& r, int group)
{
    switch (group) {
    case 0: return {&r.WIPPeriod, &r.WIPCum};
    case 1: return {&r.InvoicesPeriod, &r.InvoicesCum};
    case 2: return {&r.ReceiptsPeriod, &r.ReceiptsCum};
    case 3: return {&r.ExpensesPeriod, &r.ExpensesCum};
    case 4: return {&r.WriteOffsPeriod, &r.WriteOffsCum};
    case 5: return {&r.IncomePeriod, &r.IncomeCum};
    default: return {&r.CashFlowPeriod, &r.CashFlowCum};
    }
}

} // namespace

SnapShotWindow::SnapShotWindow(int32_t today) : AppWindowManager(QStringLiteral("SnapShot"))
{
    setThreadId(QStringLiteral("Snap Shot"));
    setWindowTitle(QStringLiteral("Snap Shot"));
    setSecurityArea(Area::SnapShot, 1);
    setHelpTopic(QStringLiteral("snapshot"));
    // A positive today is used as given; zero or less takes the current date.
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
    m_type->addItem(QStringLiteral("Weekly"), QStringLiteral("Week"));
    m_type->addItem(QStringLiteral("Monthly"), QStringLiteral("Month"));
    m_type->addItem(QStringLiteral("Quarterly"), QStringLiteral("Quarter"));
    // Index 1, Monthly, is the default. Init also falls back to it when the saved type matches no
    // item.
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
    m_list = new QTableWidget(sheet);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    // Two fixed headings plus two per group give 16 columns, matching cells 0 to 15 in refresh.
    QStringList headings{QStringLiteral("General\nPeriod"), QStringLiteral("\nMatters")};
    for (const char* g : kGroups)
        headings << QString::fromLatin1(g) + QStringLiteral("\nPeriod") << QStringLiteral("\nCumul.");
    m_list->setColumnCount(int(headings.size()));
    m_list->setHorizontalHeaderLabels(headings);
    sheet->addTab(m_list, QStringLiteral("Snap Shots"));
    layout->addWidget(sheet, 1);

    auto* buttons = new QHBoxLayout;
    // A button's position in this list is the index openDetail and detailStart receive. There are
    // six buttons for the seven groups, and cash flow has none.
    for (const char* caption :
         {"Work Details", "Invoices", "Receipts", "Money Spent", "Write Offs", "Money Received"}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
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

    // These connections are made after the controls get their starting values, so building the
    // window triggers no refresh.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    for (QCheckBox* box : {m_gst, m_proBono, m_disb})
        connect(box, &QCheckBox::toggled, this, [this] { refresh(); });
    for (QDateEdit* e : {m_from, m_to})
        connect(e, &QDateEdit::dateChanged, this, [this] { refresh(); });
}

Level SnapShotWindow::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // The saved value is item data such as "Month", matched case-insensitively against each item's
    // data.
    const QString type = utility().GetSetting(kSection, kKey, QStringLiteral("Month")).trimmed();
    const int i = m_type->findData(type, Qt::UserRole, Qt::MatchFixedString);
    // The index change is made with refresh blocked. The explicit refresh below then loads once,
    // whether or not the index actually changed.
    m_loading = true;
    m_type->setCurrentIndex(i >= 0 ? i : 1);
    m_loading = false;
    refresh();
    return Level::Done;
}

void SnapShotWindow::Kill()
{
    // The item data is stored rather than the shown caption, so Init can match it back.
    utility().PutSetting(kSection, kKey, m_type->currentData().toString());
    AppWindowManager::Kill();
}

void SnapShotWindow::Reset(bool force)
{
    // A reset reloads the figures from the data file.
    AppWindowManager::Reset(force);
    refresh();
}

void SnapShotWindow::GainFocus()
{
    AppWindowManager::GainFocus();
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
    // Set while the code itself moves a control, so the change signal does not start a nested
    // reload.
    if (m_loading)
        return;
    takeOptions();
    const std::optional<std::vector<SnapShotRow>> rows = loadSnapShot(context(), m_options);
    // The window shows the start moved to its period's first day.
    m_loading = true;
    // loadSnapShot may move the start date. Writing it back with m_loading set keeps dateChanged
    // from starting another refresh.
    m_from->setDate(DateTime::toQDate(m_options.StartDate));
    m_loading = false;
    // No result means the read failed; the table is then emptied rather than left showing old
    // rows.
    if (!rows) {
        showMessage({}, QStringLiteral("The data file could not be read."));
        m_rows.clear();
    } else {
        m_rows = *rows;
    }
    // The selection is taken before the row count changes, then clamped into the new range. For
    // example, row 5 with 3 rows left selects row 2, and no selection (-1) selects row 0.
    const int selected = m_list->currentRow();
    m_list->setRowCount(int(m_rows.size()));
    const PictureContext pc{practiceSession().CurrencySymbol};
    const Picture count(u"@n-14b"), cash(u"@n-17.2");
    const Picture money(u"@n-17.2b");
    const auto cell = [this](int r, int c, const QString& t, bool right) {
        auto* item = new QTableWidgetItem(t);
        item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
        m_list->setItem(r, c, item);
    };
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const SnapShotRow& row = m_rows[std::size_t(r)];
        cell(r, 0, row.Period, false);
        cell(r, 1, count.format(int64_t(row.Matters)).trimmed(), true);
        for (int g = 0; g < 7; ++g) {
            // Group 6, cash flow, uses the cash picture; the other groups use money.
            const Picture& p = g == 6 ? cash : money;
            const auto [period, cum] = amountsOf(row, g);
            // Group g fills columns 2 + 2g and 3 + 2g. Cash flow (g = 6), for example, lands in 14
            // and 15.
            cell(r, 2 + 2 * g, p.format(*period, pc).trimmed(), true);
            cell(r, 3 + 2 * g, p.format(*cum, pc).trimmed(), true);
        }
    }
    m_list->resizeColumnsToContents();
    if (!m_rows.empty())
        m_list->selectRow(std::clamp(selected, 0, int(m_rows.size()) - 1));
    // With no rows there is no period to open, so every detail button is disabled.
    for (QPushButton* b : m_buttons)
        b->setEnabled(!m_rows.empty());
}

SnapShotWindow::Start SnapShotWindow::detailStart(int button) const
{
    // With no valid selection an empty Start is returned, and openDetail then starts nothing.
    const int r = m_list->currentRow();
    if (r < 0 || r >= int(m_rows.size()))
        return {};
    const QString from = QString::number(m_rows[std::size_t(r)].StartDate);
    const QString to = QString::number(m_rows[std::size_t(r)].EndDate);
    switch (button) {
    // The row's start and end dates are passed as decimal text for the started procedure to read
    // back as numbers.
    case 0: return {QStringLiteral("EditDayBook"), {from, to}};
    case 1: return {QStringLiteral("EditInvoices"), {from, to}};
    // Receipts, write offs and money received all open the receive money window, told apart by the
    // first argument.
    case 2: return {QStringLiteral("EditReceiveMoney"), {QStringLiteral("Receipt"), from, to}};
    // The trailing "0" is spend money's matter argument, so no matter is preset and no new payment
    // is started.
    case 3: return {QStringLiteral("EditSpendMoney"), {from, to, QStringLiteral("0")}};
    case 4: return {QStringLiteral("EditReceiveMoney"), {QStringLiteral("Write Off"), from, to}};
    // Index 5 and any other index open the "Non Receipt" view.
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
    // The window is created with today 0, so its dates follow the current day.
    tm.registerProcedure(QStringLiteral("SnapShot"),
                         [&tm](const QVariantList&) { return tm.startWindow(new SnapShotWindow); });
}

} // namespace zarn
