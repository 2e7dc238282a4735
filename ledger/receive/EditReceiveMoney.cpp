#include "ledger/receive/EditReceiveMoney.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/receipts/windows/PrintReceipt.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "datafile/PracticeSession.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/System.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/windows/GSTCalculator.h"
#include "ledger/windows/SelectAccount.h"
#include "matters/AddPayeePayor.h"
#include "matters/FormFields.h"
#include "matters/SelectMatter.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QStringList kTypes{QStringLiteral("Cash"),           QStringLiteral("Cheque"),      QStringLiteral("Credit Card"),
                         QStringLiteral("Direct Deposit"), QStringLiteral("Money Order"), QStringLiteral("Transfer"),
                         QStringLiteral("Other")};

std::optional<System> systemRecord(ThreadContext& ctx)
{
    std::vector<System> sys;
    if (Status s = ctx.file<System>().readAll(sys); !s)
        showFileError(s);
    if (sys.empty())
        return std::nullopt;
    return sys.front();
}

QString labelOf(ThreadContext& ctx, int32_t code)
{
    // No account yet: an empty field takes what the user types ("0-0000"
    // would fill its six characters).
    if (code <= 0)
        return {};
    QString label;
    GetAccountDescription(ctx, code, &label);
    return label;
}

} // namespace

// --- the list ----------------------------------------------------------------------------

Filter EditReceiveMoney::List::GetFilter()
{
    return incomeListFilter(m_window.m_classFilter->currentText(), m_window.m_start, m_window.m_end);
}

void EditReceiveMoney::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    if (m_accounts.isEmpty())
        loadAccounts();
    std::vector<FieldValue> firms;
    for (const SourceRecord& r : chunk)
        if (const int32_t f = r.record.as<Income>().FirmCode; f != 0 && !m_contacts.contains(f))
            firms.emplace_back(f);
    std::vector<Contact> contacts;
    if (!firms.empty())
        reportReadFailure(
            context().file<Contact>().readAll(contacts, Filter::in(QStringLiteral("ContactCode"), firms)));
    for (const Contact& c : contacts)
        m_contacts.insert(c.ContactCode, c.ContactName.trimmed());
}

void EditReceiveMoney::List::loadAccounts()
{
    m_accounts.clear();
    std::vector<Account> accounts;
    reportReadFailure(context().file<Account>().readAll(accounts));
    for (const Account& a : accounts)
        m_accounts.insert(a.AccountCode, {accountLabel(a), a.AccountName.trimmed()});
}

Level EditReceiveMoney::List::FormatRecord()
{
    const Income& i = record<Income>();
    AmountIncGST = i.Amount + i.GST;
    AccountDesc.clear();
    AccountNumber.clear();
    AccountName.clear();
    if (i.IncomeCode != 0) {
        if (!m_accounts.contains(i.IncomeAccountCode))
            loadAccounts();
        const auto [label, name] =
            m_accounts.value(i.IncomeAccountCode, {QStringLiteral("0-0000"), QStringLiteral("Not Set")});
        AccountNumber = label;
        AccountName = name;
        AccountDesc = label + QLatin1Char(' ') + name;
    }
    ContactName = m_contacts.value(i.FirmCode);
    return Level::Done;
}

Level EditReceiveMoney::List::PrimeRecord(bool duplicate)
{
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    Income& i = record<Income>();
    if (!duplicate) {
        const int32_t code = i.IncomeCode;
        i = Income{};
        i.IncomeCode = code;
        if (const auto sys = systemRecord(context())) {
            i.BankAccountCode = sys->CUSTRECEIPTSACCOUNT;
            i.IncomeType = sys->DefaultIncomeType;
        }
        i.IncomeClass = QStringLiteral("Income");
    } else if (isReceiptClass(i.IncomeClass)) {
        i.IncomeClass = QStringLiteral("Income");
    }
    i.IncomeDate = DateTime::today();
    m_window.showRecord();
    return Level::Done;
}

Level EditReceiveMoney::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    if (l == Level::Done && !isEditing()) {
        m_window.showRecord();
        m_window.rowChanged();
    }
    return l;
}

