/*
 * Edits spend-money payments (Expenditure records) through the shared money entry window, adding a
 * cheque number and an optional matter for matter expenses. The List subclass filters by date
 * range and class, and formats each row with its account, its total with GST and its matter's
 * short name. It also guards change and delete with CanChangeJournalEntry. Two caches supply the
 * matters: m_items maps work item to job and invoice, and m_matters maps job to short name.
 * prepareChunk fills both per chunk and FormatRecord tops them up one record at a time. The
 * window's m_matterCode travels with each edit: PrimeRecord and FetchRecord set it, SaveBuffer and
 * RestoreBuffer keep it, and saveEntry posts it with the payment.
 */
#include "ledger/spend/EditSpendMoney.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "datafile/PracticeSession.h"
#include "dictionary/JoinedRead.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/windows/GSTCalculator.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// snapshot is true only when both dates are positive, as when the Snap Shot window passes a row's
// dates.
MoneyEntryTexts spendTexts(bool snapshot)
{
    MoneyEntryTexts t;
    t.procedure = QStringLiteral("EditSpendMoney");
    t.title = snapshot ? QStringLiteral("Snap Shot - Spend Money") : QStringLiteral("Spend Money");
    t.listName = QStringLiteral("Spend Money");
    t.area = Area::SpendMoney;
    t.helpTopic = QStringLiteral("spendingmoney");
    // Classes offered when editing come from spendClassRules. The filter list is a fixed set
    // headed by "All".
    for (const SpendClassRule& r : spendClassRules())
        t.classes << r.name;
    t.classFilter = QStringList{QStringLiteral("All")};
    for (const char* c :
         {"Expense", "Capital", "Pay GST", "Pay Tax", "Personal", "Depreciation", "Matter Expense", "Other"})
        t.classFilter << QString::fromLatin1(c);
    t.classCaption = QStringLiteral("Class");
    t.showWhatCaption = QStringLiteral("Show What?");
    t.totalCaption = QStringLiteral("Spend Total");
    t.newCaption = QStringLiteral("New Spend");
    t.editCaption = QStringLiteral("Edit Spend");
    t.deleteCaption = QStringLiteral("Delete Spend");
    t.payeeCaption = QStringLiteral("Payee");
    t.allocationPrompt = QStringLiteral("Expense a/c");
    t.noteCaption = QStringLiteral("Description");
    t.noteTitle = QStringLiteral("Spend Money Description");
    t.titleStart = QStringLiteral("Expenses between ");
    t.gstClass = QStringLiteral("Pay GST");
    t.tellUnknownClass = true;
    t.width = 940;
    return t;
}

} // namespace

// --- the list ----------------------------------------------------------------------------

MoneyEntryFields EditSpendMoney::List::fields()
{
    Expenditure& e = record<Expenditure>();
    return {e.Date, e.ExpenditureClass, e.ExpenditureType,    e.Payee, e.Amount,
            e.GST,  e.BankAccountCode,  e.ExpenseAccountCode, e.Note};
}

Filter EditSpendMoney::List::GetFilter()
{
    // Both ends of the date range are inclusive. A class filter is added only when one other than
    // blank or "All" is chosen.
    Filter f =
        Filter::ge(QStringLiteral("Date"), m_window.m_start) && Filter::le(QStringLiteral("Date"), m_window.m_end);
    const QString cls = m_window.m_classFilter->currentText().trimmed();
    if (!cls.isEmpty() && cls != QLatin1String("All"))
        f = Filter::eq(QStringLiteral("ExpenditureClass"), cls) && f;
    return f;
}

// The disbursements a chunk names with their matters' short names, in one
// read of those columns alone.
void EditSpendMoney::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    // Both caches are rebuilt for each chunk, so they hold only the current chunk's disbursements.
    m_items.clear();
    m_matters.clear();
    // The nonzero work item codes are gathered into a JSON array; codes 12 and 40, for example,
    // give "[12,40]" once the trailing comma becomes "]". A chunk without any leaves just "[" and
    // returns with empty caches.
    QByteArray items = "[";
    for (const SourceRecord& r : chunk)
        if (const int32_t w = r.record.as<Expenditure>().WORKITEMCODE; w != 0)
            items += QByteArray::number(w) + ',';
    if (items.size() == 1)
        return;
    items.back() = ']';
    // The LEFT JOIN keeps work items with no matter or a job code of 0. For those m.JobCode reads
    // as null, so only matched rows enter m_matters. json_each expands the bound array into the IN
    // list.
    JoinedRead q(context(), uR"(SELECT {w.WORKITEMCODE}, {w.JobCode}, {w.InvoiceCode}, {m.ShortName}, {m.JobCode}
        FROM {WorkItems w} LEFT JOIN {Matter m} ON {w.JobCode} <> 0 AND {m.JobCode} = {w.JobCode}
        WHERE {w.WORKITEMCODE} IN (SELECT value FROM json_each(?1)))");
    q.bind(1, QString::fromLatin1(items));
    while (q.next()) {
        // Each work item maps to its job code and invoice code.
        m_items.insert(q.integer(0), {q.integer(1), q.integer(2)});
        if (!q.isNull(4))
            m_matters.insert(q.integer(1), q.text(3).trimmed());
    }
    // A failed read is reported, but the rows read before the failure stay cached.
    reportReadFailure(q.status());
}

