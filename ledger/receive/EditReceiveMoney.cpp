/*
 * Builds the Receive Money window on top of MoneyEntryWindow. receiveTexts supplies its captions
 * and its class filter, and the nested List supplies the Income rows, their filter, the cached
 * contact names and the in-place edit. Receipts and write-offs are sent to the UpdateReceipt form
 * for viewing and deleting. Other income is checked by checkIncomeEntry and written together with
 * its journal entry by saveIncomeEntry or deleteIncomeEntry. rowChanged keeps the change caption
 * and the Generate Receipt button in step with the selected row, and it runs after fetches and
 * mode changes. registerReceiveMoneyWindow makes the window startable by procedure name.
 */
#include "ledger/receive/EditReceiveMoney.h"

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "datafile/PracticeSession.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Contact.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/windows/GSTCalculator.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A popup menu of the items ("A|B") at the cursor: the number of the item
// chosen, from 1; 0 when none was.
int popupChoice(QWidget* parent, const QString& items)
{
    QMenu menu(parent);
    const QStringList texts = items.split(QLatin1Char('|'));
    for (const QString& t : texts)
        menu.addAction(t);
    const QAction* chosen = menu.exec(QCursor::pos());
    // indexOf gives the action's position in the order the texts were added, so choosing "B" from
    // "A|B" returns 1 + 1 = 2. A dismissed menu gives a null action, and so 0.
    return chosen ? int(menu.actions().indexOf(const_cast<QAction*>(chosen))) + 1 : 0;
}

// Shared title for the refusals in both bankAccepted and incomeAccepted.
const QString kSelectAccount = QStringLiteral("Select Account");

MoneyEntryTexts receiveTexts(const QString& cls, bool snapshot)
{
    MoneyEntryTexts t;
    t.procedure = QStringLiteral("EditReceiveMoney");
    t.title = QStringLiteral("Receive Money");
    // A dated window changes its title only for these three classes; any other class keeps
    // "Receive Money".
    if (snapshot) {
        if (cls == QLatin1String("Receipt"))
            t.title = QStringLiteral("Snap Shot - Receive Money");
        else if (cls == QLatin1String("Write Off"))
            t.title = QStringLiteral("Snap Shot - Write Offs");
        else if (cls == QLatin1String("Non Receipt"))
            t.title = QStringLiteral("Snap Shot - Other Income");
    }
    t.listName = QStringLiteral("Receive Money");
    t.area = Area::ReceiveMoney;
    t.helpTopic = QStringLiteral("receivingmoney");
    // The editable classes are the rule names, in the order incomeClassRules lists them.
    for (const SpendClassRule& r : incomeClassRules())
        t.classes << r.name;
    // Filter order is All, Receipt, Write Off, the rule classes, then Non Receipt;
    // incomeListFilter gives special meaning to All and Non Receipt.
    t.classFilter = QStringList{QStringLiteral("All"), QStringLiteral("Receipt"), QStringLiteral("Write Off")}
                    + t.classes + QStringList{QStringLiteral("Non Receipt")};
    t.classCaption = QStringLiteral("Show What?");
    t.totalCaption = QStringLiteral("Receipts Total");
    t.newCaption = QStringLiteral("New General Receipt");
    t.editCaption = QStringLiteral("Edit Receipt");
    t.deleteCaption = QStringLiteral("Delete Receipt");
    t.payeeCaption = QStringLiteral("Payor");
    t.allocationPrompt = QStringLiteral("Income a/c");
    t.noteCaption = QStringLiteral("Notes");
    t.noteTitle = QStringLiteral("Receive Money Description");
    t.titleStart = QStringLiteral("Income between ");
    t.gstClass = QStringLiteral("GST Refund");
    t.classFixedInSnapshot = true;
    t.width = 1000;
    return t;
}

} // namespace

// --- the list ----------------------------------------------------------------------------

MoneyEntryFields EditReceiveMoney::List::fields()
{
    Income& i = record<Income>();
    return {i.IncomeDate, i.IncomeClass,     i.IncomeType,        i.Payee, i.Amount,
            i.GST,        i.BankAccountCode, i.IncomeAccountCode, i.Note};
}

Filter EditReceiveMoney::List::GetFilter()
{
    // Reads the combo's current text and the window's period each time, so a changed class choice
    // takes effect on the next load.
    return incomeListFilter(m_window.m_classFilter->currentText(), m_window.m_start, m_window.m_end);
}

