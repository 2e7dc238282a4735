/*
 * Implements the bank fee and interest entry form and the account reconciliation window that opens
 * it. The window reads the account, then loads its items into `m_rows` with a parallel `m_tags`
 * vector. `ReconcileModel` draws straight from both vectors, so every change to them must be
 * followed by `reset`, `rowChanged` or `tagsChanged`. `recalculate` works out the calculated and
 * out-of-balance figures from the account's last reconciled balance and the tagged rows, and
 * `reconcile` sends the tagged rows to `reconcileAccount` before reading everything again. The
 * Bank Fee and Bank Interest buttons run `UpdateBankEntry` through `runBankEntry`; once a journal
 * is posted, the window reloads and keeps the user's tags.
 */
#include "ledger/bank/EditAccountReconciliation.h"

#include <algorithm>
#include <unordered_set>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/windows/OpenOnEntry.h"
#include "ledger/windows/SelectAccount.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The sign before the currency symbol: "-$1,474,597.30".
const Picture kMoney(u"@n-$17.2");

// Any whitespace around the picture's output is trimmed, so the text can go into labels and cells
// as it is.
QString money(const Decimal& d)
{
    return kMoney.format(d).trimmed();
}

// A zero amount gives an empty cell, so a row shows only its withdrawal or its deposit side and
// only real cheque totals.
QString blankMoney(const Decimal& d)
{
    return d.isZero() ? QString() : money(d);
}

} // namespace

// The rows of the reconciliation as the list shows them, formatted when drawn.
class ReconcileModel final : public QAbstractTableModel {
public:
    // Holds references, not copies, to the window's row and tag vectors, so it never owns data.
    // The owner must call reset, rowChanged or tagsChanged after changing them, or the view shows
    // stale values.
    ReconcileModel(const std::vector<ReconcileRow>& rows, const std::vector<bool>& tags, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows), m_tags(tags)
    {}
    // The table is flat: a valid parent has no children, as Qt expects from a table model.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    // The seven columns are the tag box, date, cheque number, cheque total, description,
    // withdrawals and deposits, matching the header names below.
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 7; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const names[] =
            {"", "Date", "Cheque No", "Cheque Total", "Description", "Withdrawals", "Deposits"};
        // Out-of-range sections and vertical headers get no text; the window hides the vertical
        // header anyway.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7)
            return QString::fromLatin1(names[section]);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Guards against an index for a row that no longer exists in the vector.
        if (!index.isValid() || size_t(index.row()) >= m_rows.size())
            return {};
        const ReconcileRow& r = m_rows[size_t(index.row())];
        const int c = index.column();
        // Column 0 carries only the check state taken from m_tags, and no display text (it falls
        // to the default case below).
        if (role == Qt::CheckStateRole && c == 0)
            return m_tags[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        // The money columns 3, 5 and 6 are right-aligned; `c >= 5` covers 5 and 6 because there
        // are only seven columns.
        if (role == Qt::TextAlignmentRole && (c == 3 || c >= 5))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (c) {
        case 1: return Picture(u"@d17b").format(int64_t(r.date)).trimmed();
        case 2: return r.chequeNo;
        case 3: return blankMoney(r.chequeTotal);
        case 4: return r.description;
        // Withdrawals show the credit side and deposits the debit side, following ReconcileRow's
        // fields.
        case 5: return blankMoney(r.credit);
        case 6: return blankMoney(r.debit);
        default: return {};
        }
    }
    // Used after the vectors are replaced wholesale. With nothing between begin and end, the view
    // drops its cache and asks for every row again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Only column 0 is signalled, because only the tag of that row changed.
    void rowChanged(int row) { Q_EMIT dataChanged(index(row, 0), index(row, 0)); }
    // One signal spans rows 0 to size-1 in the tag column. The empty check keeps index(-1, 0) from
    // being built for an empty list.
    void tagsChanged()
    {
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0));
    }

private:
    const std::vector<ReconcileRow>& m_rows;
    const std::vector<bool>& m_tags;
};

