/*
 * Shows the accounts of the chart allowed by a class mask so the user can pick one. The user can
 * also add, change or delete accounts on the spot when the window's request is not View.
 * selectAccount runs the window modally with the context's GlobalRequest temporarily set to
 * Select. Selecting refetches the highlighted account into m_chosen, and Open, and every completed
 * edit, reload the list and highlight the current or edited code.
 */
#include "ledger/windows/SelectAccount.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/windows/UpdateAccount.h"
#include "platform/Prompt.h"

namespace zarn {

SelectAccount::SelectAccount(ThreadContext& ctx, int mask, int32_t current, QWidget* parent)
    : AppFormManager(QStringLiteral("SelectAccount"), ctx, parent), m_mask(mask), m_current(current)
{
    setSecurityArea(Area::ChartOfAccounts);
    setHelpTopic(QStringLiteral("accounts"));
    setWindowTitle(QStringLiteral("Select Account"));
    m_table = new QTableView(this);
    m_table->setAccessibleName(QStringLiteral("Accounts"));
    m_select = new QPushButton(QStringLiteral("&Select"), this);
    m_insert = new QPushButton(QStringLiteral("&New Account"), this);
    m_change = new QPushButton(QStringLiteral("C&hange Account"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete Account"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_insert, m_change, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    setMinimumSize(620, 420);

    m_select->setDefault(true);
    connect(m_select, &QPushButton::clicked, this, [this] { selectHighlighted(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { TakeCancelled(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { editAccount(Request::Insert); });
    connect(m_change, &QPushButton::clicked, this, [this] { editAccount(Request::Change); });
    connect(m_delete, &QPushButton::clicked, this, [this] { editAccount(Request::Delete); });
}

SelectAccount::~SelectAccount() = default;

Level SelectAccount::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // DONTFILTER and the queue fields are set before the controls and columns are added.
    m_list.InitFile<Account>(*this, Account::AccountKey, QStringLiteral("AccountCode"), false);
    m_list.DONTFILTER = true;
    m_list.SetQueueFields();
    m_list.SetControls({.list = m_table});
    // Each column reads the list's current record through this accessor.
    const auto a = [this]() -> const Account& { return m_list.record<Account>(); };
    m_list.AddColumn(1, {.FIELDNAME = "LOC:Label",
                         .FIELDDESC = "A/c No",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s6",
                         .value = [a] { return FieldValue(accountLabel(a())); },
                         .width = 10});
    m_list.AddColumn(2, {.FIELDNAME = "ACC:AccountName",
                         .FIELDDESC = "Account Name",
                         .PICTURESTR = "@s40",
                         .field = "AccountName",
                         .width = 44});
    m_list.AddColumn(3, {.FIELDNAME = "LOC:Classification",
                         .FIELDDESC = "Classification",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s12",
                         .value = [a] { return FieldValue(accountClassName(a().AccountClass)); },
                         .width = 16});
    m_list.SetHotKeys();
    // The edit buttons are hidden in View mode and otherwise left to the security control for
    // their rights.
    const bool editable = request() != Request::View;
    if (editable) {
        security().AddControl(m_insert, Right::Create);
        security().AddControl(m_change, Right::Edit);
        security().AddControl(m_delete, Right::Delete);
    }
    for (QPushButton* b : {m_insert, m_change, m_delete})
        b->setVisible(editable);
    return Level::Done;
}

void SelectAccount::Open()
{
    AppFormManager::Open();
    // Reloads with the caller's current code highlighted, so the picker opens on the account
    // already in the field.
    reload(m_current);
}

Filter SelectAccount::List::GetFilter()
{
    const int mask = m_window.m_mask;
    // Only account types 2 and 3 are listed. A mask of 0 applies just this, without the Active
    // test.
    Filter f = Filter::in(QStringLiteral("AccountType"), {FieldValue(2), FieldValue(3)});
    if (mask == 0)
        return f;
    std::vector<FieldValue> classes;
    // Bits 1 to 5 select classes 1 to 5: mask 5 (bits 1 and 3) lists classes "1" and "3".
    for (int c = 1; c <= 5; ++c)
        if (mask & (1 << (c - 1)))
            classes.push_back(FieldValue(QString::number(c)));
    Filter which = classes.empty() ? Filter() : Filter::in(QStringLiteral("AccountClass"), classes);
    // Bit 32 also admits every type-3 account whatever its class. With no class bits set, it lists
    // type-3 accounts only.
    if (mask & 32)
        which = which.isEmpty() ? Filter::eq(QStringLiteral("AccountType"), 3)
                                : which || Filter::eq(QStringLiteral("AccountType"), 3);
    if (which.isEmpty())
        which = Filter::eq(QStringLiteral("AccountCode"), -1); // a mask naming nothing lists nothing
    return f && Filter::gt(QStringLiteral("Active"), 0) && which;
}

Level SelectAccount::List::TakeMouseClick(Click click, int row, int column)
{
    // A double-click on a data row, outside editing, highlights that row and selects it as if
    // Select were pressed.
    if (click == Click::DoubleCell && row >= 1 && !isEditing()) {
        TakeNewSelection(row);
        m_window.selectHighlighted();
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

void SelectAccount::reload(int32_t select)
{
    m_list.Reset(true);
    m_list.finishLoading();
    // In class and number order, whatever order the rows were read in.
    m_list.ApplySort(1);
    // If there is no code to select, or the code isn't listed, the first row is highlighted, so a
    // non-empty list always has a selection.
    if (select == 0 || !m_list.highlight(select))
        if (!m_list.rows().empty())
            m_list.SelectRow(1);
}

void SelectAccount::editAccount(Request request)
{
    ThreadContext& ctx = context();
    Account a;
    if (request != Request::Insert) {
        // Change and delete work on a freshly fetched copy of the highlighted account. With no
        // selection, or when the account is gone, nothing opens.
        const int32_t code = m_list.selectedCode();
        std::optional<Account> stored;
        if (code)
            if (Status s = ctx.file<Account>().fetch(stored, Account::AccountKey, {code}); !s) {
                showFileError(s);
                return;
            }
        if (!stored)
            return;
        a = *stored;
    }
    const Request was = ctx.GlobalRequest;
    // The update form reads its request from GlobalRequest, so the request is swapped in and
    // restored afterwards, even when the form is cancelled.
    ctx.GlobalRequest = request;
    const Response r = runUpdateAccount(ctx, a, QStringLiteral("5"), this);
    ctx.GlobalRequest = was;
    if (r == Response::Completed)
        reload(request == Request::Delete ? 0 : a.AccountCode);
}

bool SelectAccount::selectHighlighted()
{
    const int32_t code = m_list.selectedCode();
    if (code == 0)
        return false;
    std::optional<Account> a;
    // The account is fetched again so the chosen copy is the stored record rather than the list's
    // row.
    if (Status s = context().file<Account>().fetch(a, Account::AccountKey, {code}); !s) {
        showFileError(s);
        return false;
    }
    if (!a)
        return false;
    m_chosen = *a;
    return TakeCompleted();
}

std::optional<Account> selectAccount(ThreadContext& ctx, int mask, int32_t current, QWidget* parent)
{
    const Request was = ctx.GlobalRequest;
    // The picker runs under Request::Select, and the caller's request is restored before
    // returning. The chosen account is returned only when the window completed.
    ctx.GlobalRequest = Request::Select;
    SelectAccount window(ctx, mask, current, parent);
    const bool chosen = window.Run() == Response::Completed;
    ctx.GlobalRequest = was;
    if (!chosen)
        return std::nullopt;
    return window.chosen();
}

} // namespace zarn