Level EditReceiveMoney::List::Change()
{
    if (isEditing() || selectedRecord() == 0)
        return EditListClass::Change();
    std::optional<Income> stored;
    if (Status s = context().file<Income>().fetch(stored, Income::IncomeKey, {selectedRecord()}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (stored && isReceiptClass(stored->IncomeClass)) {
        UpdateReceipt(context(), Request::View, stored->IncomeCode, &m_window);
        return Level::Failed;
    }
    if (!CanChangeJournalEntry(context(), JournalLink::Income, selectedRecord()))
        return Level::Failed;
    return EditListClass::Change();
}

Level EditReceiveMoney::List::Delete()
{
    if (isEditing() || selectedRecord() == 0)
        return EditListClass::Delete();
    std::optional<Income> stored;
    if (Status s = context().file<Income>().fetch(stored, Income::IncomeKey, {selectedRecord()}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    const bool receipt = stored && isReceiptClass(stored->IncomeClass);
    if (!CanChangeJournalEntry(context(), receipt ? JournalLink::Receipt : JournalLink::Income, selectedRecord()))
        return Level::Failed;
    if (receipt) {
        if (UpdateReceipt(context(), Request::Delete, stored->IncomeCode, &m_window) == Response::Completed)
            Reset(true);
        return Level::Failed;
    }
    return EditListClass::Delete();
}

void EditReceiveMoney::List::takeEditFields()
{
    EditReceiveMoney& w = m_window;
    Income& i = record<Income>();
    i.IncomeDate = w.m_date->date();
    i.IncomeClass = w.m_class->currentText();
    i.IncomeType = w.m_type->currentText();
    i.Payee = w.m_payor->currentText().trimmed();
    i.Amount = w.m_amount->value();
    i.GST = w.m_gst->value();
    i.Note = w.m_note->toPlainText();
}

Level EditReceiveMoney::List::ValidateEdit()
{
    EditReceiveMoney& w = m_window;
    IncomeEntry r{record<Income>(), w.m_bank->text().trimmed(), w.m_income->text().trimmed()};
    const SpendCheck c = checkIncomeEntry(context(), r, practiceSession().GSTRate, [&](Decimal& amount, Decimal& gst) {
        GSTCalculator(context(), amount, gst, &w);
    });
    record<Income>() = r.income;
    w.showAmounts();
    if (!c.ok) {
        w.focusOn(c.focus);
        return Level::Failed;
    }
    return Level::Done;
}

// The entry is written by saveIncomeEntry in AfterWrite, with its journal
// entry in one transaction.
Level EditReceiveMoney::List::WriteRecord()
{
    m_pendingWrite = VIEWMODE == Mode::Insert ? WriteCode::Insert : WriteCode::Change;
    return Level::Done;
}

Level EditReceiveMoney::List::DeleteRecord()
{
    m_pendingWrite = WriteCode::Delete;
    return Level::Done;
}

Level EditReceiveMoney::List::AfterWrite(WriteCode code)
{
    EditReceiveMoney& w = m_window;
    const int32_t right = code == WriteCode::Insert   ? Right::Create
                          : code == WriteCode::Change ? Right::Edit
                                                      : Right::Delete;
    if (!CheckAccess(right))
        return Level::Failed;
    Status s;
    if (code == WriteCode::Delete) {
        s = deleteIncomeEntry(context(), record<Income>());
    } else {
        IncomeEntry r{record<Income>(), w.m_bank->text().trimmed(), w.m_income->text().trimmed()};
        s = saveIncomeEntry(context(), r, code == WriteCode::Insert);
        if (s)
            record<Income>() = r.income;
    }
    if (!s) {
        if (!s.message.isEmpty())
            showMessage(s.title, s.message, Icon::Exclamation);
        return Level::Failed;
    }
    if (code != WriteCode::Delete && AddPayeePayor(context(), record<Income>().Payee, &w))
        w.loadPayors();
    return Level::Done;
}

Level EditReceiveMoney::List::ModeChanged(Mode mode)
{
    EditReceiveMoney& w = m_window;
    const bool editing = mode == Mode::Insert || mode == Mode::Change;
    w.m_range->setEnabled(!editing && !w.m_snapshot && w.m_showWhat->currentIndex() == 4);
    w.m_showWhat->setEnabled(!editing && !w.m_snapshot);
    w.m_classFilter->setEnabled(!editing && !w.m_snapshot);
    w.m_matterReceipt->setEnabled(!editing);
    w.showRecord();
    if (editing)
        w.m_date->edit()->setFocus();
    w.rowChanged();
    return Level::Done;
}

QString EditReceiveMoney::List::GetTitle()
{
    const Picture d7(u"@d7");
    return QStringLiteral("Income between ") + d7.format(int64_t(m_window.m_start)).trimmed() + QStringLiteral(" and ")
           + d7.format(int64_t(m_window.m_end)).trimmed();
}

QString EditReceiveMoney::List::GetRowText()
{
    const Income& i = record<Income>();
    if (isReceiptClass(i.IncomeClass))
        return i.IncomeClass.trimmed() + QStringLiteral(" : ") + Picture(u"@n08").format(int64_t(i.IncomeCode));
    return Picture(u"@d17").format(int64_t(i.IncomeDate)).trimmed() + QLatin1Char(' ') + i.IncomeClass.trimmed()
           + QLatin1Char(' ') + i.Note.left(60);
}

// --- the window ------------------------------------------------------------------------------

EditReceiveMoney::EditReceiveMoney(const QString& incomeClass, int32_t startDate, int32_t endDate)
    : AppWindowManager(QStringLiteral("EditReceiveMoney"))
{
    const QString cls = incomeClass.trimmed();
    m_snapshot = startDate > 0 && endDate > 0;
    QString title = QStringLiteral("Receive Money");
    if (m_snapshot) {
        if (cls == QLatin1String("Receipt"))
            title = QStringLiteral("Snap Shot - Receive Money");
        else if (cls == QLatin1String("Write Off"))
            title = QStringLiteral("Snap Shot - Write Offs");
        else if (cls == QLatin1String("Non Receipt"))
            title = QStringLiteral("Snap Shot - Other Income");
    }
    setThreadId(title);
    setSecurityArea(Area::ReceiveMoney);
    setHelpTopic(QStringLiteral("receivingmoney"));
    setWindowTitle(title);

    m_classFilter = new QComboBox(this);
    m_classFilter->addItems({QStringLiteral("All"), QStringLiteral("Receipt"), QStringLiteral("Write Off")});
    for (const SpendClassRule& r : incomeClassRules())
        m_classFilter->addItem(r.name);
    m_classFilter->addItem(QStringLiteral("Non Receipt"));
    m_classFilter->setCurrentText(cls.isEmpty() ? QStringLiteral("All") : cls);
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
    m_total->setMinimumWidth(m_total->fontMetrics().horizontalAdvance(QStringLiteral("$9,999,999.99")));
    m_configure = new QPushButton(QStringLiteral("Configure"), this);

    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Receive Money"));
    m_matterReceipt = new QPushButton(QStringLiteral("New Matter Receipt"), this);
    m_insert = new QPushButton(QStringLiteral("New General Receipt"), this);
    m_change = new QPushButton(QStringLiteral("Edit Receipt"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Receipt"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_generate = new QPushButton(QStringLiteral("Generate Receipt"), this);
    m_generate->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("Close"), this);

    m_group = new QWidget(this);
    m_date = new DateField(m_group);
    m_class = new QComboBox(m_group);
    for (const SpendClassRule& r : incomeClassRules())
        m_class->addItem(r.name);
    m_type = new QComboBox(m_group);
    m_type->addItems(kTypes);
    m_payor = new QComboBox(m_group);
    m_payor->setEditable(true);
    m_payor->setInsertPolicy(QComboBox::NoInsert);
    m_totalInc = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_gst = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_amount = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_gstButton = new QPushButton(QStringLiteral("GST"), m_group);
    m_gstButton->setToolTip(QStringLiteral("GST Calculator (Alt+G)"));
    m_gstButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_G));
    m_bank = new QLineEdit(m_group);
    m_income = new QLineEdit(m_group);
    for (QLineEdit* e : {m_bank, m_income})
        e->setMaxLength(6);
    m_bankButton = new QToolButton(m_group);
    m_incomeButton = new QToolButton(m_group);
    for (QToolButton* b : {m_bankButton, m_incomeButton}) {
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Select Account"));
    }
    m_note = new QPlainTextEdit(m_group);
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(3 * m_note->fontMetrics().lineSpacing() + 2 * m_note->frameWidth() + 8);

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
    ++row;
    add(row, 0, QStringLiteral("Payor"), m_payor, 5);
    ++row;
    add(row, 0, QStringLiteral("Chrg Inc-GST"), m_totalInc);
    m_gstPrompt = add(row, 2, QStringLiteral("GST"), m_gst);
    grid->addWidget(m_gstButton, row, 4);
    add(row, 5, QStringLiteral("Chrg Ex-GST"), m_amount);
    ++row;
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
    m_bankPrompt = addAccount(0, QStringLiteral("Cheque a/c"), m_bank, m_bankButton);
    m_incomePrompt = addAccount(2, QStringLiteral("Income a/c"), m_income, m_incomeButton);
    ++row;
    add(row, 0, QStringLiteral("Notes"), m_note, 6);
    m_group->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Show What?"), this));
    top->addWidget(m_classFilter);
    top->addWidget(m_showWhat);
    top->addWidget(m_range);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Receipts Total"), this));
    top->addWidget(m_total);
    top->addWidget(m_configure);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_matterReceipt, m_insert, m_change, m_delete, m_save, m_cancel, m_generate})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_group);

    const int32_t today = DateTime::today();
    if (m_snapshot) {
        m_start = startDate;
        m_end = endDate;
        m_showWhat->setCurrentIndex(4);
    } else {
        m_showWhat->setCurrentIndex(2);
        m_start = today - 29;
        m_end = today;
    }
    m_from->setDate(m_start);
    m_to->setDate(m_end);
    m_range->setEnabled(false);
    m_showWhat->setEnabled(!m_snapshot);
    m_classFilter->setEnabled(!m_snapshot);

    connect(m_classFilter, &QComboBox::activated, this, [this] { setClassFilter(m_classFilter->currentText()); });
    connect(m_showWhat, &QComboBox::activated, this, [this](int i) { setShowWhat(i + 1); });
    for (DateField* d : {m_from, m_to}) {
        connect(d->edit(), &QLineEdit::editingFinished, this, [this] { setRange(m_from->date(), m_to->date()); });
        connect(d, &DateField::datePicked, this, [this] { setRange(m_from->date(), m_to->date()); });
    }
    connect(m_class, &QComboBox::activated, this, [this] { applyClassRule(true); });
    connect(m_totalInc, &QLineEdit::editingFinished, this, [this] { totalAccepted(); });
    connect(m_gst, &QLineEdit::editingFinished, this, [this] { gstAccepted(); });
    connect(m_gstButton, &QPushButton::clicked, this, [this] {
        if (!gstEnabled())
            return;
        Income& i = m_list.record<Income>();
        i.Amount = m_amount->value();
        i.GST = m_gst->value();
        GSTCalculator(context(), i.Amount, i.GST, this);
        showAmounts();
    });
    connect(m_bankButton, &QToolButton::clicked, this, [this] { chooseAccount(true); });
    connect(m_incomeButton, &QToolButton::clicked, this, [this] { chooseAccount(false); });
    connect(m_bank, &QLineEdit::editingFinished, this, [this] { m_bank->setText(m_bank->text().trimmed()); });
    connect(m_matterReceipt, &QPushButton::clicked, this, [this] { newMatterReceipt(); });
    connect(m_generate, &QPushButton::clicked, this, [this] { generateReceipt(); });
    connect(m_configure, &QPushButton::clicked, this, [this] {
        AppThreadManager().StartProcedureByName(QStringLiteral("UpdateSystem"), {5});
        m_list.Reset(true);
    });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(1000, 600);
}

