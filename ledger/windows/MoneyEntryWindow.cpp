/*
 * Provides the shared list-and-form window for money entries: the period's entries in a table, the
 * chosen entry edited in a form group below it, amounts split by GST, and two accounts picked
 * under the current class's rule. The subclass supplies the record through entries().fields(),
 * which holds references, so the form handlers write straight into the current record and
 * showAmounts/showRecord copy it back into the controls. Each list write is only recorded in
 * m_pendingWrite, and AfterWrite then checks the right and calls the subclass's saveEntry. The
 * period and class filter reset the list; snapshot windows keep a fixed period.
 */
#include "ledger/windows/MoneyEntryWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"
#include "dictionary/tables/Account.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/NameChoices.h"
#include "framework/windows/SignedOnUser.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/windows/GSTCalculator.h"
#include "ledger/windows/OpenOnEntry.h"
#include "ledger/windows/SelectAccount.h"
#include "matters/ContactSelection.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

// --- the list ----------------------------------------------------------------------------

void MoneyEntryWindow::List::loadAccounts()
{
    // The map is rebuilt from scratch on every load, so an account that has been renamed replaces
    // its stale label and name.
    m_accounts.clear();
    std::vector<Account> accounts;
    // A read failure is reported, and the loop below still uses whatever rows the read returned.
    reportReadFailure(context().file<Account>().readAll(accounts));
    for (const Account& a : accounts)
        m_accounts.insert(a.AccountCode, {accountLabel(a), a.AccountName.trimmed()});
}

// Fills the three account columns of one row from the cached accounts. An unsaved row gets blank
// columns.
void MoneyEntryWindow::List::formatAccount(int32_t code, bool saved)
{
    AccountDesc.clear();
    AccountNumber.clear();
    AccountName.clear();
    if (!saved)
        return;
    // A record read on its own (after an edit), or an account added since.
    if (!m_accounts.contains(code))
        loadAccounts();
    // If the code is still missing after a reload, the columns show "0-0000 Not Set" rather than
    // blanks.
    const auto [label, name] = m_accounts.value(code, {QStringLiteral("0-0000"), QStringLiteral("Not Set")});
    AccountNumber = label;
    AccountName = name;
    AccountDesc = label + QLatin1Char(' ') + name;
}

// Copies the form into the current record. fields() yields references, so these assignments reach
// the record even though the struct itself is const.
void MoneyEntryWindow::List::takeEditFields()
{
    MoneyEntryWindow& w = m_window;
    const MoneyEntryFields f = fields();
    f.date = w.m_date->date();
    f.cls = w.m_class->currentText();
    f.type = w.m_type->currentText();
    f.payee = w.m_payee->currentText().trimmed();
    f.amount = w.m_amount->value();
    f.gst = w.m_gst->value();
    f.note = w.m_note->toPlainText();
}

// The entry is written by saveEntry in AfterWrite, with its journal entry in
// one transaction; nothing goes through the list's own write.
Level MoneyEntryWindow::List::WriteRecord()
{
    // Only the kind of write is noted here. AfterWrite does the saving, so the access check and
    // the journal entry stay together with it.
    m_pendingWrite = VIEWMODE == Mode::Insert ? WriteCode::Insert : WriteCode::Change;
    return Level::Done;
}

Level MoneyEntryWindow::List::DeleteRecord()
{
    m_pendingWrite = WriteCode::Delete;
    return Level::Done;
}