// --- the bank fee and interest forms --------------------------------------------------------

UpdateBankEntry::UpdateBankEntry(ThreadContext& ctx, BankEntry::Kind kind, int32_t bankCode, QWidget* parent)
    : AppFormManager(kind == BankEntry::Fee ? QStringLiteral("UpdateBankFee") : QStringLiteral("UpdateBankInterest"),
                     ctx, parent)
{
    const bool fee = kind == BankEntry::Fee;
    m_entry.kind = kind;
    m_entry.bankCode = bankCode;
    m_entry.date = DateTime::today();
    setWindowTitle(fee ? QStringLiteral("Bank Fee") : QStringLiteral("Bank Interest"));
    setHelpTopic(QStringLiteral("reconcileaccounts"));
    // Rights follow the kind: a fee is spending money and interest is receiving it, the same areas
    // that save checks for Create rights.
    setSecurityArea(fee ? Area::SpendMoney : Area::ReceiveMoney);
    m_date = new DateField(this);
    m_date->setDate(m_entry.date);
    m_amount = new MoneyField(QStringLiteral("@n-17.2"), this);
    m_account = new QLineEdit(this);
    m_account->setMaxLength(fee ? 10 : 8);
    m_accountButton = new QToolButton(this);
    m_accountButton->setText(QStringLiteral("..."));
    m_accountButton->setToolTip(QStringLiteral("Select Account"));
    m_note = new QPlainTextEdit(this);
    m_note->setTabChangesFocus(true);
    // The note box is four text lines tall, plus its frame on both sides and 8 pixels of margin.
    m_note->setFixedHeight(4 * m_note->fontMetrics().lineSpacing() + 2 * m_note->frameWidth() + 8);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Date"), m_date);
    form->addRow(QStringLiteral("Charge"), m_amount);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(m_account);
    accountRow->addWidget(m_accountButton);
    form->addRow(fee ? QStringLiteral("Expense a/c") : QStringLiteral("Income a/c"), accountRow);
    form->addRow(QStringLiteral("Notes"), m_note);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // Returns the Save button and stores the Cancel button through the pointer.
    m_save = addSaveCancelRow(layout, &m_cancel);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_accountButton, &QToolButton::clicked, this, [this] { chooseAccount(); });
    // The callback reports whether an account was picked, the same result chooseAccount returns.
    OpenOnEntry::install(m_account, [this] { return chooseAccount(); });
    // The note is edited in the shared additional-text editor, and its result replaces the box's
    // text; the callback always reports success.
    OpenOnEntry::install(m_note, [this, fee] {
        m_note->setPlainText(
            UpdateAdditionalText(context(), 0,
                                 fee ? QStringLiteral("Expense Description") : QStringLiteral("Income Description"),
                                 m_note->toPlainText(), 10000, this));
        return true;
    });
}

bool UpdateBankEntry::chooseAccount()
{
    const int mask = m_entry.kind == BankEntry::Fee ? 16 : 8;
    const auto chosen = selectAccount(context(), mask, m_entry.accountCode, this);
    // A cancelled picker leaves both the field and the stored account code as they were.
    if (!chosen)
        return false;
    // The picked code goes into the entry, but save copies the field's trimmed text into
    // accountLabel again, and the checks work from that.
    m_entry.accountCode = chosen->AccountCode;
    m_account->setText(accountLabel(*chosen));
    return true;
}

