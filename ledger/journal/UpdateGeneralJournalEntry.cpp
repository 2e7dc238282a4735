/*
 * Edits one general journal entry as a list of account lines that stays in memory until the whole
 * entry is saved. Init reads the lines, prepares a fresh entry, or carries out a delete without
 * showing the form. showLines copies m_lines into the table, and refresh returns the buttons to
 * list mode and recomputes the totals. newItem switches to item mode with a preset side and
 * amount; the account picker fills m_line, and saveItem checks it and appends it. saveEntry posts
 * the lines only while they balance, and runUpdateGeneralJournalEntry copies the stored entry back
 * to the caller only on Completed.
 */
#include "ledger/journal/UpdateGeneralJournalEntry.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "framework/windows/FormFields.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/windows/SelectAccount.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const Picture kMoney(u"@n$-17.2b");

QString money(const Decimal& d)
{
    // Every amount in the table and both total labels goes through here, so all of them are
    // formatted alike; trimming drops any padding the picture adds.
    return kMoney.format(d).trimmed();
}

// The flags leave out Qt::ItemIsEditable, and the table also has NoEditTriggers, so a line can
// change only through the item panel and saveItem or deleteItem.
QTableWidgetItem* cell(const QString& text, bool number)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// Only the Journal is copied here; its lines are read in Init, after the base class has checked
// the request.
UpdateGeneralJournalEntry::UpdateGeneralJournalEntry(ThreadContext& ctx, const Journal& j, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateGeneralJournalEntry"), ctx, parent), journal(j)
{
    setWindowTitle(QStringLiteral("General Journal Entry"));
    setHelpTopic(QStringLiteral("editingjournalentries"));
    setSecurityArea(Area::GeneralJournal);

    m_date = new DateField(this);
    m_description = new QLineEdit(this);
    m_description->setMaxLength(255);
    auto* head = new QGridLayout;
    auto* dateLabel = new QLabel(QStringLiteral("&Date"), this);
    dateLabel->setBuddy(m_date->edit());
    auto* descLabel = new QLabel(QStringLiteral("D&escription"), this);
    descLabel->setBuddy(m_description);
    head->addWidget(dateLabel, 0, 0);
    head->addWidget(m_date, 0, 1, Qt::AlignLeft);
    head->addWidget(descLabel, 1, 0);
    head->addWidget(m_description, 1, 1);

    // The four columns follow the order in which showLines fills each row: number, name, debit,
    // credit.
    m_list = new QTableWidget(0, 4, this);
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("Number"), QStringLiteral("Account"), QStringLiteral("Debit"), QStringLiteral("Credit")});
    m_list->setAccessibleName(QStringLiteral("Journal lines"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setColumnWidth(0, 70);
    m_list->setColumnWidth(2, 110);
    m_list->setColumnWidth(3, 110);
    m_list->setMinimumSize(480, 160);

    m_newItem = new QPushButton(QStringLiteral("&New Item"), this);
    m_deleteItem = new QPushButton(QStringLiteral("De&lete Item"), this);
    m_saveItem = new QPushButton(QStringLiteral("Sa&ve Item"), this);
    m_debitTotal = new QLabel(this);
    m_creditTotal = new QLabel(this);
    m_debitTotal->setAccessibleName(QStringLiteral("Debit total"));
    m_creditTotal->setAccessibleName(QStringLiteral("Credit total"));
    for (QLabel* l : {m_debitTotal, m_creditTotal}) {
        l->setMinimumWidth(110);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
    }
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_newItem);
    listButtons->addWidget(m_deleteItem);
    listButtons->addWidget(m_saveItem);
    listButtons->addStretch();
    listButtons->addWidget(new QLabel(QStringLiteral("Totals"), this));
    listButtons->addWidget(m_debitTotal);
    listButtons->addWidget(m_creditTotal);

    // The panel for one line is enabled only between newItem and the next refresh. chooseAccount
    // and eventFilter test isEnabled to tell whether a line is being edited.
    m_item = new QGroupBox(this);
    m_account = new QLineEdit(this);
    // The account can only be picked, never typed. Focusing this field opens the picker through
    // eventFilter.
    m_account->setReadOnly(true);
    m_account->setMaximumWidth(90);
    m_account->installEventFilter(this);
    m_select = new QToolButton(this);
    m_select->setText(QStringLiteral("..."));
    m_select->setAccessibleName(QStringLiteral("Select account"));
    m_accountName = new QLabel(this);
    m_amount = new MoneyField(QStringLiteral("@n-15.2"), this);
    m_amount->setMaximumWidth(130);
    m_debit = new QRadioButton(QStringLiteral("DR"), this);
    m_credit = new QRadioButton(QStringLiteral("CR"), this);
    // This is only the default before the first newItem, which sets the side from its preset each
    // time.
    m_debit->setChecked(true);
    auto* grid = new QGridLayout(m_item);
    auto* accountLabel = new QLabel(QStringLiteral("Acc&ount "), this);
    accountLabel->setBuddy(m_account);
    auto* amountLabel = new QLabel(QStringLiteral("&Amount"), this);
    amountLabel->setBuddy(m_amount);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(m_account);
    accountRow->addWidget(m_select);
    accountRow->addWidget(m_accountName, 1);
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(m_debit);
    sideRow->addWidget(m_credit);
    sideRow->addStretch();
    grid->addWidget(accountLabel, 0, 0);
    grid->addLayout(accountRow, 0, 1);
    grid->addWidget(amountLabel, 1, 0);
    grid->addWidget(m_amount, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Debit / Credit"), this), 2, 0);
    grid->addLayout(sideRow, 2, 1);

    m_saveGJ = new QPushButton(QStringLiteral("&Save GJ"), this);
    m_cancelItem = new QPushButton(QStringLiteral("Cancel &Item"), this);
    m_cancelGJ = new QPushButton(QStringLiteral("&Cancel GJ"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_saveGJ);
    bottom->addWidget(m_cancelItem);
    bottom->addWidget(m_cancelGJ);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_list, 1);
    layout->addLayout(listButtons);
    layout->addWidget(m_item);
    layout->addLayout(bottom);

    connect(m_newItem, &QPushButton::clicked, this, &UpdateGeneralJournalEntry::newItem);
    connect(m_deleteItem, &QPushButton::clicked, this, &UpdateGeneralJournalEntry::deleteItem);
    connect(m_saveItem, &QPushButton::clicked, this, &UpdateGeneralJournalEntry::saveItem);
    connect(m_cancelItem, &QPushButton::clicked, this, &UpdateGeneralJournalEntry::cancelItem);
    connect(m_saveGJ, &QPushButton::clicked, this, &UpdateGeneralJournalEntry::saveEntry);
    // The button passes false, so focus stays where it is. The focus-in path passes true.
    connect(m_select, &QToolButton::clicked, this, [this] { chooseAccount(false); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &UpdateGeneralJournalEntry::selectionChanged);
    // Cancel GJ has no connection of its own here; it is handed to AppFormManager as the form's
    // cancel button.
    setCancelButton(m_cancelGJ);
    setTabOrder(m_date->edit(), m_description);
    setTabOrder(m_description, m_list);
}

Level UpdateGeneralJournalEntry::Init()
{
    // Any level other than Done from the base class, such as a refusal for the request, is passed
    // back unchanged.
    const Level level = AppFormManager::Init();
    if (level != Level::Done)
        return level;
    switch (request()) {
    case Request::Delete:
        if (ask(QStringLiteral("Delete General Journal"),
                QStringLiteral("Are you sure you wish to remove this General Journal entry permanently?|It cannot be "
                               "undone!"),
                Icon::Question, Button::Yes | Button::No, Button::No)
            != Button::Yes) {
            // Answering No still reports Completed, so the caller reloads just as it does after a
            // real delete.
            context().GlobalResponse = Response::Completed;
        } else if (const Status s = deleteGeneralJournalEntry(context(), journal.JournalId); !s) {
            // A failed delete shows its message and leaves GlobalResponse untouched.
            showMessage(s.title, s.message);
        } else {
            context().GlobalResponse = Response::Completed;
        }
        // Every delete path ends here, so the form itself is never shown for a delete.
        return Level::NotAvailable;
    case Request::Insert:
        // The entry is built from scratch with link type 6, so editable() is true and m_lines and
        // m_opened both start empty.
        journal = Journal{};
        journal.Date = DateTime::today();
        journal.Description = QStringLiteral("GJ;");
        journal.LinkType = 6;
        break;
    default: {
        const auto read = readGeneralJournalLines(context(), journal.JournalId);
        if (!read)
            return Level::Failed;
        // m_opened keeps this first read so that fieldsChanged can later compare against the lines
        // as they were opened.
        m_lines = *read;
        m_opened = m_lines;
        break;
    }
    }
    m_date->setDate(journal.Date);
    m_description->setText(journal.Description);
    // An entry of any link type other than 6 opens read-only; refresh also disables its line
    // buttons and Save GJ.
    m_date->setReadOnly(!editable());
    m_description->setReadOnly(!editable());
    showLines();
    refresh();
    return Level::Done;
}

void UpdateGeneralJournalEntry::showLines()
{
    // When the row count shrinks after a delete, the extra rows are dropped. Each setItem replaces
    // the item in its cell, and the table owns it.
    m_list->setRowCount(int(m_lines.size()));
    for (int r = 0; r < int(m_lines.size()); ++r) {
        const GeneralJournalLine& l = m_lines[std::size_t(r)];
        m_list->setItem(r, 0, cell(l.ACCOUNTNUMBER, false));
        m_list->setItem(r, 1, cell(l.ACCOUNTNAME, false));
        m_list->setItem(r, 2, cell(money(l.DEBITAMOUNT), true));
        m_list->setItem(r, 3, cell(money(l.CREDITAMOUNT), true));
    }
}

void UpdateGeneralJournalEntry::refresh()
{
    m_newItem->setEnabled(editable());
    // This is enabled whenever lines exist, even with no row selected; selectionChanged then
    // narrows it to an actual selection.
    m_deleteItem->setEnabled(editable() && !m_lines.empty());
    m_saveItem->setEnabled(false);
    m_saveItem->hide();
    m_cancelItem->setEnabled(false);
    m_cancelItem->hide();
    m_list->setEnabled(true);
    m_item->setEnabled(false);
    const GeneralJournalTotals t = generalJournalTotals(m_lines);
    m_debitTotal->setText(money(t.debit));
    m_creditTotal->setText(money(t.credit));
    // The entry can be posted only when generalJournalBalanced accepts the lines, so an unbalanced
    // or empty list keeps Save GJ disabled.
    m_saveGJ->setEnabled(editable() && generalJournalBalanced(m_lines));
}

bool UpdateGeneralJournalEntry::fieldsChanged() const
{
    const auto same = [](const GeneralJournalLine& a, const GeneralJournalLine& b) {
        return a.ACCOUNTCODE == b.ACCOUNTCODE && a.DEBITAMOUNT == b.DEBITAMOUNT && a.CREDITAMOUNT == b.CREDITAMOUNT;
    };
    // The lines are compared pairwise, in order, by account code and both amounts only. A
    // different count, or the same lines in a different order, counts as changed.
    return AppFormManager::fieldsChanged()
           || !std::equal(m_lines.begin(), m_lines.end(), m_opened.begin(), m_opened.end(), same);
}

void UpdateGeneralJournalEntry::selectionChanged()
{
    m_deleteItem->setEnabled(editable() && !m_lines.empty() && m_list->currentRow() >= 0);
}

void UpdateGeneralJournalEntry::newItem()
{
    if (!editable())
        return;
    // The side and amount offered are the program's, not typed.
    const bool typed = fieldsChanged();
    // The list and its buttons are locked while a line is edited, so m_lines cannot change under
    // the panel; refresh unlocks them.
    m_newItem->setEnabled(false);
    m_deleteItem->setEnabled(false);
    m_saveGJ->setEnabled(false);
    m_list->setEnabled(false);
    m_saveItem->show();
    m_saveItem->setEnabled(true);
    m_cancelItem->show();
    m_cancelItem->setEnabled(true);
    m_item->setEnabled(true);
    // The preset comes from the lines already entered. It is applied after `typed` was taken, so
    // that check sees only the user's own edits.
    const GeneralJournalPreset preset = newGeneralJournalLine(m_lines);
    (preset.side == QLatin1String("CR") ? m_credit : m_debit)->setChecked(true);
    // This happens before the conditional markFieldsUnchanged, so an untouched form is not treated
    // as edited merely because a preset amount was filled in.
    m_amount->setValue(preset.amount);
    if (!typed)
        markFieldsUnchanged();
    // The account fields keep the previous line's account.
    m_amount->setFocus();
    // Selecting the preset lets the user type straight over it.
    m_amount->selectAll();
}

void UpdateGeneralJournalEntry::setLineAccount(int32_t code)
{
    // m_line is reset first, so a failed lookup leaves ACCOUNTCODE at 0. For code 0 no lookup is
    // made. For an unknown code, GetAccountDescription writes "0-0000", which is then cleared. In
    // both cases both fields show blank.
    m_line = GeneralJournalLine{};
    if (code != 0 && GetAccountDescription(context(), code, &m_line.ACCOUNTNUMBER, &m_line.ACCOUNTNAME) == Level::Done)
        m_line.ACCOUNTCODE = code;
    else
        m_line.ACCOUNTNUMBER.clear();
    m_account->setText(m_line.ACCOUNTCODE ? m_line.ACCOUNTNUMBER : QString());
    m_accountName->setText(m_line.ACCOUNTCODE ? m_line.ACCOUNTNAME : QString());
}

void UpdateGeneralJournalEntry::chooseAccount(bool fromEntry)
{
    // m_choosing stops a second picker from opening while one is open, including the deferred call
    // queued by eventFilter. A disabled panel means no line is being edited.
    if (m_choosing || !m_item->isEnabled())
        return;
    m_choosing = true;
    const auto chosen = selectAccount(context(), 31, m_line.ACCOUNTCODE, this);
    // A cancelled pick leaves m_line and the fields as they were.
    if (chosen)
        setLineAccount(chosen->AccountCode);
    // Moving focus off the account field stops the focus-in filter from opening the picker again
    // when this one closes.
    if (fromEntry)
        m_select->setFocus();
    m_choosing = false;
}

bool UpdateGeneralJournalEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_account && event->type() == QEvent::FocusIn && m_item->isEnabled() && !m_choosing)
        QTimer::singleShot(0, this, [this] { chooseAccount(true); });
    return AppFormManager::eventFilter(watched, event);
}

