/*
 * Builds the chart-of-accounts window: a show-what radio group, the account table and the command
 * buttons, each wired to a method here. Init binds the nested List to the Account file as a tree
 * by parent code, with three columns whose texts come from the record the list holds. Before each
 * load, List::ApplyFilter rebuilds a map of every account's signed balance summed with its
 * descendants', and the balance column reads from that map. Most commands end in reload, which
 * refreshes the list, reselects an account by code and sets the buttons from the selected account
 * and the user's rights.
 */
#include "ledger/windows/EditChartOfAccounts.h"

#include <algorithm>

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/AccountTree.h"
#include "ledger/windows/ShowTAccount.h"
#include "ledger/windows/UpdateAccount.h"
#include "platform/Prompt.h"

namespace zarn {

EditChartOfAccounts::EditChartOfAccounts() : AppWindowManager(QStringLiteral("EditChartOfAccounts"))
{
    setThreadId(QStringLiteral("Chart of Accounts"));
    setSecurityArea(Area::ChartOfAccounts);
    setHelpTopic(QStringLiteral("chartofaccounts"));
    setWindowTitle(QStringLiteral("Chart of Accounts"));
    setMinimumSize(400, 200);

    auto* showBox = new QGroupBox(QStringLiteral("Show What Accounts?"), this);
    auto* showRow = new QHBoxLayout(showBox);
    m_show = new QButtonGroup(this);
    const char* names[] = {"&All", "A&sset", "&Liability", "&Equity", "&Income", "E&xpense"};
    // Button ids 0 to 5 are the show-what values: 0 for all, and 1 to 5 for the digit that
    // GetFilter compares with AccountClass.
    for (int i = 0; i < 6; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(names[i]), showBox);
        m_show->addButton(b, i);
        showRow->addWidget(b);
    }
    // All is checked so that the buttons match m_showWhat's starting value of 0.
    m_show->button(0)->setChecked(true);
    m_configure = new QPushButton(QStringLiteral("C&onfigure Accounts"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(showBox, 1);
    top->addWidget(m_configure, 0, Qt::AlignBottom);

    m_table = new QTableView(this);
    m_table->setAccessibleName(QStringLiteral("Accounts"));
    m_insert = new QPushButton(QStringLiteral("&New Account"), this);
    m_change = new QPushButton(QStringLiteral("E&dit Account"), this);
    m_delete = new QPushButton(QStringLiteral("Dele&te Account"), this);
    m_tAccount = new QPushButton(QStringLiteral("T Acco&unt"), this);
    m_reconcile = new QPushButton(QStringLiteral("&Reconcile Account"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_insert, m_change, m_delete, m_tAccount, m_reconcile})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(860, 560);

    // idClicked passes the button id, which setShowWhat takes as the show-what value.
    connect(m_show, &QButtonGroup::idClicked, this, [this](int id) { setShowWhat(id); });
    connect(m_configure, &QPushButton::clicked, this, [this] { configureAccounts(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { editAccount(Request::Insert); });
    connect(m_change, &QPushButton::clicked, this, [this] { editAccount(Request::Change); });
    connect(m_delete, &QPushButton::clicked, this, [this] { editAccount(Request::Delete); });
    connect(m_tAccount, &QPushButton::clicked, this, [this] { showTAccount(); });
    connect(m_reconcile, &QPushButton::clicked, this, [this] { reconcileAccount(); });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
}

EditChartOfAccounts::~EditChartOfAccounts() = default;

Level EditChartOfAccounts::Init()
{
    // A failed base Init stops here, before the list is bound to the Account file.
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    m_list.InitFile<Account>(*this, Account::AccountKey, QStringLiteral("AccountCode"), false);
    m_list.STARTID = 0;
    // Rows nest under the account named by their PARENTCODE, which gives the tree that the first
    // column draws (tree = true).
    m_list.SetHierarchy(Account::AccountParentKey, QStringLiteral("PARENTCODE"));
    m_list.SetQueueFields();
    m_list.SetControls({.list = m_table});
    // Each column reads whatever record the list holds when the column is asked for its value, so
    // the lambdas call a rather than capturing an Account.
    const auto a = [this]() -> const Account& { return m_list.record<Account>(); };
    m_list.AddColumn(1, {.FIELDNAME = "LOC:AccDesc",
                         .FIELDDESC = "Account Name",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s255",
                         .value =
                             [a] {
                                 // Example: class "1", number "100" and an inactive name "Cash "
                                 // show as "1-100    Cash (Inactive)"; an active account's name is
                                 // shown untrimmed.
                                 const Account& r = a();
                                 const QString name =
                                     r.Active ? r.AccountName : r.AccountName.trimmed() + QStringLiteral(" (Inactive)");
                                 return FieldValue(r.AccountClass + QLatin1Char('-') + r.AccountNumber
                                                   + QStringLiteral("    ") + name);
                             },
                         .tree = true,
                         .width = 62});
    m_list.AddColumn(2, {.FIELDNAME = "LOC:Type",
                         .FIELDDESC = "Type",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s20",
                         .value = [a] { return FieldValue(accountTypeText(a().AccountType)); },
                         .width = 18});
    // With its side, as the ledger's reports show balances: an asset in
    // credit must not read as one in debit.
    m_list.AddColumn(3, {.FIELDNAME = "ACC:OpeningBalance",
                         .FIELDDESC = "Balance",
                         .FIELDDATATYPE = "STRING",
                         .PICTURESTR = "@s24",
                         .field = "OpeningBalance",
                         .value = [this, a] { return FieldValue(m_list.balanceText(a())); },
                         .width = 20,
                         .alignment = Qt::AlignRight | Qt::AlignVCenter});
    m_list.SetHotKeys();
    security().AddControl(m_insert, Right::Create);
    security().AddControl(m_change, Right::Edit);
    security().AddControl(m_delete, Right::Delete);
    // The buttons start in the state of whatever is selected once the list is set up.
    updateButtons();
    return Level::Done;
}

void EditChartOfAccounts::Open()
{
    AppWindowManager::Open();
    // The first time, room for the tree, its types and balances.
    if (!GetWindowSetting(QStringLiteral("Width")).isEmpty())
        return;
    QWidget* frame = frameWidget();
    QSize size(880, 580);
    if (const QWidget* area = frame->parentWidget()) {
        // The frame is shrunk to fit its parent and moved so that it stays inside it. Example: a
        // parent 700 wide with the frame at x 300 gives a width of 700, and x is clamped to 0.
        size = size.boundedTo(area->size());
        frame->move(std::clamp(frame->x(), 0, std::max(0, area->width() - size.width())),
                    std::clamp(frame->y(), 0, std::max(0, area->height() - size.height())));
    }
    frame->resize(size);
}

void EditChartOfAccounts::Reset(bool force)
{
    AppWindowManager::Reset(force);
    // The code is taken before the list reloads, so the same account can be selected again
    // afterwards; 0 means none, and nothing is reselected.
    const int32_t keep = m_list.selectedCode();
    m_list.Reset(force);
    m_list.finishLoading();
    if (keep)
        m_list.highlight(keep);
    updateButtons();
}

Filter EditChartOfAccounts::List::GetFilter()
{
    // Values outside 1 to 5, including 0 for All, return an empty Filter. Otherwise only accounts
    // whose AccountClass equals that digit as text are kept.
    const int show = m_window.m_showWhat;
    if (show < 1 || show > 5)
        return {};
    return Filter::eq(QStringLiteral("AccountClass"), QString::number(show));
}

Level EditChartOfAccounts::List::ApplyFilter()
{
    // The map and the currency symbol are rebuilt on every load, so each reload counts the
    // balances as the file holds them now.
    m_treeBalances.clear();
    m_pictures = {};
    std::optional<System> sys;
    // A failed read is reported, but the load goes on with the default pictures.
    if (Status s = context().file<System>().fetch(sys, System::BarristerKey, {}); !s)
        reportReadFailure(s);
    if (sys && !sys->CURRENCYSYMBOL.trimmed().isEmpty())
        m_pictures.currencySymbol = sys->CURRENCYSYMBOL.trimmed();
    // Every account in the file is read, whatever the filter, so a total does not depend on which
    // class is shown.
    std::vector<Account> all;
    if (Status s = context().file<Account>().readAll(all); !s)
        reportReadFailure(s);
    std::unordered_map<int32_t, int32_t> parentOf;
    for (const Account& a : all)
        parentOf[a.AccountCode] = a.PARENTCODE;
    // Each account's own signed balance is added to its own entry and then to each ancestor's.
    // Example: A (parent 0) over B over C, with own balances 0, 10 and -4, gives C -4, B 6 and A
    // 6.
    for (const Account& a : all) {
        const Decimal own = signedBalance(a);
        // Up the parents, stopping at a loop a damaged file might hold.
        int32_t code = a.AccountCode;
        // The step count stops the walk after all.size() + 1 entries, so a parent chain that loops
        // back still ends. A parent code missing from the file gets an entry, and the walk ends
        // there.
        for (std::size_t steps = 0; code != 0 && steps <= all.size(); ++steps) {
            // try_emplace starts an absent code at zero with two decimal places and leaves an
            // existing sum as it is.
            auto [it, added] = m_treeBalances.try_emplace(code, Decimal{0, 2});
            it->second += own;
            const auto up = parentOf.find(code);
            code = up == parentOf.end() ? 0 : up->second;
        }
    }
    // The map is filled before the base load runs, so it is ready when the balance column is read.
    return AccountList::ApplyFilter();
}

Decimal EditChartOfAccounts::List::treeBalance(const Account& a) const
{
    const auto it = m_treeBalances.find(a.AccountCode);
    // An account that is missing from the map shows only its own signed balance.
    return it == m_treeBalances.end() ? signedBalance(a) : it->second;
}

QString EditChartOfAccounts::List::balanceText(const Account& a) const
{
    // m_pictures carries the currency symbol read in ApplyFilter, or the defaults when there is
    // none.
    return zarn::balanceText(treeBalance(a), true, m_pictures);
}

Level EditChartOfAccounts::List::SelectRow(int row)
{
    // SelectRow is virtual, so highlight's calls come here as well, and the buttons follow every
    // selection made through it.
    const Level l = AccountList::SelectRow(row);
    m_window.updateButtons();
    return l;
}

Level EditChartOfAccounts::List::TakeMouseClick(Click click, int row, int column)
{
    // A double click on a data row, while no cell is being edited, selects that row and opens it
    // for change. The change happens only when the Edit button is enabled, so rights and the
    // top-header rule still apply. The click is consumed either way.
    if (click == Click::DoubleCell && row >= 1 && !isEditing()) {
        TakeNewSelection(row);
        if (m_window.m_change->isEnabled())
            m_window.editAccount(Request::Change);
        return Level::Done;
    }
    return AccountList::TakeMouseClick(click, row, column);
}

void EditChartOfAccounts::setShowWhat(int showWhat)
{
    m_showWhat = showWhat;
    // An out-of-range value checks All, yet m_showWhat keeps the value given, and GetFilter then
    // lists every class.
    if (QAbstractButton* b = m_show->button(showWhat >= 0 && showWhat <= 5 ? showWhat : 0))
        b->setChecked(true);
    // The current account is reselected after the reload if the new filter still lists it.
    reload(m_list.selectedCode());
}

void EditChartOfAccounts::reload(int32_t select)
{
    // Back in front once a form over it has closed.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frameWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    m_list.Reset(true);
    m_list.finishLoading();
    // A code of 0 selects nothing. A code that is no longer listed leaves the selection as the
    // reload left it, because highlight returns false.
    if (select)
        m_list.highlight(select);
    updateButtons();
}

std::optional<Account> EditChartOfAccounts::selectedAccount() const
{
    const int32_t code = m_list.selectedCode();
    std::optional<Account> a;
    if (code == 0)
        return a;
    // The buttons of an account that cannot be read stay off.
    if (Status s = context().file<Account>().fetch(a, Account::AccountKey, {code}); !s)
        showFileError(s);
    return a;
}

void EditChartOfAccounts::updateButtons()
{
    const std::optional<Account> a = selectedAccount();
    // m_lastClass changes only when the selection can be read. editAccount uses it for a new
    // account while something is selected.
    if (a)
        m_lastClass = a->AccountClass;
    // A top header is an account with no parent and type 1; Edit and Delete stay off for it.
    const bool topHeader = a && a->PARENTCODE == 0 && a->AccountType == 1;
    const int32_t rights = security().allowed();
    // New Account needs only the Create right, whether or not an account is selected.
    m_insert->setEnabled((rights & Right::Create) != 0);
    m_change->setEnabled(a && !topHeader && (rights & Right::Edit));
    m_delete->setEnabled(a && !topHeader && (rights & Right::Delete));
    // T Account and Reconcile check their own areas' permissions in the global security, not this
    // window's rights; Reconcile also needs an account of type 3.
    m_tAccount->setEnabled(a && GlobalSecurity().GetPermissions(Area::ShowTAccount) & Right::Access);
    m_reconcile->setEnabled(a && a->AccountType == 3
                            && (GlobalSecurity().GetPermissions(Area::AccountReconciliation) & Right::Access));
}

void EditChartOfAccounts::editAccount(Request request)
{
    ThreadContext& ctx = context();
    Account a;
    // A new account takes the selected account's class, or an empty class when nothing is
    // selected. A change or delete takes the account's own class.
    QString cls = m_lastClass;
    if (request != Request::Insert) {
        const std::optional<Account> selected = selectedAccount();
        // The top-header rule is checked again here, for calls that do not come through an enabled
        // button.
        if (!selected || (selected->PARENTCODE == 0 && selected->AccountType == 1))
            return;
        a = *selected;
        cls = a.AccountClass;
    } else if (!m_list.selectedCode()) {
        cls.clear();
    }
    // The request reaches the form through the context's GlobalRequest, and the old value is put
    // back afterwards so the caller's request is left unchanged.
    const Request was = ctx.GlobalRequest;
    ctx.GlobalRequest = request;
    const Response r = runUpdateAccount(ctx, a, cls, this);
    ctx.GlobalRequest = was;
    // Only a completed form reloads. After a delete nothing is reselected; otherwise the code that
    // a holds after the form is reselected.
    if (r == Response::Completed)
        reload(request == Request::Delete ? 0 : a.AccountCode);
}

void EditChartOfAccounts::showTAccount()
{
    const int32_t code = m_list.selectedCode();
    if (code == 0)
        return;
    ShowTAccount(context(), code, this);
    // The list is reloaded once ShowTAccount returns, with the same account kept selected.
    reload(code);
}

void EditChartOfAccounts::reconcileAccount()
{
    const std::optional<Account> a = selectedAccount();
    if (!a || a->AccountType != 3)
        return;
    // The procedure gets the account code as its decimal text.
    AppThreadManager().StartProcedureByName(QStringLiteral("EditAccountReconciliation"),
                                            {QString::number(a->AccountCode)});
}

void EditChartOfAccounts::configureAccounts()
{
    // The practice settings on their accounts page.
    AppThreadManager().StartProcedureByName(QStringLiteral("UpdateSystem"), {9});
    // The list is reloaded with the current account kept selected once the settings procedure has
    // been started.
    reload(m_list.selectedCode());
}

} // namespace zarn
