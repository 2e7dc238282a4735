/*
 * Builds and runs a read-only window that lists the journal items posted to one account. Init sets
 * the list on JournalItem, and GetFilter narrows it to the account's AccountCode. The Description
 * column and the Details button read only the m_journals cache of Journal entries, and
 * prepareChunk fills that cache for each chunk of items it is handed. Selecting a row goes through
 * List::SelectRow, which refreshes the Details button. ShowTAccount fetches the account first,
 * then runs the window with the context's GlobalRequest forced to View and restores it afterwards.
 */
#include "ledger/windows/ShowTAccount.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/JournalItem.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/PostingQueue.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The comparison is case-sensitive after trimming, so a padded "CR " counts as a credit, while
// "cr", an empty field or any other text counts as a debit.
bool isCredit(const JournalItem& i)
{
    return i.DebitCredit.trimmed() == QLatin1String("CR");
}

} // namespace

// Details stays disabled until updateDetails sees a selected item whose entry links to an invoice
// or receipt. Close goes through TakeCancelled like any cancel.
ShowTAccountWindow::ShowTAccountWindow(ThreadContext& ctx, const Account& account, QWidget* parent)
    : AppFormManager(QStringLiteral("ShowTAccount"), ctx, parent), m_account(account)
{
    setSecurityArea(Area::ShowTAccount);
    setHelpTopic(QStringLiteral("taccount"));
    setWindowTitle(QStringLiteral("T Account"));
    m_heading = new QLabel(heading(), this);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_table = new QTableView(this);
    m_table->setAccessibleName(QStringLiteral("Journal items"));
    m_details = new QPushButton(QStringLiteral("&Details"), this);
    m_details->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_details);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    setMinimumSize(820, 460);
    connect(m_close, &QPushButton::clicked, this, [this] { TakeCancelled(); });
    connect(m_details, &QPushButton::clicked, this, [this] { showDetails(); });
}

ShowTAccountWindow::~ShowTAccountWindow() = default;

QString ShowTAccountWindow::heading() const
{
    // For example, class "1", number "1000" and name "Cash" give "1-1000  Cash", with two spaces
    // before the name.
    return m_account.AccountClass + QLatin1Char('-') + m_account.AccountNumber + QStringLiteral("  ")
           + m_account.AccountName;
}

Level ShowTAccountWindow::Init()
{
    // Any result from the base other than Done stops the window from opening.
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    m_list.InitFile<JournalItem>(*this, JournalItem::JournalItemKey, QStringLiteral("JournalId"), false);
    m_list.DONTFILTER = true;
    m_list.SetQueueFields();
    m_list.SetControls({.list = m_table});
    // The columns call this at evaluation time, so each computed value reads the JournalItem
    // record the list currently holds.
    const auto item = [this]() -> const JournalItem& { return m_list.record<JournalItem>(); };
    m_list
        .AddColumn(1,
                   {.FIELDNAME = "JRN:Date", .FIELDDESC = "Date", .PICTURESTR = "@d17b", .field = "Date", .width = 14});
    m_list.AddColumn(2, {.FIELDNAME = "JRN:Description",
                         .FIELDDESC = "Description",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s255",
                         .value =
                             [this, item] {
                                 // An entry missing from the cache, because its read failed or
                                 // found nothing, shows an empty description instead of failing
                                 // the row.
                                 const Journal* j = journalOf(item().JournalId);
                                 return FieldValue(j ? j->Description : QString());
                             },
                         .width = 56});
    // Debit and Credit split one Amount: an item of 125.50 marked "DR" shows 125.50 under Debit
    // and 0.00 under Credit, and marked "CR" the other way round.
    m_list.AddColumn(3, {.FIELDNAME = "LOC:Debit",
                         .FIELDDESC = "Debit",
                         .FIELDDATATYPE = "DECIMAL",
                         .PICTURESTR = "@n-17.2b",
                         .value = [item] { return FieldValue(isCredit(item()) ? Decimal(0, 2) : item().Amount); },
                         .width = 16});
    m_list.AddColumn(4, {.FIELDNAME = "LOC:Credit",
                         .FIELDDESC = "Credit",
                         .FIELDDATATYPE = "DECIMAL",
                         .PICTURESTR = "@n-17.2b",
                         .value = [item] { return FieldValue(isCredit(item()) ? item().Amount : Decimal(0, 2)); },
                         .width = 16});
    m_list.AddColumn(5, {.FIELDNAME = "JNI:ReconciledDate",
                         .FIELDDESC = "Reconciled",
                         .PICTURESTR = "@d17b",
                         .field = "ReconciledDate",
                         .width = 14});
    m_list.SetHotKeys();
    return Level::Done;
}