void UpdateGeneralJournalEntry::saveItem()
{
    const Decimal amount = m_amount->value();
    // The check names the first bad field. Focus goes there and nothing is added.
    switch (checkGeneralJournalLine(m_lines, m_line.ACCOUNTCODE, amount)) {
    case GeneralJournalField::Amount: m_amount->setFocus(); return;
    case GeneralJournalField::Account: m_select->setFocus(); return;
    case GeneralJournalField::None: break;
    }
    // m_line is not reset here, so the next newItem still offers this line's account.
    addGeneralJournalLine(m_lines, m_line, amount, m_credit->isChecked() ? QStringLiteral("CR") : QStringLiteral("DR"));
    showLines();
    refresh();
    m_newItem->setFocus();
}

void UpdateGeneralJournalEntry::cancelItem()
{
    // The line being edited is discarded simply by returning to list mode; m_lines is untouched.
    refresh();
}

void UpdateGeneralJournalEntry::deleteItem()
{
    const int row = m_list->currentRow();
    // Table rows map one-to-one onto m_lines because showLines writes them in vector order and the
    // table is not sorted. Row -1 (no selection) removes nothing.
    if (editable() && row >= 0 && row < int(m_lines.size()))
        m_lines.erase(m_lines.begin() + row);
    showLines();
    refresh();
}

bool UpdateGeneralJournalEntry::saveEntry()
{
    if (!editable() || !generalJournalBalanced(m_lines))
        return false;
    // The save works on a copy, so a refused save leaves `journal`, the lines and the form as they
    // were.
    Journal entry = journal;
    entry.Date = m_date->date();
    entry.Description = m_description->text();
    if (const Status s = saveGeneralJournalEntry(context(), entry, m_lines, request() == Request::Insert); !s) {
        showMessage(s.title, s.message);
        return false;
    }
    // `entry` now holds what the save stored, including the new id that replaces the old entry.
    journal = entry;
    return TakeCompleted();
}

Response runUpdateGeneralJournalEntry(ThreadContext& ctx, Journal& journal, QWidget* parent)
{
    UpdateGeneralJournalEntry form(ctx, journal, parent);
    const Response r = form.Run();
    // A delete answered No also returns Completed. In that case form.journal is still the caller's
    // entry, so copying it back changes nothing.
    if (r == Response::Completed)
        journal = form.journal;
    return r;
}

} // namespace zarn