Level MoneyEntryWindow::List::AfterWrite(WriteCode code)
{
    // Maps the write to the right it needs: an insert needs Create, a change needs Edit, and
    // anything else needs Delete.
    const int32_t right = code == WriteCode::Insert   ? Right::Create
                          : code == WriteCode::Change ? Right::Edit
                                                      : Right::Delete;
    if (!CheckAccess(right))
        return Level::Failed;
    // A refusal tied to the signed-on user goes through reportNotWritten. Any other failure shows
    // its message, if it has one, and a failure with an empty message stays silent.
    if (const Status s = saveEntry(code); !s) {
        if (IsSignedOnRefusal(s))
            reportNotWritten(code, s);
        else if (!s.message.isEmpty())
            showMessage(s.title, s.message, Icon::Exclamation);
        return Level::Failed;
    }
    afterSave();
    // After an insert or a change, the AddPayeePayor form is offered with the payee. When it
    // returns true, the payee list is reloaded so that a newly added name can be chosen.
    if (code != WriteCode::Delete && callForm(&m_window, QStringLiteral("AddPayeePayor"), {fields().payee}))
        m_window.loadPayees();
    return Level::Done;
}

Level MoneyEntryWindow::List::ModeChanged(Mode mode)
{
    MoneyEntryWindow& w = m_window;
    const bool editing = mode == Mode::Insert || mode == Mode::Change;
    // The from/to range can only be edited outside editing and outside a snapshot, and only when
    // "Show What?" is on its fifth entry (index 4, "Date Range").
    w.m_range->setEnabled(!editing && !w.m_snapshot && w.m_showWhat->currentIndex() == 4);
    w.m_showWhat->setEnabled(!editing && !w.m_snapshot);
    w.m_classFilter->setEnabled(!editing && !(w.m_snapshot && w.m_texts.classFixedInSnapshot));
    // Every mode change redisplays the record, so a cancel shows the stored values again and an
    // insert shows the new blank record.
    w.showRecord();
    if (editing)
        w.m_date->edit()->setFocus();
    return Level::Done;
}

QString MoneyEntryWindow::List::GetTitle()
{
    const Picture d7(u"@d7");
    // The printed title is titleStart followed by the start and end dates, each formatted with the
    // same picture and trimmed.
    return m_window.m_texts.titleStart + d7.format(int64_t(m_window.m_start)).trimmed() + QStringLiteral(" and ")
           + d7.format(int64_t(m_window.m_end)).trimmed();
}

// --- the window ------------------------------------------------------------------------------

