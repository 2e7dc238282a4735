#include "ledger/spend/EditSpendMoney.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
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

Filter EditSpendMoney::List::GetFilter()
{
    Filter f =
        Filter::ge(QStringLiteral("Date"), m_window.m_start) && Filter::le(QStringLiteral("Date"), m_window.m_end);
    const QString cls = m_window.m_classFilter->currentText().trimmed();
    if (!cls.isEmpty() && cls != QLatin1String("All"))
        f = Filter::eq(QStringLiteral("ExpenditureClass"), cls) && f;
    return f;
}

// The accounts, disbursements and matters a chunk names, one read each.
void EditSpendMoney::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    if (m_accounts.isEmpty())
        loadAccounts();
    std::vector<FieldValue> items;
    for (const SourceRecord& r : chunk)
        if (const int32_t w = r.record.as<Expenditure>().WORKITEMCODE; w != 0)
            items.emplace_back(w);
    m_items.clear();
    m_matters.clear();
    if (items.empty())
        return;
    std::vector<FieldValue> jobs;
    std::vector<WorkItems> disbursements;
    reportReadFailure(
        context().file<WorkItems>().readAll(disbursements, Filter::in(QStringLiteral("WORKITEMCODE"), items)));
    for (const WorkItems& w : disbursements) {
        m_items.insert(w.WORKITEMCODE, {w.JobCode, w.InvoiceCode});
        jobs.emplace_back(w.JobCode);
    }
    std::vector<Matter> matters;
    if (!jobs.empty())
        reportReadFailure(context().file<Matter>().readAll(matters, Filter::in(QStringLiteral("JobCode"), jobs)));
    for (const Matter& m : matters)
        m_matters.insert(m.JobCode, m.ShortName.trimmed());
}

void EditSpendMoney::List::loadAccounts()
{
    m_accounts.clear();
    std::vector<Account> accounts;
    reportReadFailure(context().file<Account>().readAll(accounts));
    for (const Account& a : accounts)
        m_accounts.insert(a.AccountCode, {accountLabel(a), a.AccountName.trimmed()});
}

Level EditSpendMoney::List::FormatRecord()
{
    const Expenditure& e = record<Expenditure>();
    AmountIncGST = e.Amount + e.GST;
    AccountDesc.clear();
    AccountNumber.clear();
    AccountName.clear();
    if (e.EXPENDITURECODE != 0) {
        // A record read on its own (after an edit), or an account added since.
        if (!m_accounts.contains(e.ExpenseAccountCode))
            loadAccounts();
        const auto [label, name] =
            m_accounts.value(e.ExpenseAccountCode, {QStringLiteral("0-0000"), QStringLiteral("Not Set")});
        AccountNumber = label;
        AccountName = name;
        AccountDesc = label + QLatin1Char(' ') + name;
    }
    MatterName.clear();
    if (e.WORKITEMCODE != 0) {
        if (!m_items.contains(e.WORKITEMCODE)) {
            std::optional<WorkItems> w;
            if (Status s = context().file<WorkItems>().fetch(w, WorkItems::CodeKey, {e.WORKITEMCODE}); !s)
                reportReadFailure(s);
            if (w)
                m_items.insert(w->WORKITEMCODE, {w->JobCode, w->InvoiceCode});
        }
        const int32_t job = m_items.value(e.WORKITEMCODE).first;
        if (job != 0 && !m_matters.contains(job)) {
            std::optional<Matter> m;
            if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {job}); !s)
                reportReadFailure(s);
            if (m)
                m_matters.insert(job, m->ShortName.trimmed());
        }
        MatterName = m_matters.value(job);
    }
    return Level::Done;
}

bool EditSpendMoney::List::IsEditable()
{
    const Expenditure& e = record<Expenditure>();
    return e.WORKITEMCODE == 0 || m_items.value(e.WORKITEMCODE).second <= 0;
}