Level EditSpendMoney::List::FormatRecord()
{
    const Expenditure& e = record<Expenditure>();
    AmountIncGST = e.Amount + e.GST;
    formatAccount(e.ExpenseAccountCode, e.EXPENDITURECODE != 0);
    MatterName.clear();
    // A work item missing from the cache is fetched on its own. If the fetch fails or finds
    // nothing, no entry is made, and value() then gives (0, 0), so no matter name shows.
    if (e.WORKITEMCODE != 0) {
        if (!m_items.contains(e.WORKITEMCODE)) {
            std::optional<WorkItems> w;
            if (Status s = context().file<WorkItems>().fetch(w, WorkItems::CodeKey, {e.WORKITEMCODE}); !s)
                reportReadFailure(s);
            if (w)
                m_items.insert(w->WORKITEMCODE, {w->JobCode, w->InvoiceCode});
        }
        const int32_t job = m_items.value(e.WORKITEMCODE).first;
        // A job of 0 means no matter, so no lookup is made.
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
    // A payment is editable when it has no work item, or when its work item's invoice code is zero
    // or less. For example, invoice code 57 locks it. A work item missing from the cache reads as
    // (0, 0) and so counts as editable.
    return e.WORKITEMCODE == 0 || m_items.value(e.WORKITEMCODE).second <= 0;
}

Level EditSpendMoney::List::PrimeRecord(bool duplicate)
{
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    Expenditure& e = record<Expenditure>();
    EditSpendMoney& w = m_window;
    if (duplicate) {
        // A duplicate keeps the copied fields but drops the work item link and the matter, so the
        // copy does not share the original's disbursement.
        e.WORKITEMCODE = 0;
        w.m_matterCode = 0;
    } else {
        // A new record is cleared except for its code. It then takes the bank account and expense
        // type from the system record, when one is read.
        const int32_t code = e.EXPENDITURECODE;
        e = Expenditure{};
        e.EXPENDITURECODE = code;
        if (const auto sys = systemRecord(context())) {
            e.BankAccountCode = sys->CUSTRECEIPTSACCOUNT;
            e.ExpenditureType = sys->DefaultExpenseType;
        }
        w.m_matterCode = 0;
        // A matter passed to the window makes the new payment a matter expense. The matter is
        // attached only if it is found; a failed fetch shows an error and priming goes on.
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
    // A new or duplicated payment has no work item version to check on save, and its date is
    // always today.
    w.m_itemVersion.reset();
    e.Date = DateTime::today();
    w.showRecord();
    return Level::Done;
}

Level EditSpendMoney::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    // While an edit is open the window's matter is left alone. Otherwise the matter and version
    // are taken from the record's work item, and a failed fetch fails the whole fetch.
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
            // The work item's row version is kept for saveEntry, which passes it in SpendPayment.
            m_window.m_itemVersion = w->zRow.version;
        }
        m_window.showRecord();
    }
    return l;
}

// A payment whose journal entry lies in a closed period or is reconciled stays as it is.
Level EditSpendMoney::List::Change()
{
    // The journal check runs only when a change is started on a selected record, not during an
    // edit already open.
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
    MoneyEntryWindow::List::takeEditFields();
    // QString::toInt gives 0 for blank or non-numeric text, so such a cheque number is stored as
    // 0.
    record<Expenditure>().ChequeNo = m_window.m_cheque->text().trimmed().toInt();
}

Level EditSpendMoney::List::ValidateEdit()
{
    EditSpendMoney& w = m_window;
    SpendPayment p{record<Expenditure>(), w.m_matterCode, w.m_bank->text().trimmed(), w.m_allocation->text().trimmed()};
    // checkSpendPayment gets GSTCalculator as a callback over the amount and GST.
    const SpendCheck c = checkSpendPayment(context(), p, practiceSession().GSTRate, [&](Decimal& amount, Decimal& gst) {
        GSTCalculator(context(), amount, gst, &w);
    });
    // Whatever the check changed in the expense is copied back and shown even when it fails. A
    // failure moves focus to the control it names.
    record<Expenditure>() = p.expense;
    w.showAmounts();
    if (!c.ok) {
        w.focusOn(c.focus);
        return Level::Failed;
    }
    return Level::Done;
}

// The payment is posted with its disbursement in one transaction.
Status EditSpendMoney::List::saveEntry(WriteCode code)
{
    // Deletion goes straight to deleteSpendPayment. Otherwise the write code chooses insert or
    // update.
    if (code == WriteCode::Delete)
        return deleteSpendPayment(context(), record<Expenditure>());
    EditSpendMoney& w = m_window;
    SpendPayment p{record<Expenditure>(), w.m_matterCode, w.m_bank->text().trimmed(), w.m_allocation->text().trimmed(),
                   w.m_itemVersion};
    const Status s = saveSpendPayment(context(), p, code == WriteCode::Insert);
    // The record takes the saved expense only when the save succeeds.
    if (s)
        record<Expenditure>() = p.expense;
    return s;
}

