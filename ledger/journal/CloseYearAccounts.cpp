/*
 * Shows the balances as at a chosen last day of a period and the closing journal entry that would
 * go with them, then confirms with the user and asks closeYearAccounts to post the close.
 * loadBalances is the single place the window reads data: it stores the date it used in
 * m_shownDate and the result in m_state, and fills both tables and the Finish button from that
 * state. The balances page and the closing page share one tab widget, and Next and Previous keep
 * exactly one of them visible. finish reloads first when the date field has moved since the last
 * load, so it never closes on a date other than the one whose figures were shown.
 */
#include "ledger/journal/CloseYearAccounts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "framework/windows/FormFields.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Used as the caption of every message box that finish shows.
const QString kCloseTitle = QStringLiteral("Close Accounts");

// A Windows colour value (blue in the high byte); -1 is none.
QColor windowsColour(int32_t v)
{
    // Red comes from the low byte, green from the next and blue from the third, so 0x0000FF gives
    // pure red (255, 0, 0).
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Makes one read-only list cell; a negative fg or bg keeps the table's default colour, and the
// table takes ownership once the item is passed to setItem.
QTableWidgetItem* cell(const QString& text, bool number, int32_t fg = -1, int32_t bg = -1)
{
    auto* item = new QTableWidgetItem(text);
    // Leaving out Qt::ItemIsEditable keeps the cell read-only even if the table's edit triggers
    // are changed later.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (fg >= 0)
        item->setForeground(windowsColour(fg));
    if (bg >= 0)
        item->setBackground(windowsColour(bg));
    return item;
}

// The first column stretches to fill the width and every other column gets a fixed 130 pixels.
QTableWidget* table(QWidget* parent, const QStringList& headings, const QString& name)
{
    auto* t = new QTableWidget(0, int(headings.size()), parent);
    t->setHorizontalHeaderLabels(headings);
    t->setAccessibleName(name);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < headings.size(); ++c)
        t->setColumnWidth(c, 130);
    return t;
}

} // namespace

// The closing page starts hidden, so the user always sees the balances before the entry they
// produce.
CloseYearAccounts::CloseYearAccounts() : AppWindowManager(QStringLiteral("CloseYearAccounts"))
{
    setThreadId(QStringLiteral("Close Year Accounts"));
    setSecurityArea(Area::CloseYearAccounts);
    setHelpTopic(QStringLiteral("closeyearaccounts"));
    setWindowTitle(QStringLiteral("Close Accounts"));
    setMinimumSize(520, 420);

    auto* layout = new QVBoxLayout(this);
    for (const char* line :
         {"This process will finalise the accounts for the period.",
          "Make sure you have run your trial balance and made all ", "subsequent adjustment entries as necessary.",
          "Please speak to your accountant for futher information on this process"})
        layout->addWidget(new QLabel(QString::fromLatin1(line), this));
    m_date = new DateField(this);
    auto* dateLabel = new QLabel(QStringLiteral("&Last Day Of Period"), this);
    dateLabel->setBuddy(m_date->edit());
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(m_date);
    dateRow->addStretch();
    layout->addLayout(dateRow);

    m_sheet = new QTabWidget(this);
    auto* balancesPage = new QWidget(m_sheet);
    m_balances =
        table(balancesPage, {QStringLiteral("Account Name"), QStringLiteral("Type"), QStringLiteral("Balance")},
              QStringLiteral("Current Balances"));
    m_next = new QPushButton(QStringLiteral("&Next"), balancesPage);
    auto* balancesLayout = new QVBoxLayout(balancesPage);
    balancesLayout->addWidget(m_balances, 1);
    auto* nextRow = new QHBoxLayout;
    nextRow->addStretch();
    nextRow->addWidget(m_next);
    balancesLayout->addLayout(nextRow);
    m_sheet->addTab(balancesPage, QStringLiteral("Current Balances"));

    auto* closingPage = new QWidget(m_sheet);
    m_closing = table(closingPage, {QStringLiteral("Description"), QStringLiteral("Debit"), QStringLiteral("Credit")},
                      QStringLiteral("Closing Journal Entry"));
    m_previous = new QPushButton(QStringLiteral("&Previous"), closingPage);
    m_finish = new QPushButton(QStringLiteral("&Finish"), closingPage);
    auto* closingLayout = new QVBoxLayout(closingPage);
    closingLayout->addWidget(m_closing, 1);
    auto* finishRow = new QHBoxLayout;
    finishRow->addWidget(m_previous);
    finishRow->addStretch();
    finishRow->addWidget(m_finish);
    closingLayout->addLayout(finishRow);
    m_sheet->addTab(closingPage, QStringLiteral("Closing Journal Entry"));
    m_sheet->setTabVisible(1, false);
    layout->addWidget(m_sheet, 1);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);
    resize(640, 560);

    // editingFinished also fires when focus merely leaves the field, so the comparison with
    // m_shownDate skips a reload when the date has not changed.
    connect(m_date->edit(), &QLineEdit::editingFinished, this, [this] {
        if (m_date->date() != m_shownDate)
            loadBalances();
    });
    // A date picked from the calendar always reloads, even when it matches the one shown.
    connect(m_date, &DateField::datePicked, this, [this](int32_t) { loadBalances(); });
    connect(m_next, &QPushButton::clicked, this, &CloseYearAccounts::next);
    connect(m_previous, &QPushButton::clicked, this, &CloseYearAccounts::previous);
    connect(m_finish, &QPushButton::clicked, this, &CloseYearAccounts::finish);
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
}