Level EditSpendMoney::List::PrimeRecord(bool duplicate)
{
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    Expenditure& e = record<Expenditure>();
    EditSpendMoney& w = m_window;
    if (duplicate) {
        e.WORKITEMCODE = 0;
        w.m_matterCode = 0;
    } else {
        const int32_t code = e.EXPENDITURECODE;
        e = Expenditure{};
        e.EXPENDITURECODE = code;
        if (const auto sys = systemRecord(context())) {
            e.BankAccountCode = sys->CUSTRECEIPTSACCOUNT;
            e.ExpenditureType = sys->DefaultExpenseType;
        }
        w.m_matterCode = 0;
        if (w.m_paramMatter > 0) {
            e.ExpenditureClass = kMatterExpense;
            std::optional<Matter> m;
            if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {w.m_paramMatter}); !s)
                showFileError(s);
            if (m)
                w.m_matterCode = w.m_paramMatter;
        } else {
            e.ExpenditureClass = QStringLiteral("Expense");
        }
    }
    w.m_itemVersion.reset();
    e.Date = DateTime::today();
    w.showRecord();
    return Level::Done;
}

Level EditSpendMoney::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    if (l == Level::Done && !isEditing()) {
        const Expenditure& e = record<Expenditure>();
        m_window.m_matterCode = 0;
        m_window.m_itemVersion.reset();
        std::optional<WorkItems> w;
        if (e.WORKITEMCODE != 0)
            if (Status s = context().file<WorkItems>().fetch(w, WorkItems::CodeKey, {e.WORKITEMCODE}); !s) {
                showFileError(s);
                return Level::Failed;
            }
        if (w) {
            m_window.m_matterCode = w->JobCode;
            m_window.m_itemVersion = w->zRow.version;
        }
        m_window.showRecord();
    }
    return l;
}

// A payment whose journal entry lies in a closed period or is reconciled stays as it is.
Level EditSpendMoney::List::Change()
{
    if (!isEditing() && selectedRecord() != 0
        && !CanChangeJournalEntry(context(), JournalLink::Expenditure, selectedRecord()))
        return Level::Failed;
    return EditListClass::Change();
}

Level EditSpendMoney::List::Delete()
{
    if (!isEditing() && selectedRecord() != 0
        && !CanChangeJournalEntry(context(), JournalLink::Expenditure, selectedRecord()))
        return Level::Failed;
    return EditListClass::Delete();
}

void EditSpendMoney::List::takeEditFields()
{
    EditSpendMoney& w = m_window;
    Expenditure& e = record<Expenditure>();
    e.Date = w.m_date->date();
    e.ExpenditureClass = w.m_class->currentText();
    e.ExpenditureType = w.m_type->currentText();
    e.ChequeNo = w.m_cheque->text().trimmed().toInt();
    e.Payee = w.m_payee->currentText().trimmed();
    e.Amount = w.m_amount->value();
    e.GST = w.m_gst->value();
    e.Note = w.m_note->toPlainText();
}

Level EditSpendMoney::List::ValidateEdit()
{
    EditSpendMoney& w = m_window;
    SpendPayment p{record<Expenditure>(), w.m_matterCode, w.m_bank->text().trimmed(), w.m_expense->text().trimmed()};
    const SpendCheck c = checkSpendPayment(context(), p, practiceSession().GSTRate, [&](Decimal& amount, Decimal& gst) {
        GSTCalculator(context(), amount, gst, &w);
    });
    record<Expenditure>() = p.expense;
    w.showAmounts();
    if (!c.ok) {
        w.focusOn(c.focus);
        return Level::Failed;
    }
    return Level::Done;
}

// The payment is written by saveSpendPayment in AfterWrite, with its journal
// entry and disbursement in one transaction; nothing goes through the list's own.
Level EditSpendMoney::List::WriteRecord()
{
    m_pendingWrite = VIEWMODE == Mode::Insert ? WriteCode::Insert : WriteCode::Change;
    return Level::Done;
}

Level EditSpendMoney::List::DeleteRecord()
{
    m_pendingWrite = WriteCode::Delete;
    return Level::Done;
}

Level EditSpendMoney::List::AfterWrite(WriteCode code)
{
    EditSpendMoney& w = m_window;
    const int32_t right = code == WriteCode::Insert   ? Right::Create
                          : code == WriteCode::Change ? Right::Edit
                                                      : Right::Delete;
    if (!CheckAccess(right))
        return Level::Failed;
    Status s;
    if (code == WriteCode::Delete) {
        s = deleteSpendPayment(context(), record<Expenditure>());
    } else {
        SpendPayment p{record<Expenditure>(), w.m_matterCode, w.m_bank->text().trimmed(), w.m_expense->text().trimmed(),
                       w.m_itemVersion};
        s = saveSpendPayment(context(), p, code == WriteCode::Insert);
        if (s)
            record<Expenditure>() = p.expense;
    }
    if (!s) {
        if (!s.message.isEmpty())
            showMessage(s.title, s.message, Icon::Exclamation);
        return Level::Failed;
    }
    m_items.clear();
    if (code != WriteCode::Delete && AddPayeePayor(context(), record<Expenditure>().Payee, &w))
        w.loadPayees();
    return Level::Done;
}