MoneyEntryWindow::MoneyEntryWindow(const MoneyEntryTexts& texts, int32_t startDate, int32_t endDate)
    : AppWindowManager(texts.procedure), m_texts(texts)
{
    // A window opened with both dates positive is a snapshot of that period. Its "Show What?"
    // stays fixed, and with classFixedInSnapshot its class filter stays fixed too.
    m_snapshot = startDate > 0 && endDate > 0;
    setThreadId(texts.title);
    setSecurityArea(texts.area);
    setHelpTopic(texts.helpTopic);
    setWindowTitle(texts.title);

    m_classFilter = new QComboBox(this);
    m_classFilter->addItems(texts.classFilter);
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
    m_total = new QLabel(this);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Sized so the total can show up to $9,999,999.99 without being clipped.
    m_total->setMinimumWidth(m_total->fontMetrics().horizontalAdvance(QStringLiteral("$9,999,999.99")));
    m_configure = new QPushButton(QStringLiteral("Configure"), this);

    m_view = new QTableView(this);
    m_view->setAccessibleName(texts.listName);
    m_insert = new QPushButton(texts.newCaption, this);
    m_change = new QPushButton(texts.editCaption, this);
    m_delete = new QPushButton(texts.deleteCaption, this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);

    m_group = new QWidget(this);
    m_date = new DateField(m_group);
    m_class = new QComboBox(m_group);
    m_class->addItems(texts.classes);
    m_type = new QComboBox(m_group);
    m_type->addItems({QStringLiteral("Cash"), QStringLiteral("Cheque"), QStringLiteral("Credit Card"),
                      QStringLiteral("Direct Deposit"), QStringLiteral("Money Order"), QStringLiteral("Transfer"),
                      QStringLiteral("Other")});
    m_payee = new QComboBox(m_group);
    m_payee->setEditable(true);
    // NoInsert keeps typed payees out of the drop-down. New names are offered to AddPayeePayor
    // after saving instead.
    m_payee->setInsertPolicy(QComboBox::NoInsert);
    m_totalInc = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_gst = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_amount = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_gstButton = new QPushButton(QStringLiteral("GST"), m_group);
    m_gstButton->setToolTip(QStringLiteral("GST Calculator (Alt+G)"));
    m_gstButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_G));
    m_bank = new QLineEdit(m_group);
    m_allocation = new QLineEdit(m_group);
    // Six characters fits an account label such as "0-0000".
    for (QLineEdit* e : {m_bank, m_allocation})
        e->setMaxLength(6);
    m_bankButton = new QToolButton(m_group);
    m_allocationButton = new QToolButton(m_group);
    for (QToolButton* b : {m_bankButton, m_allocationButton}) {
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Select Account"));
    }
    m_note = new QPlainTextEdit(m_group);
    m_note->setTabChangesFocus(true);
    // Room for three text lines plus both frame edges and 8 pixels of padding.
    m_note->setFixedHeight(3 * m_note->fontMetrics().lineSpacing() + 2 * m_note->frameWidth() + 8);

    const int32_t today = DateTime::today();
    if (m_snapshot) {
        m_start = startDate;
        m_end = endDate;
        m_showWhat->setCurrentIndex(4);
    } else {
        m_showWhat->setCurrentIndex(2);
        // Default period "Last 30 days" (index 2) includes today: with today = 1000 it runs from
        // 971 to 1000.
        m_start = today - 29;
        m_end = today;
    }
    m_from->setDate(m_start);
    m_to->setDate(m_end);
    // The range starts disabled even in a snapshot; ModeChanged and setShowWhat enable it only for
    // "Date Range" outside snapshots.
    m_range->setEnabled(false);
    m_showWhat->setEnabled(!m_snapshot);
    if (texts.classFixedInSnapshot)
        m_classFilter->setEnabled(!m_snapshot);

    connect(m_classFilter, &QComboBox::activated, this, [this] { setClassFilter(m_classFilter->currentText()); });
    // The combo's indexes start at 0, while setShowWhat's choices start at 1, so index 4 becomes
    // choice 5 (date range).
    connect(m_showWhat, &QComboBox::activated, this, [this](int i) { setShowWhat(i + 1); });
    for (DateField* d : {m_from, m_to}) {
        // Both the typed and the picked date route through setRange, which ignores a range that
        // hasn't changed. Leaving either field therefore reloads only when a date really moved.
        connect(d->edit(), &QLineEdit::editingFinished, this, [this] { setRange(m_from->date(), m_to->date()); });
        connect(d, &DateField::datePicked, this, [this] { setRange(m_from->date(), m_to->date()); });
    }
    // Only a class the user picks presets the GST account; showRecord applies the rule with chosen
    // = false.
    connect(m_class, &QComboBox::activated, this, [this] { applyClassRule(true); });
    connect(m_totalInc, &QLineEdit::editingFinished, this, [this] { totalAccepted(); });
    connect(m_gst, &QLineEdit::editingFinished, this, [this] { gstAccepted(); });
    connect(m_gstButton, &QPushButton::clicked, this, [this] {
        if (!gstEnabled())
            return;
        // The amounts being typed are stored into the record first, so the calculator starts from
        // what is on screen. The record's amounts are then shown again afterwards.
        const MoneyEntryFields f = entries().fields();
        f.amount = m_amount->value();
        f.gst = m_gst->value();
        GSTCalculator(context(), f.amount, f.gst, this);
        showAmounts();
    });
    connect(m_bankButton, &QToolButton::clicked, this, [this] { chooseAccount(true); });
    connect(m_allocationButton, &QToolButton::clicked, this, [this] { chooseAccount(false); });
    connect(m_bank, &QLineEdit::editingFinished, this, [this] { bankAccepted(); });
    // Moving into the bank, allocation or note field opens its chooser. A true answer moves the
    // focus on; a false one leaves it in the field for typing.
    OpenOnEntry::install(m_bank, [this] { return chooseAccount(true); });
    OpenOnEntry::install(m_allocation, [this] { return chooseAccount(false); });
    OpenOnEntry::install(m_note, [this] { return editNote(); });
    connect(m_configure, &QPushButton::clicked, this, [this] {
        // Starts the UpdateSystem procedure with argument 5, then reloads the list so that changed
        // settings take effect.
        AppThreadManager().StartProcedureByName(QStringLiteral("UpdateSystem"), {5});
        entries().Reset(true);
    });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(texts.width, 600);
}