Level EditSpendMoney::List::SaveBuffer()
{
    // The matter is remembered with the buffer so RestoreBuffer and IsRecordUnchanged can compare
    // against it.
    m_savedMatter = m_window.m_matterCode;
    return EditListClass::SaveBuffer();
}

Level EditSpendMoney::List::RestoreBuffer()
{
    // The matter is restored only when a buffer was saved.
    if (!CURRENTBUFFER.isNull())
        m_window.m_matterCode = m_savedMatter;
    return EditListClass::RestoreBuffer();
}

// A changed matter alone is a change.
bool EditSpendMoney::List::IsRecordUnchanged()
{
    return m_window.m_matterCode == m_savedMatter && EditListClass::IsRecordUnchanged();
}

QString EditSpendMoney::List::GetRowText()
{
    const Expenditure& e = record<Expenditure>();
    // The row text is the date, the trimmed class and the first 60 characters of the note.
    return Picture(u"@d17").format(int64_t(e.Date)).trimmed() + QLatin1Char(' ') + e.ExpenditureClass.trimmed()
           + QLatin1Char(' ') + e.Note.left(60);
}

// --- the window ------------------------------------------------------------------------------

EditSpendMoney::EditSpendMoney(int32_t startDate, int32_t endDate, int32_t matterCode)
    : MoneyEntryWindow(spendTexts(startDate > 0 && endDate > 0), startDate, endDate),
      m_paramMatter(matterCode > 0 ? matterCode : 0)
{
    // These controls join the shared layout: the cheque number after the type, and the matter
    // button and name beside the payee.
    m_cheque = new QLineEdit(m_group);
    m_matterButton = new QPushButton(QStringLiteral("Matter..."), m_group);
    m_matterName = new QLabel(m_group);
    layOut({.afterTypeCaption = QStringLiteral("Cheque No"),
            .afterType = m_cheque,
            .besidePayee = {m_matterButton, m_matterName},
            .payeeSpan = 3,
            .noteSpan = 7});
    connect(m_matterButton, &QPushButton::clicked, this, [this] { chooseMatter(); });
}

EditSpendMoney::~EditSpendMoney() = default;

Level EditSpendMoney::Init()
{
    if (MoneyEntryWindow::Init() != Level::Done)
        return Level::Failed;
    // The file, view, queue fields and controls are set up before the columns are added.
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
    // Columns 1 to 8 are shown in the list. The computed ones read List members that FormatRecord
    // fills for the current record.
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
    // These fields are not shown as columns but are named the same way as the columns.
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
    // The list keeps running sums of the amount and the GST.
    l.AddSummaryColumn(QStringLiteral("EXP:Amount"), SummaryColumn::Operation::Sum);
    l.AddSummaryColumn(QStringLiteral("EXP:GST"), SummaryColumn::Operation::Sum);
    initEntries(QStringLiteral("LOC:AmountIncGST"),
                {&Expenditure::table(), &WorkItems::table(), &Matter::table(), &Account::table()});
    return Level::Done;
}

void EditSpendMoney::Open()
{
    MoneyEntryWindow::Open();
    // With a matter given, a new payment is started once the event loop runs, after Open has
    // returned.
    if (m_paramMatter > 0)
        QTimer::singleShot(0, this, [this] { m_list.Insert(false); });
}

void EditSpendMoney::chooseMatter()
{
    // A result of 0 from the chooser means nothing was chosen, and the matter is left as it was.
    if (const int32_t jobCode = zarn::chooseMatter(this))
        setMatterCode(jobCode);
}

void EditSpendMoney::setMatterCode(int32_t code)
{
    m_matterCode = code;
    std::optional<Matter> m;
    // A code of 0, or a matter not found, clears the shown name while m_matterCode keeps the code.
    if (code)
        if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {code}); !s)
            showFileError(s);
    m_matterName->setText(m ? m->ShortName.trimmed() : QString());
}

void EditSpendMoney::classRuleApplied(const QString& cls, bool editing)
{
    // The matter button works only while a matter expense is being edited.
    m_matterButton->setEnabled(cls == kMatterExpense && editing);
}

void EditSpendMoney::showExtras()
{
    const Expenditure& e = m_list.record<Expenditure>();
    // A cheque number of 0 shows as blank.
    m_cheque->setText(e.ChequeNo ? QString::number(e.ChequeNo) : QString());
    setMatterCode(m_matterCode);
}

void registerSpendMoneyWindow(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("EditSpendMoney"), [&tm](const QVariantList& args) {
        // Missing or non-numeric arguments give 0. With no arguments there are no dates and no
        // matter, so the plain "Spend Money" title is used.
        const auto number = [&args](int i) { return i < args.size() ? args[i].toString().trimmed().toInt() : 0; };
        return tm.startWindow(new EditSpendMoney(number(0), number(1), number(2)));
    });
}

} // namespace zarn