Level EditSpendMoney::List::SaveBuffer()
{
    m_savedMatter = m_window.m_matterCode;
    return EditListClass::SaveBuffer();
}

Level EditSpendMoney::List::RestoreBuffer()
{
    if (!CURRENTBUFFER.isNull())
        m_window.m_matterCode = m_savedMatter;
    return EditListClass::RestoreBuffer();
}

// A changed matter alone is a change.
bool EditSpendMoney::List::IsRecordUnchanged()
{
    return m_window.m_matterCode == m_savedMatter && EditListClass::IsRecordUnchanged();
}

Level EditSpendMoney::List::ModeChanged(Mode mode)
{
    EditSpendMoney& w = m_window;
    const bool editing = mode == Mode::Insert || mode == Mode::Change;
    w.m_range->setEnabled(!editing && !w.m_snapshot && w.m_showWhat->currentIndex() == 4);
    w.m_showWhat->setEnabled(!editing && !w.m_snapshot);
    w.m_classFilter->setEnabled(!editing);
    if (editing) {
        w.showRecord();
        w.m_date->edit()->setFocus();
    } else {
        w.showRecord();
    }
    return Level::Done;
}

QString EditSpendMoney::List::GetTitle()
{
    const Picture d7(u"@d7");
    return QStringLiteral("Expenses between ") + d7.format(int64_t(m_window.m_start)).trimmed()
           + QStringLiteral(" and ") + d7.format(int64_t(m_window.m_end)).trimmed();
}

QString EditSpendMoney::List::GetRowText()
{
    const Expenditure& e = record<Expenditure>();
    return Picture(u"@d17").format(int64_t(e.Date)).trimmed() + QLatin1Char(' ') + e.ExpenditureClass.trimmed()
           + QLatin1Char(' ') + e.Note.left(60);
}

// --- the window ------------------------------------------------------------------------------