MoneyEntryWindow::~MoneyEntryWindow() = default;

void MoneyEntryWindow::layOut(const MoneyEntryExtras& extras)
{
    // Each add() puts the label in column c and the control in column c + 1, with the label as its
    // buddy, so the label's mnemonic focuses the control.
    auto* grid = new QGridLayout(m_group);
    int row = 0;
    const auto add = [&](int r, int c, const QString& text, QWidget* w, int span = 1) {
        auto* l = new QLabel(text, m_group);
        l->setBuddy(w);
        grid->addWidget(l, r, c);
        grid->addWidget(w, r, c + 1, 1, span);
        return l;
    };
    add(row, 0, QStringLiteral("Date"), m_date);
    add(row, 2, QStringLiteral("Class"), m_class);
    add(row, 4, QStringLiteral("Type"), m_type);
    if (extras.afterType)
        add(row, 6, extras.afterTypeCaption, extras.afterType);
    ++row;
    add(row, 0, m_texts.payeeCaption, m_payee, extras.payeeSpan);
    for (int i = 0; i < extras.besidePayee.size(); ++i)
        grid->addWidget(extras.besidePayee[i], row, 4 + i, 1, i + 1 == extras.besidePayee.size() ? 4 - i : 1);
    ++row;
    add(row, 0, QStringLiteral("Chrg Inc-GST"), m_totalInc);
    m_gstPrompt = add(row, 2, QStringLiteral("GST"), m_gst);
    grid->addWidget(m_gstButton, row, 4);
    add(row, 5, QStringLiteral("Chrg Ex-GST"), m_amount);
    ++row;
    // An account entry with its select button; the prompt follows the class.
    const auto addAccount = [&](int column, const QString& prompt, QLineEdit* entry, QToolButton* button) {
        auto* box = new QHBoxLayout;
        box->addWidget(entry);
        box->addWidget(button);
        auto* label = new QLabel(prompt, m_group);
        label->setBuddy(entry);
        grid->addWidget(label, row, column);
        grid->addLayout(box, row, column + 1);
        return label;
    };
    // The two prompts are kept so that applyClassRule can rename them per class.
    m_bankPrompt = addAccount(0, QStringLiteral("Cheque a/c"), m_bank, m_bankButton);
    m_allocationPrompt = addAccount(2, m_texts.allocationPrompt, m_allocation, m_allocationButton);
    ++row;
    add(row, 0, m_texts.noteCaption, m_note, extras.noteSpan);
    // The form starts disabled.
    m_group->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(m_texts.classCaption, this));
    top->addWidget(m_classFilter);
    if (!m_texts.showWhatCaption.isEmpty())
        top->addWidget(new QLabel(m_texts.showWhatCaption, this));
    top->addWidget(m_showWhat);
    top->addWidget(m_range);
    top->addStretch();
    top->addWidget(new QLabel(m_texts.totalCaption, this));
    top->addWidget(m_total);
    top->addWidget(m_configure);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : extras.leadingButtons)
        buttons->addWidget(b);
    for (QPushButton* b : {m_insert, m_change, m_delete, m_save, m_cancel})
        buttons->addWidget(b);
    for (QPushButton* b : extras.trailingButtons)
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_group);
}

void MoneyEntryWindow::initEntries(const QString& totalField, const QList<const TableDef*>& logoutFiles)
{
    List& l = entries();
    l.AddSummaryColumn(totalField, SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_total->setText(Picture(u"@n$-17.2").format(d).trimmed()); });
    for (const TableDef* t : logoutFiles)
        l.AddLogoutFile(t);
    l.SetHotKeys();
    offerCopyPastePopup(this);
    // Payees are loaded last, once the list has been set up.
    loadPayees();
}