EditReceiveMoney::~EditReceiveMoney() = default;

Level EditReceiveMoney::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    m_list.InitFile<Income>(*this, Income::IncomeKey, QStringLiteral("IncomeCode"), false, QStringLiteral("Note"));
    m_list.InitView();
    m_list.SetQueueFields();
    m_list.SetControls({.insert = m_insert,
                        .change = m_change,
                        .remove = m_delete,
                        .editGroup = m_group,
                        .list = m_view,
                        .cancel = m_cancel,
                        .save = m_save});
    List& l = m_list;
    l.AddColumn(1, {.FIELDNAME = "INC:IncomeCode",
                    .FIELDDESC = "Receipt No",
                    .PICTURESTR = "@n08b",
                    .field = "IncomeCode",
                    .width = 10});
    l.AddColumn(2, {.FIELDNAME = "INC:IncomeDate",
                    .FIELDDESC = "Date",
                    .PICTURESTR = "@d17B",
                    .field = "IncomeDate",
                    .width = 12});
    l.AddColumn(3, {.FIELDNAME = "INC:IncomeClass", .FIELDDESC = "Class", .field = "IncomeClass", .width = 12});
    l.AddColumn(4, {.FIELDNAME = "LOC:AccountDesc",
                    .FIELDDESC = "Account",
                    .FIELDDATATYPE = "STRING",
                    .value = [&l] { return FieldValue(l.AccountDesc); },
                    .width = 22});
    l.AddColumn(5, {.FIELDNAME = "INC:Note", .FIELDDESC = "Text", .text = true, .width = 26});
    l.AddColumn(6, {.FIELDNAME = "INC:Amount",
                    .FIELDDESC = "Amount",
                    .PICTURESTR = "@n$-17.2b",
                    .field = "Amount",
                    .width = 12});
    l.AddColumn(7,
                {.FIELDNAME = "INC:GST", .FIELDDESC = "GST", .PICTURESTR = "@n$-17.2b", .field = "GST", .width = 10});
    l.AddColumn(8, {.FIELDNAME = "LOC:IncGSTAmount",
                    .FIELDDESC = "Total",
                    .FIELDDATATYPE = "DECIMAL",
                    .PICTURESTR = "@n$-17.2b",
                    .value = [&l] { return FieldValue(l.AmountIncGST); },
                    .width = 12});
    l.AddColumn(9, {.FIELDNAME = "CON:ContactName",
                    .FIELDDESC = "Instructing Solicitor/Direct Brief",
                    .FIELDDATATYPE = "STRING",
                    .value = [&l] { return FieldValue(l.ContactName); },
                    .width = 20});
    l.AddField({.FIELDNAME = "INC:Payee", .FIELDDESC = "Payor", .field = "Payee"});
    l.AddField({.FIELDNAME = "INC:IncomeType", .FIELDDESC = "Type", .field = "IncomeType"});
    l.AddField(
        {.FIELDNAME = "LOC:AccountNumber", .FIELDDESC = "Account Number", .FIELDDATATYPE = "STRING", .value = [&l] {
             return FieldValue(l.AccountNumber);
         }});
    l.AddField({.FIELDNAME = "LOC:AccountName", .FIELDDESC = "Account Name", .FIELDDATATYPE = "STRING", .value = [&l] {
                    return FieldValue(l.AccountName);
                }});
    l.AddSummaryColumn(QStringLiteral("INC:Amount"), SummaryColumn::Operation::Sum);
    l.AddSummaryColumn(QStringLiteral("INC:GST"), SummaryColumn::Operation::Sum);
    l.AddSummaryColumn(QStringLiteral("LOC:IncGSTAmount"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_total->setText(Picture(u"@n$-17.2").format(d).trimmed()); });
    for (const TableDef* t : {&Income::table(), &Contact::table(), &Account::table()})
        l.AddLogoutFile(t);
    l.SetHotKeys();
    offerCopyPastePopup(this);
    loadPayors();
    return Level::Done;
}