EditSpendMoney::EditSpendMoney(int32_t startDate, int32_t endDate, int32_t matterCode)
    : AppWindowManager(QStringLiteral("EditSpendMoney")), m_paramMatter(matterCode > 0 ? matterCode : 0)
{
    m_snapshot = startDate > 0 && endDate > 0;
    const QString title = m_snapshot ? QStringLiteral("Snap Shot - Spend Money") : QStringLiteral("Spend Money");
    setThreadId(title);
    setSecurityArea(Area::SpendMoney);
    setHelpTopic(QStringLiteral("spendingmoney"));
    setWindowTitle(title);

    m_classFilter = new QComboBox(this);
    m_classFilter->addItem(QStringLiteral("All"));
    for (const char* c :
         {"Expense", "Capital", "Pay GST", "Pay Tax", "Personal", "Depreciation", "Matter Expense", "Other"})
        m_classFilter->addItem(QString::fromLatin1(c));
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
    m_view->setAccessibleName(QStringLiteral("Spend Money"));
    m_insert = new QPushButton(QStringLiteral("New Spend"), this);
    m_change = new QPushButton(QStringLiteral("Edit Spend"), this);
    m_delete = new QPushButton(QStringLiteral("Delete Spend"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);

    m_group = new QWidget(this);
    m_date = new DateField(m_group);
    m_class = new QComboBox(m_group);
    for (const SpendClassRule& r : spendClassRules())
        m_class->addItem(r.name);
    m_type = new QComboBox(m_group);
    m_type->addItems(kTypes);
    m_cheque = new QLineEdit(m_group);
    m_payee = new QComboBox(m_group);
    m_payee->setEditable(true);
    m_payee->setInsertPolicy(QComboBox::NoInsert);
    m_totalInc = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_gst = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_amount = new MoneyField(QStringLiteral("@n-15.2"), m_group);
    m_gstButton = new QPushButton(QStringLiteral("GST"), m_group);
    m_gstButton->setToolTip(QStringLiteral("GST Calculator (Alt+G)"));
    m_gstButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_G));
    m_bank = new QLineEdit(m_group);
    m_expense = new QLineEdit(m_group);
    for (QLineEdit* e : {m_bank, m_expense})
        e->setMaxLength(6);
    m_bankButton = new QToolButton(m_group);
    m_expenseButton = new QToolButton(m_group);
    for (QToolButton* b : {m_bankButton, m_expenseButton}) {
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Select Account"));
    }
    m_matterButton = new QPushButton(QStringLiteral("Matter..."), m_group);
    m_matterName = new QLabel(m_group);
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
    add(row, 6, QStringLiteral("Cheque No"), m_cheque);
    ++row;
    add(row, 0, QStringLiteral("Payee"), m_payee, 3);
    grid->addWidget(m_matterButton, row, 4);
    grid->addWidget(m_matterName, row, 5, 1, 3);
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
    m_bankPrompt = addAccount(0, QStringLiteral("Cheque a/c"), m_bank, m_bankButton);
    m_expensePrompt = addAccount(2, QStringLiteral("Expense a/c"), m_expense, m_expenseButton);
    ++row;
    add(row, 0, QStringLiteral("Description"), m_note, 7);
    m_group->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Class"), this));
    top->addWidget(m_classFilter);
    top->addWidget(new QLabel(QStringLiteral("Show What?"), this));
    top->addWidget(m_showWhat);
    top->addWidget(m_range);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Spend Total"), this));
    top->addWidget(m_total);
    top->addWidget(m_configure);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_insert, m_change, m_delete, m_save, m_cancel})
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
        m_list.record<Expenditure>().Amount = m_amount->value();
        m_list.record<Expenditure>().GST = m_gst->value();
        GSTCalculator(context(), m_list.record<Expenditure>().Amount, m_list.record<Expenditure>().GST, this);
        showAmounts();
    });
    connect(m_bankButton, &QToolButton::clicked, this, [this] { chooseAccount(true); });
    connect(m_expenseButton, &QToolButton::clicked, this, [this] { chooseAccount(false); });
    connect(m_bank, &QLineEdit::editingFinished, this, [this] { m_bank->setText(m_bank->text().trimmed()); });
    connect(m_matterButton, &QPushButton::clicked, this, [this] { chooseMatter(); });
    connect(m_configure, &QPushButton::clicked, this, [this] {
        AppThreadManager().StartProcedureByName(QStringLiteral("UpdateSystem"), {5});
        m_list.Reset(true);
    });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(940, 600);
}

EditSpendMoney::~EditSpendMoney() = default;