void UpdateBankEntry::save()
{
    // Every field is copied into m_entry on each attempt, so the checks always see what is on
    // screen and not an earlier try.
    m_entry.date = m_date->date();
    m_entry.amount = m_amount->value();
    m_entry.accountLabel = m_account->text().trimmed();
    m_entry.note = m_note->toPlainText();
    const SpendCheck c = checkBankEntry(context(), m_entry);
    if (!c.ok) {
        // Date, note and amount refusals only move the focus. Any other field is taken as the
        // account: its field gets the focus and the picker opens at once.
        switch (c.focus) {
        case SpendField::Date: m_date->edit()->setFocus(); break;
        case SpendField::Note: m_note->setFocus(); break;
        case SpendField::Amount: m_amount->setFocus(); break;
        default:
            m_account->setFocus();
            chooseAccount();
            break;
        }
        return;
    }
    // Rights are checked after the field checks, so a user without Create rights still sees field
    // errors first.
    const Area area = m_entry.kind == BankEntry::Fee ? Area::SpendMoney : Area::ReceiveMoney;
    if (!(GlobalSecurity().GetPermissions(area) & Right::Create)) {
        showMessage(QStringLiteral("Access Restricted"), QStringLiteral("You do not have the rights to do this."),
                    Icon::Exclamation);
        return;
    }
    // On success, m_journal receives the posted journal id. A failed status with an empty message
    // shows no box here.
    if (const Status s = saveBankEntry(context(), m_entry, &m_journal); !s) {
        if (!s.message.isEmpty())
            showMessage(s.title, s.message, Icon::Exclamation);
        return;
    }
    // runBankEntry treats a Completed run as saved and then reads journalId.
    TakeCompleted();
}

namespace {

// Sets the context's request to Insert for the lifetime of the form and restores the caller's
// request afterwards. Returns 0 for any run that did not complete.
int32_t runBankEntry(ThreadContext& ctx, BankEntry::Kind kind, int32_t bankCode, QWidget* parent)
{
    const Request was = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::Insert;
    UpdateBankEntry form(ctx, kind, bankCode, parent);
    const bool saved = form.Run() == Response::Completed;
    ctx.GlobalRequest = was;
    return saved ? form.journalId() : 0;
}

} // namespace

int32_t UpdateBankFee(ThreadContext& ctx, int32_t bankCode, QWidget* parent)
{
    return runBankEntry(ctx, BankEntry::Fee, bankCode, parent);
}

int32_t UpdateBankInterest(ThreadContext& ctx, int32_t bankCode, QWidget* parent)
{
    return runBankEntry(ctx, BankEntry::Interest, bankCode, parent);
}

// --- the reconciliation window -----------------------------------------------------------------