std::optional<System> MoneyEntryWindow::systemRecord(ThreadContext& ctx)
{
    std::vector<System> sys;
    // A read error is shown, but the first row read is still returned if there is one. No row at
    // all gives nullopt.
    if (Status s = ctx.file<System>().readAll(sys); !s)
        showFileError(s);
    if (sys.empty())
        return std::nullopt;
    return sys.front();
}

QString MoneyEntryWindow::labelOf(ThreadContext& ctx, int32_t code)
{
    // "0-0000" would fill the field's six characters.
    if (code <= 0)
        return {};
    QString label;
    // The label comes from GetAccountDescription for any positive code.
    GetAccountDescription(ctx, code, &label);
    return label;
}

void MoneyEntryWindow::loadPayees()
{
    QStringList payees;
    if (Status s = readContactNames(context(), true, payees); !s)
        showFileError(s);
    setNameChoices(m_payee, payees);
}

void MoneyEntryWindow::setShowWhat(int choice)
{
    // showWhatPeriod starts from the current range and today's date and receives the new range for
    // the choice.
    int32_t start = m_start, end = m_end;
    showWhatPeriod(choice, DateTime::today(), start, end);
    m_showWhat->setCurrentIndex(choice - 1);
    m_range->setEnabled(choice == 5 && !m_snapshot);
    m_from->setDate(start);
    m_to->setDate(end);
    setRange(start, end);
}

void MoneyEntryWindow::setClassFilter(const QString& cls)
{
    m_classFilter->setCurrentText(cls);
    entries().Reset(true);
}

void MoneyEntryWindow::setRange(int32_t start, int32_t end)
{
    // Skips the reset when the range is unchanged and the list is already loaded, so repeated
    // editingFinished signals don't reload the list.
    if (start == m_start && end == m_end && entries().isLoaded())
        return;
    m_start = start;
    m_end = end;
    entries().Reset(true);
}

bool MoneyEntryWindow::gstEnabled() const
{
    const SpendClassRule* r = classRule(m_class->currentText());
    return r && r->gstEnabled;
}

void MoneyEntryWindow::applyClassRule(bool chosen)
{
    // Editing means inserting or changing; the GST folding below only touches the record then.
    const bool editing =
        entries().GetMode() == EditListClass::Mode::Insert || entries().GetMode() == EditListClass::Mode::Change;
    const QString cls = m_class->currentText().trimmed();
    if (cls.isEmpty())
        return;
    const SpendClassRule* r = classRule(cls);
    // An unknown class changes nothing. It is reported only if the window asks for that.
    if (!r) {
        if (m_texts.tellUnknownClass)
            showMessage(QString(), QStringLiteral("Unknown Class : ") + cls);
        return;
    }
    // The GST field, its prompt and the calculator button are enabled together, following the
    // rule's gstEnabled.
    for (QWidget* w :
         {static_cast<QWidget*>(m_gst), static_cast<QWidget*>(m_gstPrompt), static_cast<QWidget*>(m_gstButton)})
        w->setEnabled(r->gstEnabled);
    classRuleApplied(cls, editing);
    m_bankPrompt->setText(r->sourcePrompt);
    m_allocationPrompt->setText(r->allocationPrompt);
    if (!r->gstEnabled && editing) {
        const MoneyEntryFields f = entries().fields();
        // A class without GST folds any GST into the amount: an amount of 100 with GST of 10
        // becomes an amount of 110 with GST of 0, so the total is unchanged.
        f.amount = m_amount->value() + m_gst->value();
        f.gst = Decimal{0, 2};
        // Only a class just chosen presets the account: the user may pick another.
        if (chosen && cls == m_texts.gstClass)
            if (const auto sys = systemRecord(context())) {
                f.allocationAccount = sys->GSTPAYABLEACCOUNT;
                m_allocation->setText(labelOf(context(), f.allocationAccount));
            }
        showAmounts();
    }
}