void EditReceiveMoney::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    // Collects each firm code in the chunk that is neither 0 nor already cached, then reads them
    // in one query with an "in" filter.
    std::vector<FieldValue> firms;
    for (const SourceRecord& r : chunk)
        if (const int32_t f = r.record.as<Income>().FirmCode; f != 0 && !m_contacts.contains(f))
            firms.emplace_back(f);
    std::vector<Contact> contacts;
    // A failed read is reported and leaves those rows with empty contact names, because nothing is
    // cached for them.
    if (!firms.empty())
        reportReadFailure(context().file<Contact>().read(contacts, Contact::CodeKey, {},
                                                         Filter::in(QStringLiteral("ContactCode"), firms)));
    for (const Contact& c : contacts)
        m_contacts.insert(c.ContactCode, c.ContactName.trimmed());
}

Level EditReceiveMoney::List::FormatRecord()
{
    const Income& i = record<Income>();
    // Feeds the Total column; for example, an Amount of 100.00 with GST of 10.00 shows 110.00.
    AmountIncGST = i.Amount + i.GST;
    formatAccount(i.IncomeAccountCode, i.IncomeCode != 0);
    // An uncached code, including FirmCode 0, yields an empty name.
    ContactName = m_contacts.value(i.FirmCode);
    return Level::Done;
}