EditAccountReconciliation::EditAccountReconciliation(int32_t accountCode)
    : AppWindowManager(QStringLiteral("EditAccountReconciliation")), m_code(accountCode)
{
    setSecurityArea(Area::AccountReconciliation);
    // m_found is true only when the description lookup returns Done. Init then refuses to open the
    // window for an unknown code.
    m_found = GetAccountDescription(context(), m_code, &m_label, &m_accountName) == Level::Done;
    // One window per account.
    setThreadId(QStringLiteral("Account Rec"), m_found ? m_label : QString::number(m_code));
    setHelpTopic(QStringLiteral("reconcileaccounts"));
    setWindowTitle(QStringLiteral("Account Reconciliation"));
    m_name = new QLineEdit(this);
    m_lastDate = new QLineEdit(this);
    m_lastBalance = new MoneyField(QStringLiteral("@n$-17.2"), this);
    m_lastBalance->setAccessibleName(QStringLiteral("Last Reconciled Balance"));
    m_calculatedField = new QLineEdit(this);
    m_outField = new QLineEdit(this);
    // The name, last date, calculated and out-of-balance fields are display-only. The last
    // reconciled balance stays editable so the user can override the stored figure.
    for (QLineEdit* e : {m_name, m_lastDate, m_calculatedField, m_outField})
        e->setReadOnly(true);
    // The list is spelled out as initializer_list because m_lastBalance is a MoneyField*, and a
    // plain braced list cannot deduce one element type from mixed pointer types.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{m_lastBalance, m_calculatedField, m_outField})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statement = new DateField(this);
    m_closingField = new MoneyField(QStringLiteral("@n-17.2"), this);
    m_oldBox = new QCheckBox(QStringLiteral("Retrieve old Reconciliation"), this);
    m_table = new QTableView(this);
    // The model binds to the m_rows and m_tags members of this window, which are the same objects
    // for its whole life.
    m_model = new ReconcileModel(m_rows, m_tags, this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // The description column takes up whatever width the other columns leave.
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_table->setAccessibleName(QStringLiteral("Account Reconciliation"));
    m_sums = new QLabel(this);
    m_sums->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_tag = new QPushButton(QStringLiteral("Tag"), this);
    m_untag = new QPushButton(QStringLiteral("Untag"), this);
    m_tagAll = new QPushButton(QStringLiteral("Tag All"), this);
    m_untagAll = new QPushButton(QStringLiteral("Untag All"), this);
    m_fee = new QPushButton(QStringLiteral("Bank Fee"), this);
    m_interest = new QPushButton(QStringLiteral("Bank Interest"), this);
    m_reconcile = new QPushButton(QStringLiteral("Reconcile Account"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_name, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Last Reconciled Date"), this), 1, 0);
    grid->addWidget(m_lastDate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Last Reconciled Balance"), this), 1, 2);
    grid->addWidget(m_lastBalance, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Bank Statement Date"), this), 2, 0);
    grid->addWidget(m_statement, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Statement Closing Balance "), this), 2, 2);
    grid->addWidget(m_closingField, 2, 3);
    grid->addWidget(m_oldBox, 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Calculated Closing Balance "), this), 3, 2);
    grid->addWidget(m_calculatedField, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("Out of Balance"), this), 4, 2);
    grid->addWidget(m_outField, 4, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_tag, m_untag, m_tagAll, m_untagAll, m_fee, m_interest, m_reconcile})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_sums);
    layout->addLayout(buttons);

    // The statement date starts at today and the closing balance at zero; Init's reload loads the
    // list with that date.
    m_statementDate = DateTime::today();
    m_statement->setDate(m_statementDate);
    m_closingField->setValue(m_closing);
    // Both a typed date and a picked date go through setStatementDate, which ignores an unchanged
    // date, so the list is not reloaded (and retagged) twice.
    connect(m_statement->edit(), &QLineEdit::editingFinished, this, [this] { setStatementDate(m_statement->date()); });
    connect(m_statement, &DateField::datePicked, this, [this] { setStatementDate(m_statement->date()); });
    // The closing balance is applied only when editing finishes; unsavedWork also reads the field
    // directly for a value still being typed.
    connect(m_closingField, &QLineEdit::editingFinished, this, [this] { setClosingBalance(m_closingField->value()); });
    connect(m_lastBalance, &QLineEdit::editingFinished, this, [this] { setLastBalance(m_lastBalance->value()); });
    connect(m_oldBox, &QCheckBox::toggled, this, [this](bool on) { setOldReconciliation(on); });
    // With no current row, currentIndex gives row -1, which setTagged ignores.
    connect(m_tag, &QPushButton::clicked, this, [this] { setTagged(m_table->currentIndex().row(), true); });
    connect(m_untag, &QPushButton::clicked, this, [this] { setTagged(m_table->currentIndex().row(), false); });
    connect(m_tagAll, &QPushButton::clicked, this, [this] { tagAll(true); });
    connect(m_untagAll, &QPushButton::clicked, this, [this] { tagAll(false); });
    // A double-click toggles the row's tag; the bounds test keeps an invalid index from reaching
    // m_tags.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const int row = index.row(); row >= 0 && size_t(row) < m_tags.size())
            setTagged(row, !m_tags[size_t(row)]);
    });
    connect(m_fee, &QPushButton::clicked, this, [this] { addBankEntry(BankEntry::Fee); });
    connect(m_interest, &QPushButton::clicked, this, [this] { addBankEntry(BankEntry::Interest); });
    connect(m_reconcile, &QPushButton::clicked, this, [this] { reconcile(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(900, 560);
}

Level EditAccountReconciliation::Init()
{
    // An unknown account is reported and refused before the base Init runs.
    if (!m_found) {
        showMessage(QStringLiteral("Account Reconciliation"),
                    QStringLiteral("Cannot find account code ") + QString::number(m_code), Icon::Exclamation);
        return Level::Failed;
    }
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    std::optional<Account> account;
    // A failed read refuses the window. A read that finds no record leaves a default Account.
    if (Status s = context().file<Account>().fetch(account, Account::AccountKey, {m_code}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    m_account = account.value_or(Account{});
    // The copy as read lets Reset and unsavedWork tell a balance typed here from one changed by a
    // reconciliation elsewhere.
    m_stored = m_account;
    m_name->setText(m_label + QStringLiteral("  ") + m_accountName);
    const int32_t rights = GlobalSecurity().GetPermissions(Area::AccountReconciliation);
    // The fee and interest buttons follow the Create right of the areas their forms save under.
    m_fee->setEnabled(GlobalSecurity().GetPermissions(Area::SpendMoney) & Right::Create);
    m_interest->setEnabled(GlobalSecurity().GetPermissions(Area::ReceiveMoney) & Right::Create);
    for (QPushButton* b : {m_tag, m_untag, m_tagAll, m_untagAll})
        b->setEnabled(rights & Right::Tag);
    // Fills the list with every row tagged.
    reload();
    return Level::Done;
}

void EditAccountReconciliation::Reset(bool force)
{
    // The base Reset runs first. A window whose account was never found has nothing to reread.
    AppWindowManager::Reset(force);
    if (!m_found)
        return;
    // A balance the user typed stays unless the account was reconciled since.
    std::optional<Account> now;
    // A failed read is shown, but the list is still reloaded with the account as it was held.
    if (Status s = context().file<Account>().fetch(now, Account::AccountKey, {m_code}); !s)
        showFileError(s);
    if (now) {
        // Keeps the balance as currently held, which may be one the user typed. For example,
        // stored 100.00 and typed 120.00 with the record's date and balance unchanged: the fresh
        // record is taken and 120.00 is put back. If the date or balance moved, the new figures
        // win.
        const Decimal typed = m_account.LASTRECONCILEDBALANCE;
        const bool reconciledMeanwhile = now->LASTRECONCILEDDATE != m_stored.LASTRECONCILEDDATE
                                         || now->LASTRECONCILEDBALANCE != m_stored.LASTRECONCILEDBALANCE;
        m_account = *now;
        m_stored = *now;
        if (!reconciledMeanwhile)
            m_account.LASTRECONCILEDBALANCE = typed;
    }
    reloadKeepingTags();
}

void EditAccountReconciliation::setLastBalance(const Decimal& balance)
{
    // Rounds to two places and writes it back, so the field shows exactly the figure the sums use.
    m_account.LASTRECONCILEDBALANCE = balance.rounded(2);
    m_lastBalance->setValue(m_account.LASTRECONCILEDBALANCE);
    recalculate();
}

void EditAccountReconciliation::reload()
{
    // The last reconciled date and balance fields are refreshed from m_account before the items
    // are read.
    m_lastDate->setText(Picture(u"@d17b").format(int64_t(m_account.LASTRECONCILEDDATE)).trimmed());
    m_lastBalance->setValue(m_account.LASTRECONCILEDBALANCE);
    // A failed load is shown and leaves an empty list, not the rows of an earlier date.
    if (const Status s = loadReconciliation(context(), m_code, m_statementDate, m_old, m_rows); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        m_rows.clear();
    }
    // In normal mode every item starts tagged as cleared, for example three rows give {true, true,
    // true}. In old mode none are tagged.
    m_tags.assign(m_rows.size(), !m_old);
    fillTable();
    recalculate();
}

void EditAccountReconciliation::fillTable()
{
    // The model is reset first, because the row vector may have changed size.
    m_model->reset();
    Decimal deposits{0, 2}, withdrawals{0, 2};
    // The footer totals cover every listed row, tagged or not.
    for (const ReconcileRow& r : m_rows) {
        deposits += r.debit;
        withdrawals += r.credit;
    }
    m_table->setColumnWidth(0, 28);
    const QFontMetrics fm = m_table->fontMetrics();
    // The date, cheque and money columns are sized from sample strings in the table's font, plus
    // 12 pixels of padding.
    m_table->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    m_table->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("000000000")) + 12);
    for (int c : {3, 5, 6})
        m_table->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("$9,999,999.99")) + 12);
    m_sums->setText(QStringLiteral("Withdrawals ") + money(withdrawals) + QStringLiteral("    Deposits ")
                    + money(deposits));
}

void EditAccountReconciliation::recalculate()
{
    // For example, last balance 1,000.00, a tagged deposit of 250.00 and a tagged withdrawal of
    // 100.00 give 1,150.00. With a closing balance of 1,150.00, the out-of-balance figure is 0.00
    // and Reconcile may go ahead.
    m_calculated = calculatedBalance(m_account.LASTRECONCILEDBALANCE, m_rows, m_tags);
    m_calculatedField->setText(money(m_calculated));
    m_outField->setText(money(outOfBalance()));
}

void EditAccountReconciliation::setStatementDate(int32_t date)
{
    // Returning early matters: reload would otherwise retag every row and throw away the user's
    // tagging.
    if (date == m_statementDate)
        return;
    m_statementDate = date;
    m_statement->setDate(date);
    reload();
}

void EditAccountReconciliation::setClosingBalance(const Decimal& balance)
{
    // Only the sums change; the list and its tags are kept.
    m_closing = balance.rounded(2);
    m_closingField->setValue(m_closing);
    recalculate();
}

void EditAccountReconciliation::setOldReconciliation(bool old)
{
    m_old = old;
    // Setting the box emits toggled, which calls back here. The comparison keeps that from going
    // round again.
    if (m_oldBox->isChecked() != old)
        m_oldBox->setChecked(old);
    for (QPushButton* b : {m_reconcile, m_interest, m_fee, m_tag, m_tagAll, m_untag, m_untagAll})
        b->setEnabled(!old);
    // Back in normal mode, the fee and interest buttons go back to following the user's Create
    // rights instead of being simply enabled.
    if (!old) {
        m_fee->setEnabled(GlobalSecurity().GetPermissions(Area::SpendMoney) & Right::Create);
        m_interest->setEnabled(GlobalSecurity().GetPermissions(Area::ReceiveMoney) & Right::Create);
    }
    reload();
}

void EditAccountReconciliation::setTagged(int row, bool tagged)
{
    // Old mode is read-only, and row -1 or a stale row is ignored.
    if (m_old || row < 0 || size_t(row) >= m_tags.size())
        return;
    m_tags[size_t(row)] = tagged;
    m_model->rowChanged(row);
    recalculate();
}

void EditAccountReconciliation::tagAll(bool tagged)
{
    // Old mode ignores tagging.
    if (m_old)
        return;
    // One sum for the lot: an account can hold tens of thousands of items.
    m_tags.assign(m_rows.size(), tagged);
    m_model->tagsChanged();
    recalculate();
}

bool EditAccountReconciliation::reconcile()
{
    if (m_old)
        return false;
    // Any difference, even 0.01, refuses the reconciliation before anything is asked.
    if (!outOfBalance().isZero()) {
        showMessage(QStringLiteral("Reconcile Account"),
                    QStringLiteral("The account is not balanced yet. Please make the necessary changes and then "
                                   "reconcile.|Make sure you have entered the correct balance.|Make sure you have "
                                   "checked all cleared cheques.|Make sure you have not accidentailly marked a cheque "
                                   "that has not cleared yet."),
                    Icon::Exclamation);
        return false;
    }
    if (ask(QStringLiteral("Reconcile Account"),
            QStringLiteral("Are you sure you want to reconcile the account?. It cannot be undone once it is complete!"),
            Icon::Question, Button::Yes | Button::No, Button::No)
        != Button::Yes)
        return false;
    // The Edit right is checked only after the user confirms.
    if (!(GlobalSecurity().GetPermissions(Area::AccountReconciliation) & Right::Edit)) {
        showMessage(QStringLiteral("Access Restricted"), QStringLiteral("You do not have the rights to do this."),
                    Icon::Exclamation);
        return false;
    }
    // The tagged rows are passed in list order; their amounts and sides let reconcileAccount
    // refuse items that changed since loading.
    std::vector<ReconcileRow> tagged;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_tags[i])
            tagged.push_back(m_rows[i]);
    // On refusal, Reset(true) rereads the account and the items and keeps the user's tags where
    // the items remain.
    if (const Status s = reconcileAccount(context(), m_code, m_statementDate, m_closing, tagged); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        // A stale list is shown as it now stands.
        Reset(true);
        return false;
    }
    // Rereads the account for its new last reconciled date and balance. A failed read keeps the
    // account as held.
    std::optional<Account> now;
    if (Status s = context().file<Account>().fetch(now, Account::AccountKey, {m_code}); !s)
        showFileError(s);
    m_account = now.value_or(m_account);
    m_stored = m_account;
    // Recording the closing balance as done keeps unsavedWork from counting it as typed work.
    m_closingDone = m_closing;
    // The stamped items are no longer unreconciled, so they drop out of the list, and the rest
    // come back tagged.
    reload();
    return true;
}

QString EditAccountReconciliation::unsavedWork() const
{
    // Work reported by the base class comes first.
    if (QString work = AppWindowManager::unsavedWork(); !work.isEmpty())
        return work;
    if (!m_found || m_old)
        return {};
    // A balance counts as soon as it is typed, before its field is left.
    const bool typed = m_closing != m_closingDone || m_closingField->value() != m_closingDone
                       || m_account.LASTRECONCILEDBALANCE != m_stored.LASTRECONCILEDBALANCE
                       || m_lastBalance->value() != m_stored.LASTRECONCILEDBALANCE;
    const bool untagged = std::find(m_tags.begin(), m_tags.end(), false) != m_tags.end();
    return typed || untagged ? QStringLiteral("unsaved reconciliation") : QString();
}

bool EditAccountReconciliation::TakeCloseEvent()
{
    if (!AppWindowManager::TakeCloseEvent())
        return false;
    // The base may refuse the close outright. Otherwise the window closes freely, or only on a Yes
    // to the changes-lost prompt.
    return unsavedWork().isEmpty() || GlobalErrors().Throw(AppErrorClass::kChangesLost) == Button::Yes;
}

void EditAccountReconciliation::addBankEntry(BankEntry::Kind kind)
{
    const int32_t journal =
        kind == BankEntry::Fee ? UpdateBankFee(context(), m_code, this) : UpdateBankInterest(context(), m_code, this);
    // A cancelled form posts nothing, so the list is left as it is.
    if (journal == 0)
        return;
    reloadKeepingTags();
}

void EditAccountReconciliation::reloadKeepingTags()
{
    // Old mode has no tags to keep.
    if (m_old) {
        reload();
        return;
    }
    // The tags stay on the rows they were on.
    std::unordered_set<int32_t> untagged;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_tags[i])
            untagged.insert(m_rows[i].journalId);
    reload();
    // If everything was tagged, the reload's all-tagged state is already right.
    if (untagged.empty())
        return;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (untagged.contains(m_rows[i].journalId))
            m_tags[i] = false;
    m_model->tagsChanged();
    recalculate();
}

void registerReconciliationWindow(ThreadManagerClass& tm)
{
    // The lambda holds tm by reference, so the manager must outlive the registration.
    tm.registerProcedure(QStringLiteral("EditAccountReconciliation"), [&tm](const QVariantList& args) {
        // The first argument is read as text and trimmed. A missing or non-numeric argument gives
        // code 0.
        const int32_t code = args.isEmpty() ? 0 : args[0].toString().trimmed().toInt();
        return tm.startWindow(new EditAccountReconciliation(code));
    });
}

} // namespace zarn