void EditReceiveMoney::loadPayors()
{
    const QString typed = m_payor->currentText();
    m_payor->clear();
    std::vector<Contact> payors;
    if (Status s =
            context().file<Contact>().read(payors, Contact::ActiveKey, {}, Filter::eq(QStringLiteral("Active"), 1));
        !s)
        showFileError(s);
    for (const Contact& c : payors)
        m_payor->addItem(c.ContactName.trimmed());
    m_payor->setCurrentText(typed);
}

void EditReceiveMoney::setShowWhat(int choice)
{
    int32_t start = m_start, end = m_end;
    showWhatPeriod(choice, DateTime::today(), start, end);
    m_showWhat->setCurrentIndex(choice - 1);
    m_range->setEnabled(choice == 5 && !m_snapshot);
    m_from->setDate(start);
    m_to->setDate(end);
    setRange(start, end);
}

void EditReceiveMoney::setClassFilter(const QString& cls)
{
    m_classFilter->setCurrentText(cls);
    m_list.Reset(true);
}

void EditReceiveMoney::setRange(int32_t start, int32_t end)
{
    if (start == m_start && end == m_end && m_list.isLoaded())
        return;
    m_start = start;
    m_end = end;
    m_list.Reset(true);
}

bool EditReceiveMoney::gstEnabled() const
{
    const SpendClassRule* r = incomeClassRule(m_class->currentText());
    return r && r->gstEnabled;
}