Level EditReceiveMoney::List::PrimeRecord(bool duplicate)
{
    // When the base prime fails, no defaults are applied.
    if (EditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    Income& i = record<Income>();
    if (!duplicate) {
        // For a fresh record, only the code the base put in is kept; every other field is reset,
        // and the bank account and income type come from the system record when one exists.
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
    // New and duplicated entries are both dated today.
    i.IncomeDate = DateTime::today();
    m_window.showRecord();
    return Level::Done;
}

Level EditReceiveMoney::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = EditListClass::FetchRecord(recordId, subId);
    // The shown record and the buttons are refreshed only while browsing, not during an edit.
    if (l == Level::Done && !isEditing()) {
        m_window.showRecord();
        m_window.rowChanged();
    }
    return l;
}

Level EditReceiveMoney::List::TakeAccepted(QObject* control)
{
    // m_byButton is true only while the base TakeAccepted runs, so an Insert reached from it knows
    // the Insert button was pressed. Resetting it makes later key or menu inserts ask again.
    m_byButton = control && control == m_window.m_insert;
    const Level l = EditListClass::TakeAccepted(control);
    m_byButton = false;
    return l;
}

Level EditReceiveMoney::List::Insert(bool duplicate)
{
    if (isEditing() || duplicate || m_byButton)
        return EditListClass::Insert(duplicate);
    // Choice 1 starts the matter receipt flow and returns Failed so the list does not enter insert
    // mode. Choice 2 is a normal general insert, and a dismissed menu does nothing.
    switch (popupChoice(&m_window, QStringLiteral("Matter\\Solicitor Receipt|General Receipt"))) {
    case 1: m_window.newMatterReceipt(); return Level::Failed;
    case 2: return EditListClass::Insert(false);
    default: return Level::Failed;
    }
}

Level EditReceiveMoney::List::Change()
{
    if (isEditing() || selectedRecord() == 0)
        return EditListClass::Change();
    // The saved record is re-read so the decision rests on its stored class, not the list buffer.
    // A missing record falls through to the journal check.
    std::optional<Income> stored;
    if (Status s = context().file<Income>().fetch(stored, Income::IncomeKey, {selectedRecord()}); !s) {
        showFileError(s);
        return Level::Failed;
    }
    if (stored && isReceiptClass(stored->IncomeClass)) {
        // Receipts and write-offs open read-only in the receipt form; returning Failed keeps the
        // list out of change mode.
        callForm(&m_window, QStringLiteral("UpdateReceipt"), {int(Request::View), stored->IncomeCode});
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
    // The journal link checked depends on the stored class: receipts use the Receipt link,
    // everything else the Income link.
    const bool receipt = stored && isReceiptClass(stored->IncomeClass);
    if (!CanChangeJournalEntry(context(), receipt ? JournalLink::Receipt : JournalLink::Income, selectedRecord()))
        return Level::Failed;
    if (receipt) {
        // The receipt form does the deletion; on success the list is reloaded so the row
        // disappears. Returning Failed stops the base delete.
        if (callForm(&m_window, QStringLiteral("UpdateReceipt"), {int(Request::Delete), stored->IncomeCode}))
            Reset(true);
        return Level::Failed;
    }
    return EditListClass::Delete();
}

Level EditReceiveMoney::List::ValidateEdit()
{
    EditReceiveMoney& w = m_window;
    // The check works on a copy together with the trimmed account labels. It may rewrite the
    // amount, the GST and both account codes, and it runs the GST calculator window on the amounts
    // when it needs one.
    IncomeEntry r{record<Income>(), w.m_bank->text().trimmed(), w.m_allocation->text().trimmed()};
    const SpendCheck c = checkIncomeEntry(context(), r, practiceSession().GSTRate, [&](Decimal& amount, Decimal& gst) {
        GSTCalculator(context(), amount, gst, &w);
    });
    // The record is copied back even on failure, so corrected amounts and codes appear on screen.
    record<Income>() = r.income;
    w.showAmounts();
    if (!c.ok) {
        // The check names the field to focus, and pick also opens the account chooser.
        w.focusOn(c.focus);
        if (c.pick)
            w.chooseAccount(false);
        return Level::Failed;
    }
    return Level::Done;
}

// The entry is posted with its journal entry in one transaction.
Status EditReceiveMoney::List::saveEntry(WriteCode code)
{
    // Deletion removes the row and its journal entry through deleteIncomeEntry.
    if (code == WriteCode::Delete)
        return deleteIncomeEntry(context(), record<Income>());
    IncomeEntry r{record<Income>(), m_window.m_bank->text().trimmed(), m_window.m_allocation->text().trimmed()};
    const Status s = saveIncomeEntry(context(), r, code == WriteCode::Insert);
    // The record is taken back only after a successful save, which brings in the saved code and
    // values.
    if (s)
        record<Income>() = r.income;
    return s;
}

Level EditReceiveMoney::List::ModeChanged(Mode mode)
{
    MoneyEntryWindow::List::ModeChanged(mode);
    // A matter receipt cannot be started while an entry is being inserted or changed.
    m_window.m_matterReceipt->setEnabled(mode != Mode::Insert && mode != Mode::Change);
    m_window.rowChanged();
    return Level::Done;
}

QString EditReceiveMoney::List::GetRowText()
{
    const Income& i = record<Income>();
    // Receipt and write-off rows are named by class and number; other rows by date, class and the
    // first 60 characters of the note.
    if (isReceiptClass(i.IncomeClass))
        return i.IncomeClass.trimmed() + QStringLiteral(" : ") + Picture(u"@n08").format(int64_t(i.IncomeCode));
    return Picture(u"@d17").format(int64_t(i.IncomeDate)).trimmed() + QLatin1Char(' ') + i.IncomeClass.trimmed()
           + QLatin1Char(' ') + i.Note.left(60);
}

// --- the window ------------------------------------------------------------------------------

EditReceiveMoney::EditReceiveMoney(const QString& incomeClass, int32_t startDate, int32_t endDate)
    : MoneyEntryWindow(receiveTexts(incomeClass.trimmed(), startDate > 0 && endDate > 0), startDate, endDate)
{
    // An empty class shows every entry. The base was already told it is a snapshot when both dates
    // are above 0.
    const QString cls = incomeClass.trimmed();
    m_classFilter->setCurrentText(cls.isEmpty() ? QStringLiteral("All") : cls);
    m_matterReceipt = new QPushButton(QStringLiteral("New Matter Receipt"), this);
    m_generate = new QPushButton(QStringLiteral("Generate Receipt"), this);
    // Stays disabled until rowChanged finds a selected Receipt row.
    m_generate->setEnabled(false);
    layOut({.leadingButtons = {m_matterReceipt}, .trailingButtons = {m_generate}});
    // The income account is checked when editing of that field finishes.
    connect(m_allocation, &QLineEdit::editingFinished, this, [this] { incomeAccepted(); });
    connect(m_matterReceipt, &QPushButton::clicked, this, [this] { newMatterReceipt(); });
    connect(m_generate, &QPushButton::clicked, this, [this] { generateReceipt(); });
}

EditReceiveMoney::~EditReceiveMoney() = default;

Level EditReceiveMoney::Init()
{
    if (MoneyEntryWindow::Init() != Level::Done)
        return Level::Failed;
    // Loads the Income table by its IncomeKey, with IncomeCode as the record id.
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
    // Columns 4, 8 and 9 have no table field; their lambdas read the List members that
    // FormatRecord fills for each row.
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
    // Amount and GST are summed over the listed rows.
    l.AddSummaryColumn(QStringLiteral("INC:Amount"), SummaryColumn::Operation::Sum);
    l.AddSummaryColumn(QStringLiteral("INC:GST"), SummaryColumn::Operation::Sum);
    // LOC:IncGSTAmount is passed as the total column.
    initEntries(QStringLiteral("LOC:IncGSTAmount"), {&Income::table(), &Contact::table(), &Account::table()});
    return Level::Done;
}

void EditReceiveMoney::bankAccepted()
{
    const QString label = m_bank->text().trimmed();
    m_bank->setText(label);
    // The trimmed label is written back first; an empty label, or one accepted outside an edit,
    // changes nothing.
    if (label.isEmpty() || !m_list.isEditing())
        return;
    Account a;
    const int cls = GetPostableAccountClass(context(), label, &a);
    // The paid-into account must be postable and of class 1 or 2; class 0 means the label matched
    // no postable account, and that case gets its own message.
    if (cls == 0 || (cls != 1 && cls != 2)) {
        showMessage(kSelectAccount,
                    cls == 0 ? QStringLiteral("You have not selected a valid account for the Income to be paid from.")
                             : QStringLiteral("The account from which the Income was paid needs to be either an asset "
                                              "or a liability account."),
                    Icon::Exclamation);
        m_bank->setFocus();
        return;
    }
    // Only an accepted account is stored, and its label is rewritten in the standard form.
    m_list.record<Income>().BankAccountCode = a.AccountCode;
    m_bank->setText(accountLabel(a));
}

void EditReceiveMoney::incomeAccepted()
{
    const QString label = m_allocation->text().trimmed();
    m_allocation->setText(label);
    if (label.isEmpty() || !m_list.isEditing())
        return;
    Account a;
    const int cls = GetPostableAccountClass(context(), label, &a);
    QString refusal;
    if (cls == 0)
        refusal = QStringLiteral("You have not selected a valid account for the Income to be allocated to.");
    else if (m_class->currentText() == QLatin1String("Income") && cls != 4)
        refusal = QStringLiteral("You are entering an Income, but you have not selected an appropriate Income account "
                                 "to allocate it to. It must be an Income.");
    if (!refusal.isEmpty()) {
        showMessage(kSelectAccount, refusal, Icon::Exclamation);
        m_allocation->setFocus();
        return;
    }
    m_list.record<Income>().IncomeAccountCode = a.AccountCode;
    m_allocation->setText(accountLabel(a));
}

void EditReceiveMoney::newMatterReceipt()
{
    // Ignored during an edit.
    if (m_list.isEditing())
        return;
    // A matter code of 0 skips the form. The list is reloaded only when the form reports success.
    if (const int32_t jobCode = zarn::chooseMatter(this))
        if (callForm(this, QStringLiteral("UpdateReceipt"), {int(Request::Insert), jobCode}))
            m_list.Reset(true);
}

void EditReceiveMoney::generateReceipt()
{
    const int32_t code = m_list.selectedRecord();
    std::optional<Income> stored;
    // With no row selected nothing is fetched and nothing is printed.
    if (code)
        if (Status s = context().file<Income>().fetch(stored, Income::IncomeKey, {code}); !s) {
            showFileError(s);
            return;
        }
    // Only the Receipt class prints; write-offs are skipped.
    if (stored && stored->IncomeClass.trimmed() == QLatin1String("Receipt"))
        callForm(this, QStringLiteral("PrintReceipt"), {code, 1});
}

// The buttons follow the selected row: receipts and write-offs are viewed,
// only receipts printed.
void EditReceiveMoney::rowChanged()
{
    const Income& i = m_list.record<Income>();
    // A row counts as selected only when one is chosen and no edit is in progress.
    const bool selected = m_list.selectedRecord() != 0 && !m_list.isEditing();
    m_change->setText(selected && isReceiptClass(i.IncomeClass) ? QStringLiteral("View Receipt")
                                                                : QStringLiteral("Edit Receipt"));
    m_generate->setEnabled(selected && i.IncomeClass.trimmed() == QLatin1String("Receipt"));
}

void registerReceiveMoneyWindow(ThreadManagerClass& tm)
{
    tm.registerProcedure(QStringLiteral("EditReceiveMoney"), [&tm](const QVariantList& args) {
        // Parses a trimmed argument as an integer; a missing or unparsable argument gives 0, which
        // the window treats as no date.
        const auto number = [&args](int i) { return i < args.size() ? args[i].toString().trimmed().toInt() : 0; };
        const QString cls = args.isEmpty() ? QString() : args[0].toString();
        return tm.startWindow(new EditReceiveMoney(cls, number(1), number(2)));
    });
}

} // namespace zarn