void MoneyEntryWindow::totalAccepted()
{
    const MoneyEntryFields f = entries().fields();
    // The total including GST is split with the session's GST rate. gstEnabled() tells the split
    // whether the current class carries GST at all.
    const SpendAmounts a = splitIncludingGST(m_totalInc->value(), practiceSession().GSTRate, gstEnabled());
    f.amount = a.amount;
    f.gst = a.gst;
    showAmounts();
}

void MoneyEntryWindow::gstAccepted()
{
    const MoneyEntryFields f = entries().fields();
    const Decimal total = m_totalInc->value();
    // The GST typed is taken off the total: a total of 110 with GST of 12 gives an amount of 98. A
    // class without GST keeps the whole total as the amount.
    f.gst = gstEnabled() ? m_gst->value() : Decimal{0, 2};
    f.amount = total - f.gst;
    showAmounts();
}

void MoneyEntryWindow::showAmounts()
{
    const MoneyEntryFields f = entries().fields();
    m_amount->setValue(f.amount);
    m_gst->setValue(f.gst);
    // The total shown is always recomputed as amount plus GST, so the three fields stay
    // consistent.
    m_totalInc->setValue(f.amount + f.gst);
}

bool MoneyEntryWindow::chooseAccount(bool source)
{
    const SpendClassRule* r = classRule(m_class->currentText());
    // A class without a rule uses mask 31, which is bits 1 to 5 and lets SelectAccount's filter
    // offer account classes 1 through 5.
    const int mask = r ? (source ? r->sourceMask : r->allocationMask) : 31;
    const MoneyEntryFields f = entries().fields();
    // A reference to the record's field, so the choice below is stored directly into the record.
    int32_t& code = source ? f.bankAccount : f.allocationAccount;
    const auto chosen = selectAccount(context(), mask, code, this);
    // A cancelled picker leaves the record and the field unchanged. The false answer keeps the
    // focus in the field so a label can be typed.
    if (!chosen)
        return false;
    code = chosen->AccountCode;
    (source ? m_bank : m_allocation)->setText(accountLabel(*chosen));
    return true;
}

void MoneyEntryWindow::bankAccepted()
{
    // Only trims the typed label; subclasses override this to do more.
    m_bank->setText(m_bank->text().trimmed());
}

bool MoneyEntryWindow::editNote()
{
    // The note is edited in the long-text editor, limited to 10000 characters. The answer is
    // always true, so the focus moves past the note afterwards.
    m_note->setPlainText(UpdateAdditionalText(context(), 0, m_texts.noteTitle, m_note->toPlainText(), 10000, this));
    return true;
}

void MoneyEntryWindow::showRecord()
{
    const MoneyEntryFields f = entries().fields();
    m_date->setDate(f.date);
    m_class->setCurrentText(f.cls.trimmed());
    m_type->setCurrentText(f.type.trimmed());
    m_payee->setCurrentText(f.payee.trimmed());
    m_note->setPlainText(f.note);
    showAmounts();
    m_bank->setText(labelOf(context(), f.bankAccount));
    m_allocation->setText(labelOf(context(), f.allocationAccount));
    showExtras();
    // Runs last, so the prompts and GST enabling follow the class just shown. With chosen = false
    // no GST account is preset.
    applyClassRule(false);
}

void MoneyEntryWindow::focusOn(SpendField f)
{
    switch (f) {
    case SpendField::Date: m_date->edit()->setFocus(); break;
    case SpendField::Note: m_note->setFocus(); break;
    case SpendField::Amount: m_amount->setFocus(); break;
    case SpendField::GST: m_gst->setFocus(); break;
    case SpendField::BankAccount: m_bank->setFocus(); break;
    case SpendField::ExpenseAccount: m_allocation->setFocus(); break;
    case SpendField::None: break;
    }
}

} // namespace zarn