void ShowTAccountWindow::Open()
{
    AppFormManager::Open();
    // The list loads its first rows only after the base has opened the window.
    m_list.Reset(true);
}

Filter ShowTAccountWindow::List::GetFilter()
{
    return Filter::eq(QStringLiteral("AccountCode"), m_window.m_account.AccountCode);
}

// Entries stay cached across chunks, so scrolling back reads nothing again. An id whose entry was
// not found is not cached, so it is asked for again with the next chunk that holds it.
void ShowTAccountWindow::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    // The entries of the whole chunk in one walk, not one read per item.
    std::vector<FieldValue> ids;
    for (const SourceRecord& r : chunk) {
        const int32_t id = r.record.as<JournalItem>().JournalId;
        if (!m_window.m_journals.contains(id))
            ids.emplace_back(id);
    }
    // When every entry of the chunk is already cached, no read is made.
    if (ids.empty())
        return;
    std::vector<Journal> journals;
    reportReadFailure(context().file<Journal>().read(journals, Journal::JournalKey, {},
                                                     Filter::in(QStringLiteral("JournalId"), ids)));
    for (const Journal& j : journals)
        m_window.m_journals.insert(j.JournalId, j);
}

Level ShowTAccountWindow::List::SelectRow(int row)
{
    // The base moves the selection first, so updateDetails sees the newly selected row.
    const Level l = EditListClass::SelectRow(row);
    m_window.updateDetails();
    return l;
}

const Journal* ShowTAccountWindow::journalOf(int32_t id) const
{
    // The pointer aims into the QHash and holds only until the next insert, which may rehash.
    // Callers use it at once.
    const auto it = m_journals.constFind(id);
    return it == m_journals.constEnd() ? nullptr : &*it;
}

const Journal* ShowTAccountWindow::selectedJournal() const
{
    const int32_t id = m_list.selectedRecord();
    // A selected record of 0 means nothing is selected.
    return id ? journalOf(id) : nullptr;
}

void ShowTAccountWindow::updateDetails()
{
    const Journal* j = selectedJournal();
    m_details->setEnabled(j && (j->LinkType == JournalLink::Invoice || j->LinkType == JournalLink::Receipt));
}

void ShowTAccountWindow::showDetails()
{
    // Each link type is fetched first only to confirm the record exists. A failed read shows the
    // file error, while a missing record shows its own message and starts nothing.
    const Journal* j = selectedJournal();
    if (!j)
        return;
    ThreadManagerClass& tm = AppThreadManager();
    if (j->LinkType == JournalLink::Invoice) {
        std::optional<Invoice> inv;
        if (Status s = context().file<Invoice>().fetch(inv, Invoice::InvoiceKey, {j->LINKCODE}); !s) {
            showFileError(s);
            return;
        }
        if (!inv) {
            showMessage(QStringLiteral("Show Invoice"), QStringLiteral("The associated Invoice could not be found"));
            return;
        }
        // The procedure is started by name on the application's thread manager, with this window
        // as the first argument and the entry's LINKCODE last.
        tm.StartProcedureByName(QStringLiteral("UpdateInvoice"), {QVariant::fromValue<QObject*>(this), 0, j->LINKCODE});
    } else if (j->LinkType == JournalLink::Receipt) {
        std::optional<Income> inc;
        if (Status s = context().file<Income>().fetch(inc, Income::IncomeKey, {j->LINKCODE}); !s) {
            showFileError(s);
            return;
        }
        if (!inc) {
            showMessage(QStringLiteral("Show Receipt"), QStringLiteral("The associated Receipt could not be found"));
            return;
        }
        // Unlike the invoice, the receipt is opened with Request::View as its second argument.
        tm.StartProcedureByName(QStringLiteral("UpdateReceipt"),
                                {QVariant::fromValue<QObject*>(this), int(Request::View), j->LINKCODE});
    }
}

void ShowTAccount(ThreadContext& ctx, int32_t code, QWidget* parent)
{
    std::optional<Account> account;
    // A failed read and an account that is not there are reported separately, and neither opens
    // the window.
    if (Status s = ctx.file<Account>().fetch(account, Account::AccountKey, {code}); !s) {
        showFileError(s);
        return;
    }
    if (!account) {
        showMessage({}, QStringLiteral("Couldn't locate account"));
        return;
    }
    // The window runs under View, and the caller's request is put back afterwards so later forms
    // on the same context see it unchanged.
    const Request was = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::View;
    ShowTAccountWindow window(ctx, *account, parent);
    window.Run();
    ctx.GlobalRequest = was;
}

} // namespace zarn