Level EditSpendMoney::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    m_list.InitFile<Expenditure>(*this, Expenditure::ExpenditureKey, QStringLiteral("EXPENDITURECODE"), false,
                                 QStringLiteral("Note"));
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
    l.AddColumn(1, {.FIELDNAME = "EXP:Date", .FIELDDESC = "Date", .PICTURESTR = "@d17", .field = "Date", .width = 12});
    l.AddColumn(2,
                {.FIELDNAME = "EXP:ExpenditureClass", .FIELDDESC = "Class", .field = "ExpenditureClass", .width = 16});
    l.AddColumn(3, {.FIELDNAME = "LOC:AccountDesc",
                    .FIELDDESC = "Account",
                    .FIELDDATATYPE = "STRING",
                    .value = [&l] { return FieldValue(l.AccountDesc); },
                    .width = 24});
    l.AddColumn(4, {.FIELDNAME = "EXP:Note", .FIELDDESC = "Text", .text = true, .width = 30});
    l.AddColumn(5, {.FIELDNAME = "EXP:Amount",
                    .FIELDDESC = "Charge",
                    .PICTURESTR = "@n$-17.2b",
                    .field = "Amount",
                    .width = 12});
    l.AddColumn(6,
                {.FIELDNAME = "EXP:GST", .FIELDDESC = "GST", .PICTURESTR = "@n$-17.2b", .field = "GST", .width = 10});
    l.AddColumn(7, {.FIELDNAME = "LOC:AmountIncGST",
                    .FIELDDESC = "Total",
                    .FIELDDATATYPE = "DECIMAL",
                    .PICTURESTR = "@n$-17.2b",
                    .value = [&l] { return FieldValue(l.AmountIncGST); },
                    .width = 12});
    l.AddColumn(8, {.FIELDNAME = "MAT:ShortName",
                    .FIELDDESC = "Matter",
                    .FIELDDATATYPE = "STRING",
                    .value = [&l] { return FieldValue(l.MatterName); },
                    .width = 14});
    l.AddField({.FIELDNAME = "EXP:Payee", .FIELDDESC = "Payee", .field = "Payee"});
    l.AddField({.FIELDNAME = "EXP:ChequeNo", .FIELDDESC = "Cheque No", .field = "ChequeNo"});
    l.AddField({.FIELDNAME = "EXP:ExpenditureType", .FIELDDESC = "Type", .field = "ExpenditureType"});
    l.AddField(
        {.FIELDNAME = "LOC:AccountNumber", .FIELDDESC = "Account Number", .FIELDDATATYPE = "STRING", .value = [&l] {
             return FieldValue(l.AccountNumber);
         }});
    l.AddField({.FIELDNAME = "LOC:AccountName", .FIELDDESC = "Account Name", .FIELDDATATYPE = "STRING", .value = [&l] {
                    return FieldValue(l.AccountName);
                }});
    l.AddField({.FIELDNAME = "EXP:BankAccountCode", .FIELDDESC = "Bank Account Code", .field = "BankAccountCode"});
    l.AddField({.FIELDNAME = "EXP:WorkItemCode", .FIELDDESC = "Work Item Code", .field = "WORKITEMCODE"});
    l.AddField({.FIELDNAME = "EXP:ExpenditureCode", .FIELDDESC = "Expenditure Code", .field = "EXPENDITURECODE"});
    l.AddSummaryColumn(QStringLiteral("EXP:Amount"), SummaryColumn::Operation::Sum);
    l.AddSummaryColumn(QStringLiteral("EXP:GST"), SummaryColumn::Operation::Sum);
    l.AddSummaryColumn(QStringLiteral("LOC:AmountIncGST"), SummaryColumn::Operation::Sum,
                       [this](const Decimal& d) { m_total->setText(Picture(u"@n$-17.2").format(d).trimmed()); });
    for (const TableDef* t : {&Expenditure::table(), &WorkItems::table(), &Matter::table(), &Account::table()})
        l.AddLogoutFile(t);
    l.SetHotKeys();
    offerCopyPastePopup(this);
    loadPayees();
    return Level::Done;
}

void EditSpendMoney::Open()
{
    AppWindowManager::Open();
    if (m_paramMatter > 0)
        QTimer::singleShot(0, this, [this] { m_list.Insert(false); });
}

void EditSpendMoney::loadPayees()
{
    const QString typed = m_payee->currentText();
    m_payee->clear();
    std::vector<Contact> payees;
    if (Status s =
            context().file<Contact>().read(payees, Contact::ActiveKey, {}, Filter::eq(QStringLiteral("Active"), 1));
        !s)
        showFileError(s);
    for (const Contact& c : payees)
        m_payee->addItem(c.ContactName.trimmed());
    m_payee->setCurrentText(typed);
}

void EditSpendMoney::setShowWhat(int choice)
{
    int32_t start = m_start, end = m_end;
    showWhatPeriod(choice, DateTime::today(), start, end);
    m_showWhat->setCurrentIndex(choice - 1);
    m_range->setEnabled(choice == 5 && !m_snapshot);
    m_from->setDate(start);
    m_to->setDate(end);
    setRange(start, end);
}

void EditSpendMoney::setClassFilter(const QString& cls)
{
    m_classFilter->setCurrentText(cls);
    m_list.Reset(true);
}

void EditSpendMoney::setRange(int32_t start, int32_t end)
{
    if (start == m_start && end == m_end && m_list.isLoaded())
        return;
    m_start = start;
    m_end = end;
    m_list.Reset(true);
}

bool EditSpendMoney::gstEnabled() const
{
    const SpendClassRule* r = spendClassRule(m_class->currentText());
    return r && r->gstEnabled;
}