void EditReceiveMoney::applyClassRule(bool chosen)
{
    const bool editing =
        m_list.GetMode() == EditListClass::Mode::Insert || m_list.GetMode() == EditListClass::Mode::Change;
    const SpendClassRule* r = incomeClassRule(m_class->currentText());
    if (!r)
        return;
    for (QWidget* w :
         {static_cast<QWidget*>(m_gst), static_cast<QWidget*>(m_gstPrompt), static_cast<QWidget*>(m_gstButton)})
        w->setEnabled(r->gstEnabled);
    m_bankPrompt->setText(r->sourcePrompt);
    m_incomePrompt->setText(r->allocationPrompt);
    if (!r->gstEnabled && editing) {
        Income& i = m_list.record<Income>();
        i.Amount = m_amount->value() + m_gst->value();
        i.GST = Decimal{0, 2};
        if (chosen && r->name == QLatin1String("GST Refund"))
            if (const auto sys = systemRecord(context())) {
                i.IncomeAccountCode = sys->GSTPAYABLEACCOUNT;
                m_income->setText(labelOf(context(), i.IncomeAccountCode));
            }
        showAmounts();
    }
}

void EditReceiveMoney::totalAccepted()
{
    Income& i = m_list.record<Income>();
    const SpendAmounts a = splitIncludingGST(m_totalInc->value(), practiceSession().GSTRate, gstEnabled());
    i.Amount = a.amount;
    i.GST = a.gst;
    showAmounts();
}