Level CloseYearAccounts::Init()
{
    // Nothing is loaded when the base window fails to start.
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    loadBalances();
    return Level::Done;
}

void CloseYearAccounts::Reset(bool force)
{
    AppWindowManager::Reset(force);
    loadBalances();
}

// Reads the year-end state for the date now in the field and rebuilds both tables and the Finish
// button from it.
void CloseYearAccounts::loadBalances()
{
    // Recorded before the load so the edit handler and finish can tell whether the field has moved
    // since these figures were shown.
    m_shownDate = m_date->date();
    m_state = loadYearEnd(context(), m_shownDate);
    // Setting the row count first drops rows left over from a longer earlier load; setItem then
    // replaces every remaining cell.
    m_balances->setRowCount(int(m_state.balances.size()));
    for (int r = 0; r < int(m_state.balances.size()); ++r) {
        const AccountTreeRow& row = m_state.balances[std::size_t(r)];
        m_balances->setItem(r, 0, cell(row.ACCOUNTDESC, false, row.ACCOUNTDESC_NORMALFG, row.ACCOUNTDESC_NORMALBG));
        m_balances->setItem(r, 1, cell(row.ACCOUNTTYPE, false, row.ACCOUNTTYPE_NORMALFG, row.ACCOUNTTYPE_NORMALBG));
        m_balances->setItem(r, 2,
                            cell(row.DISPLAYBALANCE, true, row.DISPLAYBALANCE_NORMALFG, row.DISPLAYBALANCE_NORMALBG));
    }
    // Amounts are formatted through the picture, and trimmed() strips the padding of its fixed
    // width so the right alignment works.
    const Picture money(u"@n$17.2b");
    m_closing->setRowCount(int(m_state.closing.size()));
    for (int r = 0; r < int(m_state.closing.size()); ++r) {
        const ClosingLine& l = m_state.closing[std::size_t(r)];
        m_closing->setItem(r, 0, cell(l.DESCRIPTION, false));
        m_closing->setItem(r, 1, cell(money.format(l.DEBITAMOUNT).trimmed(), true));
        m_closing->setItem(r, 2, cell(money.format(l.CREDITAMOUNT).trimmed(), true));
    }
    // Finish follows m_state.canFinish() after every load, so it is disabled while the shown state
    // cannot be closed.
    m_finish->setEnabled(m_state.canFinish());
}

void CloseYearAccounts::next()
{
    // The target tab is shown and made current before the other is hidden; hiding the current tab
    // would make the tab widget switch to some other visible tab on its own.
    m_sheet->setTabVisible(1, true);
    m_sheet->setCurrentIndex(1);
    m_sheet->setTabVisible(0, false);
}

void CloseYearAccounts::previous()
{
    // Same order as next, so hiding the closing page never moves the selection.
    m_sheet->setTabVisible(0, true);
    m_sheet->setCurrentIndex(0);
    m_sheet->setTabVisible(1, false);
}

void CloseYearAccounts::finish()
{
    // A date typed and not yet accepted is the date meant.
    if (m_date->date() != m_shownDate)
        loadBalances();
    // Checked again because the reload just above may have replaced the state the button was
    // enabled for.
    if (!m_state.canFinish())
        return;
    // Only a date later than today is refused; closing on today itself is allowed.
    if (m_shownDate > DateTime::today()) {
        showMessage(kCloseTitle, QStringLiteral("You cannot close accounts into the future"), Icon::Information);
        return;
    }
    // No is the default button, so pressing Enter on the warning leaves the accounts untouched.
    if (ask(kCloseTitle,
            QStringLiteral("Are you sure you want to close the accounts? Once this is complete it cannot be reversed."),
            Icon::Exclamation, Button::Yes | Button::No, Button::No)
        != Button::Yes)
        return;
    // The state passed in is the one the user just looked at; per the message below, Changed means
    // entries were posted after it was loaded.
    switch (closeYearAccounts(context(), m_shownDate, m_state)) {
    case YearEndResult::Closed:
        showMessage(kCloseTitle, QStringLiteral("The system has successfully closed the accounts"), Icon::Information);
        break;
    case YearEndResult::Changed:
        showMessage(kCloseTitle,
                    QStringLiteral("Entries were posted since the balances were shown, so nothing was closed. The "
                                   "balances have been loaded again: check them and finish again."),
                    Icon::Information);
        break;
    case YearEndResult::Failed:
        showMessage(kCloseTitle,
                    QStringLiteral("The system encountered an error and was unable to close the accounts, "
                                   "please try again later. If this problem persists please contact support"));
        break;
    }
    // Reloading after every outcome, failure included, makes the tables and the Finish button
    // match what is now on file.
    loadBalances();
}

} // namespace zarn