void EditSpendMoney::applyClassRule(bool chosen)
{
    const bool editing =
        m_list.GetMode() == EditListClass::Mode::Insert || m_list.GetMode() == EditListClass::Mode::Change;
    const QString cls = m_class->currentText().trimmed();
    if (cls.isEmpty())
        return;
    const SpendClassRule* r = spendClassRule(cls);
    if (!r) {
        showMessage(QString(), QStringLiteral("Unknown Class : ") + cls);
        return;
    }
    for (QWidget* w :
         {static_cast<QWidget*>(m_gst), static_cast<QWidget*>(m_gstPrompt), static_cast<QWidget*>(m_gstButton)})
        w->setEnabled(r->gstEnabled);
    m_matterButton->setEnabled(cls == kMatterExpense && editing);
    m_bankPrompt->setText(r->sourcePrompt);
    m_expensePrompt->setText(r->allocationPrompt);
    if (!r->gstEnabled && editing) {
        Expenditure& e = m_list.record<Expenditure>();
        e.Amount = m_amount->value() + m_gst->value();
        e.GST = Decimal{0, 2};
        // Only a class just chosen presets the account: the user may pick another.
        if (chosen && cls == QLatin1String("Pay GST"))
            if (const auto sys = systemRecord(context())) {
                e.ExpenseAccountCode = sys->GSTPAYABLEACCOUNT;
                m_expense->setText(labelOf(context(), e.ExpenseAccountCode));
            }
        showAmounts();
    }
}

void EditSpendMoney::totalAccepted()
{
    Expenditure& e = m_list.record<Expenditure>();
    const SpendAmounts a = splitIncludingGST(m_totalInc->value(), practiceSession().GSTRate, gstEnabled());
    e.Amount = a.amount;
    e.GST = a.gst;
    showAmounts();
}

void EditSpendMoney::gstAccepted()
{
    Expenditure& e = m_list.record<Expenditure>();
    const Decimal total = m_totalInc->value();
    e.GST = gstEnabled() ? m_gst->value() : Decimal{0, 2};
    e.Amount = total - e.GST;
    showAmounts();
}

void EditSpendMoney::showAmounts()
{
    const Expenditure& e = m_list.record<Expenditure>();
    m_amount->setValue(e.Amount);
    m_gst->setValue(e.GST);
    m_totalInc->setValue(e.Amount + e.GST);
}

void EditSpendMoney::chooseAccount(bool source)
{
    const SpendClassRule* r = spendClassRule(m_class->currentText());
    const int mask = r ? (source ? r->sourceMask : r->allocationMask) : 31;
    Expenditure& e = m_list.record<Expenditure>();
    int32_t& code = source ? e.BankAccountCode : e.ExpenseAccountCode;
    if (const auto chosen = selectAccount(context(), mask, code, this)) {
        code = chosen->AccountCode;
        (source ? m_bank : m_expense)->setText(accountLabel(*chosen));
    }
}

void EditSpendMoney::chooseMatter()
{
    if (const auto m = selectMatter(context(), this))
        setMatterCode(m->JobCode);
}

void EditSpendMoney::setMatterCode(int32_t code)
{
    m_matterCode = code;
    std::optional<Matter> m;
    if (code)
        if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {code}); !s)
            showFileError(s);
    m_matterName->setText(m ? m->ShortName.trimmed() : QString());
}

void EditSpendMoney::refreshLabels()
{
    const Expenditure& e = m_list.record<Expenditure>();
    m_bank->setText(labelOf(context(), e.BankAccountCode));
    m_expense->setText(labelOf(context(), e.ExpenseAccountCode));
}

void EditSpendMoney::showRecord()
{
    const Expenditure& e = m_list.record<Expenditure>();
    m_date->setDate(e.Date);
    m_class->setCurrentText(e.ExpenditureClass.trimmed());
    m_type->setCurrentText(e.ExpenditureType.trimmed());
    m_cheque->setText(e.ChequeNo ? QString::number(e.ChequeNo) : QString());
    m_payee->setCurrentText(e.Payee.trimmed());
    m_note->setPlainText(e.Note);
    showAmounts();
    refreshLabels();
    setMatterCode(m_matterCode);
    applyClassRule(false);
}

void EditSpendMoney::focusOn(SpendField f)
{
    switch (f) {
    case SpendField::Date: m_date->edit()->setFocus(); break;
    case SpendField::Note: m_note->setFocus(); break;
    case SpendField::Amount: m_amount->setFocus(); break;
    case SpendField::GST: m_gst->setFocus(); break;
    case SpendField::BankAccount: m_bank->setFocus(); break;
    case SpendField::ExpenseAccount: m_expense->setFocus(); break;
    case SpendField::None: break;
    }
}

void registerSpendMoneyWindow(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("EditSpendMoney"), [&tm](const QVariantList& args) {
        const auto number = [&args](int i) { return i < args.size() ? args[i].toString().trimmed().toInt() : 0; };
        return tm.startWindow(new EditSpendMoney(number(0), number(1), number(2)));
    });
}

} // namespace zarn