void EditReceiveMoney::gstAccepted()
{
    Income& i = m_list.record<Income>();
    i.GST = gstEnabled() ? m_gst->value() : Decimal{0, 2};
    i.Amount = m_totalInc->value() - i.GST;
    showAmounts();
}

void EditReceiveMoney::showAmounts()
{
    const Income& i = m_list.record<Income>();
    m_amount->setValue(i.Amount);
    m_gst->setValue(i.GST);
    m_totalInc->setValue(i.Amount + i.GST);
}

void EditReceiveMoney::chooseAccount(bool source)
{
    const SpendClassRule* r = incomeClassRule(m_class->currentText());
    const int mask = r ? (source ? r->sourceMask : r->allocationMask) : 31;
    Income& i = m_list.record<Income>();
    int32_t& code = source ? i.BankAccountCode : i.IncomeAccountCode;
    if (const auto chosen = selectAccount(context(), mask, code, this)) {
        code = chosen->AccountCode;
        (source ? m_bank : m_income)->setText(accountLabel(*chosen));
    }
}

void EditReceiveMoney::newMatterReceipt()
{
    if (m_list.isEditing())
        return;
    if (const auto m = selectMatter(context(), this))
        if (UpdateReceipt(context(), Request::Insert, m->JobCode, this) == Response::Completed)
            m_list.Reset(true);
}

void EditReceiveMoney::generateReceipt()
{
    const int32_t code = m_list.selectedRecord();
    std::optional<Income> stored;
    if (code)
        if (Status s = context().file<Income>().fetch(stored, Income::IncomeKey, {code}); !s) {
            showFileError(s);
            return;
        }
    if (stored && stored->IncomeClass.trimmed() == QLatin1String("Receipt"))
        PrintReceipt(context(), code, true, this);
}

// The buttons follow the selected row: receipts and write-offs are viewed,
// only receipts printed.
void EditReceiveMoney::rowChanged()
{
    const Income& i = m_list.record<Income>();
    const bool selected = m_list.selectedRecord() != 0 && !m_list.isEditing();
    m_change->setText(selected && isReceiptClass(i.IncomeClass) ? QStringLiteral("View Receipt")
                                                                : QStringLiteral("Edit Receipt"));
    m_generate->setEnabled(selected && i.IncomeClass.trimmed() == QLatin1String("Receipt"));
}

void EditReceiveMoney::showRecord()
{
    const Income& i = m_list.record<Income>();
    m_date->setDate(i.IncomeDate);
    m_class->setCurrentText(i.IncomeClass.trimmed());
    m_type->setCurrentText(i.IncomeType.trimmed());
    m_payor->setCurrentText(i.Payee.trimmed());
    m_note->setPlainText(i.Note);
    showAmounts();
    m_bank->setText(labelOf(context(), i.BankAccountCode));
    m_income->setText(labelOf(context(), i.IncomeAccountCode));
    applyClassRule(false);
}

void EditReceiveMoney::focusOn(SpendField f)
{
    switch (f) {
    case SpendField::Date: m_date->edit()->setFocus(); break;
    case SpendField::Note: m_note->setFocus(); break;
    case SpendField::Amount: m_amount->setFocus(); break;
    case SpendField::GST: m_gst->setFocus(); break;
    case SpendField::BankAccount: m_bank->setFocus(); break;
    case SpendField::ExpenseAccount: m_income->setFocus(); break;
    case SpendField::None: break;
    }
}

void registerReceiveMoneyWindow(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("EditReceiveMoney"), [&tm](const QVariantList& args) {
        const auto number = [&args](int i) { return i < args.size() ? args[i].toString().trimmed().toInt() : 0; };
        const QString cls = args.isEmpty() ? QString() : args[0].toString();
        return tm.startWindow(new EditReceiveMoney(cls, number(1), number(2)));
    });
}

} // namespace zarn
