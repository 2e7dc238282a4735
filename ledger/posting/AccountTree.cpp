/*
 * Builds the indented rows of one account class, with balances, for windows and reports.
 * LoadAccountTree makes a TreeLoader, which reads every account once and groups it by parent, then
 * walks each top-level account of the class depth first, placing each row before its children and
 * setting its balance once they are summed. Accounts of the class that no walk reached follow as
 * orphans. Balances come from cached grouped sums (per class, or one AccountTreeSums cache shared
 * on the thread), or from per-account sums when journal items must be listed. Rows are striped
 * last, over the whole list.
 */
#include "ledger/posting/AccountTree.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <QCoreApplication>
#include <QThread>

#include "dictionary/FileErrors.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/JournalSums.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A tree loaded on a report's worker thread reports through the GUI thread,
// where message boxes live; the message shows while the report waits.
void treeMessage(const QString& title, const QString& text, Icon icon = Icon::None)
{
    // With no application object, or when already on its thread, the message shows at once;
    // otherwise it is posted as a queued call to the application object's thread, and this call
    // returns before the message is shown.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        showMessage(title, text, icon);
        return;
    }
    QMetaObject::invokeMethod(
        app, [title, text, icon] { showMessage(title, text, icon); }, Qt::QueuedConnection);
}

// The brace lists in LoadAccountTree and LoadAccountSubtree fill these fields by position, so the
// order must stay from, to, stored, excludeClosed, items, excludeYearEnd. A zero date means no
// bound.
struct Options {
    int32_t from = 0;
    int32_t to = 0;
    bool stored = false;
    bool excludeClosed = false;
    std::vector<JournalItemRow>* items = nullptr;
    bool excludeYearEnd = false;
};

// The accounts read once per load, with each one's own balance summed when
// first asked for.
class TreeLoader {
public:
    // Reads every account in parent-key order and groups each under its PARENTCODE; parent 0 is
    // the top level. Each group is then put in (class, number) order, and the stable sort keeps
    // read order for ties. A failed read is kept for reportFailure rather than stopping the load.
    TreeLoader(ThreadContext& ctx, const Options& options) : m_ctx(ctx), m_options(options)
    {
        std::vector<Account> all;
        failed(ctx.file<Account>().read(all, Account::AccountParentKey));
        for (const Account& a : all)
            m_children[a.PARENTCODE].push_back(a);
        // Partial index: top-level rows are in it (class and number are never blank).
        for (auto& [parent, list] : m_children)
            std::stable_sort(list.begin(), list.end(), [](const Account& x, const Account& y) {
                return std::pair(x.AccountClass, x.AccountNumber) < std::pair(y.AccountClass, y.AccountNumber);
            });
        // The System record's currency symbol, trimmed, goes into the picture used for every
        // balance; with no record or a blank symbol, the default picture context stays.
        PictureContext pc;
        std::optional<System> sys;
        if (Status s = ctx.file<System>().fetch(sys, System::BarristerKey, {}); !s)
            failed(s);
        if (sys && !sys->CURRENCYSYMBOL.isEmpty())
            pc.currencySymbol = sys->CURRENCYSYMBOL.trimmed();
        m_pictures = pc;
    }

    const std::vector<Account>& childrenOf(int32_t code) const
    {
        // A shared empty list lets a leaf's children be looped over like any other, and the
        // returned reference stays valid after the call.
        static const std::vector<Account> none;
        const auto it = m_children.find(code);
        return it == m_children.end() ? none : it->second;
    }

    std::vector<Account> accountsOfClass(int accountClass)
    {
        std::vector<Account> out;
        // Reads by the number key with the class as its first key part, so every account of the
        // class is a candidate orphan.
        failed(m_ctx.file<Account>().read(out, Account::AccountNumberKey, {QString::number(accountClass)}));
        return out;
    }

    // The first read of the load that failed, shown once when the load ends:
    // its balances are not to be trusted.
    void failed(const Status& s)
    {
        // A failure is stored only while m_error still tests true, so once one is kept, later
        // failures leave it alone.
        if (!s && m_error)
            m_error = s;
    }
    void reportFailure() const
    {
        if (!m_error)
            showFileError(m_error);
    }

    AccountTreeRow row(const Account& a, int level, bool orphan) const
    {
        AccountTreeRow r;
        // Each level indents four blanks: a level-2 row is eight blanks, the label, four blanks
        // and the name. Top-level rows never get the Inactive suffix.
        const QString label = accountLabel(a);
        QString name = a.AccountName;
        if (level > 0 && a.Active == 0)
            name = a.AccountName.trimmed() + QStringLiteral(" (Inactive)");
        r.ACCOUNTDESC = QString(level * 4, QLatin1Char(' ')) + label + QStringLiteral("    ") + name;
        r.ACCOUNTTYPE = orphan ? QStringLiteral("Orphaned") : accountTypeText(a.AccountType);
        r.ACCOUNT = label;
        r.ACCOUNTNAME = a.AccountName;
        r.ACCOUNTCODE = a.AccountCode;
        r.PARENTCODE = a.PARENTCODE;
        // LEVEL is a byte, so anything deeper than 255 is held at 255.
        r.LEVEL = uint8_t(std::clamp(level, 0, 255));
        r.ACCOUNTCLASS = a.AccountClass;
        return r;
    }

    void setBalance(AccountTreeRow& r, const Decimal& balance) const
    {
        // The balance is rounded to cents before display, and a zero balance shows as DR.
        r.BALANCE = balance.rounded(2);
        r.DISPLAYBALANCE = balanceText(r.BALANCE, true, m_pictures);
    }

    // The account's own items in the range, as one sum per side.
    Decimal ownBalance(const Account& a)
    {
        // With stored balances, the running balance replaces any reading of items, and no items
        // are listed.
        if (m_options.stored)
            return signedBalance(a);
        // The grouped aggregate serves only when no items are to be listed or when year-end
        // entries are left out; LoadAccountTree never sets both.
        if (!m_options.items || m_options.excludeYearEnd) {
            const auto& sums = classSums(a.AccountClass);
            if (sums) {
                const auto found = sums->find(a.AccountCode);
                // An account with no items in the range is absent from the aggregate and counts as
                // zero.
                return found == sums->end() ? Decimal(0, 2) : found->second;
            }
            // The item-by-item fallback cannot tell a closing entry's items.
            if (m_options.excludeYearEnd) {
                // The failure is kept for reportFailure and the account counts as zero, so closing
                // entries are never counted in.
                failed(FileErrors::ioError(QStringLiteral("JournalItem"), QStringLiteral("grouped read failed")));
                return Decimal(0, 2);
            }
        }
        // Conditions are joined with && only when one is already present, since a date of 0 adds
        // no bound.
        Filter f;
        if (m_options.from > 0)
            f = Filter::ge(QStringLiteral("Date"), m_options.from);
        if (m_options.to > 0)
            f = f.isEmpty() ? Filter::le(QStringLiteral("Date"), m_options.to)
                            : f && Filter::le(QStringLiteral("Date"), m_options.to);
        if (m_options.excludeClosed)
            f = f.isEmpty() ? Filter::eq(QStringLiteral("Closed"), 0) : f && Filter::eq(QStringLiteral("Closed"), 0);
        auto& items = m_ctx.file<JournalItem>();
        const QStringList amount{QStringLiteral("Amount")};
        const Filter credits = Filter::eq(QStringLiteral("DebitCredit"), QStringLiteral("CR"));
        std::vector<Decimal> all, cr;
        // Two sums over the same items: all amounts, then credits alone. Debits minus credits is
        // all minus credits twice: with 300 DR and 100 CR, all is 400 and cr is 100, so the total
        // is 400 - 100 - 100 = 200, a debit.
        Status s = items.sums(all, amount, JournalItem::AccountKey, {a.AccountCode}, f);
        if (s)
            s = items.sums(cr, amount, JournalItem::AccountKey, {a.AccountCode}, f.isEmpty() ? credits : f && credits);
        Decimal total(0, 2);
        if (s)
            total = all[0] - cr[0] - cr[0];
        else
            failed(s);
        std::vector<JournalItem> posted;
        // Items are listed only on this per-item path, read again with the same filter; each
        // entry's description is looked up once per journal id.
        if (m_options.items)
            failed(items.read(posted, JournalItem::AccountKey, {a.AccountCode}, f));
        for (const JournalItem& i : posted)
            m_options.items->push_back(
                {i.JournalId, i.AccountCode, i.Date, i.Amount, i.DebitCredit, description(i.JournalId)});
        return total;
    }

    Decimal subtree(int32_t parent, std::vector<AccountTreeRow>& tree, int level)
    {
        Decimal total(0, 2);
        // Pre-order walk: each child's row goes in before its own children, and its index is kept,
        // not a reference, because later push_backs may move the vector's storage.
        for (const Account& child : childrenOf(parent)) {
            // A parent chain that loops back would never end.
            if (!m_placed.insert(child.AccountCode).second)
                continue;
            tree.push_back(row(child, level, false));
            const std::size_t at = tree.size() - 1;
            const Decimal childTotal = subtree(child.AccountCode, tree, level + 1);
            // The row shows its own items plus everything below it, and that same sum rolls up
            // into the parent's total.
            const Decimal own = ownBalance(child);
            setBalance(tree[at], own + childTotal);
            total += own + childTotal;
            // Any account type other than 1 with a nonzero total below it is reported; loading
            // goes on with the figures as summed.
            if (child.AccountType != 1 && !childTotal.isZero())
                treeMessage(
                    QStringLiteral("Account Error"),
                    QStringLiteral("Account %1 : %2 : ").arg(child.AccountType).arg(childTotal.rounded(2).toText())
                        + child.AccountClass.trimmed() + QLatin1Char('-') + child.AccountNumber.trimmed()
                        + QLatin1Char(' ') + child.AccountName.trimmed()
                        + QStringLiteral(" is a detail account but has child accounts with postings.|This "
                                         "should not be the case and will probably affect any balances "
                                         "displayed.|You will need to remove any postings to this account "
                                         "and change it to a header account"),
                    Icon::Question);
        }
        return total;
    }

    // A top-level or orphaned account with everything below it.
    void topLevel(const Account& a, std::vector<AccountTreeRow>& tree, bool orphan)
    {
        // Marking the top account first stops a descendant whose parent chain leads back to it
        // from placing it again.
        m_placed.insert(a.AccountCode);
        tree.push_back(row(a, 0, orphan));
        const std::size_t at = tree.size() - 1;
        const Decimal below = subtree(a.AccountCode, tree, 1);
        // The top row counts its own items too, so none are lost from the totals.
        setBalance(tree[at], ownBalance(a) + below);
    }

    // Rows already in Tree, from classes loaded earlier into the same list, count as placed, so
    // they are not listed again as orphans.
    void markPlaced(const std::vector<AccountTreeRow>& tree)
    {
        for (const AccountTreeRow& r : tree)
            m_placed.insert(r.ACCOUNTCODE);
    }
    bool placed(int32_t code) const { return m_placed.count(code) != 0; }

private:
    // One grouped aggregate per class serves every account of it; a shared
    // one serves every class.
    const std::optional<std::unordered_map<int32_t, Decimal>>& classSums(const QString& accountClass)
    {
        // While an AccountTreeSums lives for this context, its cache, keyed by range and flags,
        // serves every class; otherwise each class's aggregate is read once and kept in m_sums.
        // Both are std::map, so the returned reference survives later insertions.
        if (AccountTreeSums* shared = AccountTreeSums::of(m_ctx))
            return shared->sums(m_options.from, m_options.to, m_options.excludeClosed, m_options.excludeYearEnd);
        auto it = m_sums.find(accountClass);
        if (it == m_sums.end())
            it = m_sums
                     .emplace(accountClass,
                              SumJournalItemsByAccount(m_ctx, {m_options.from, m_options.to, m_options.excludeClosed,
                                                               accountClass, m_options.excludeYearEnd}))
                     .first;
        return it->second;
    }

    QString description(int32_t journalId)
    {
        // Cached by journal id, so an entry with many items is fetched once; a missing or
        // unreadable entry is cached as a blank description.
        const auto it = m_descriptions.find(journalId);
        if (it != m_descriptions.end())
            return it->second;
        std::optional<Journal> j;
        if (Status s = m_ctx.file<Journal>().fetch(j, Journal::JournalKey, {journalId}); !s)
            failed(s);
        return m_descriptions[journalId] = j ? j->Description : QString();
    }

    ThreadContext& m_ctx;
    Options m_options;
    Status m_error;
    std::map<int32_t, std::vector<Account>> m_children;
    std::unordered_set<int32_t> m_placed;
    std::unordered_map<int32_t, QString> m_descriptions;
    std::map<QString, std::optional<std::unordered_map<int32_t, Decimal>>> m_sums;
    PictureContext m_pictures;
};

// The innermost live AccountTreeSums on this thread; each one links through m_outer to the one it
// hides, forming a stack.
thread_local AccountTreeSums* innermostSums = nullptr;

void stripe(std::vector<AccountTreeRow>& tree)
{
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const bool odd = i % 2 == 0; // the 1st, 3rd ... row
        // Colours alternate by position in the whole list, so classes appended in turn stay
        // striped as one list.
        const int32_t bg = odd ? 0xFFFFFF : 0xEEE2E7;
        const int32_t selected = odd ? 0x800000 : 0x993366;
        AccountTreeRow& r = tree[i];
        r.ACCOUNTDESC_NORMALBG = r.ACCOUNTTYPE_NORMALBG = r.DISPLAYBALANCE_NORMALBG = bg;
        r.ACCOUNTDESC_SELECTEDBG = r.ACCOUNTTYPE_SELECTEDBG = r.DISPLAYBALANCE_SELECTEDBG = selected;
    }
}

} // namespace

// Construction pushes onto this thread's stack and destruction pops it, so these objects must end
// in reverse order of creation, as scoped objects do.
AccountTreeSums::AccountTreeSums(ThreadContext& ctx) : m_ctx(ctx), m_outer(innermostSums)
{
    innermostSums = this;
}

AccountTreeSums::~AccountTreeSums()
{
    innermostSums = m_outer;
}

AccountTreeSums* AccountTreeSums::of(const ThreadContext& ctx)
{
    // Walks outward from the innermost, so the nearest live one for the same context, matched by
    // address, wins.
    for (AccountTreeSums* s = innermostSums; s; s = s->m_outer)
        if (&s->m_ctx == &ctx)
            return s;
    return nullptr;
}

const std::optional<std::unordered_map<int32_t, Decimal>>& AccountTreeSums::sums(int32_t from, int32_t to,
                                                                                 bool excludeClosed,
                                                                                 bool excludeYearEnd)
{
    // Each distinct range and flag set is read once and kept for this object's life.
    const auto key = std::tuple(from, to, excludeClosed, excludeYearEnd);
    auto it = m_read.find(key);
    if (it == m_read.end())
        it = m_read.emplace(key, SumJournalItemsByAccount(m_ctx, {from, to, excludeClosed, {}, excludeYearEnd})).first;
    return it->second;
}

void LoadAccountTree(ThreadContext& ctx, int Class, std::vector<AccountTreeRow>& Tree, int32_t FromDate, int32_t ToDate,
                     bool UseStoredBalance, bool ExcludeClosed, std::vector<JournalItemRow>* Items, bool ClearFirst,
                     bool ExcludeYearEnd)
{
    // Without ClearFirst, rows and items are appended to what the caller already holds.
    if (ClearFirst) {
        Tree.clear();
        if (Items)
            Items->clear();
    }
    // Year-end exclusion is dropped whenever items are listed.
    TreeLoader loader(ctx, {FromDate, ToDate, UseStoredBalance, ExcludeClosed, Items, ExcludeYearEnd && !Items});
    loader.markPlaced(Tree);
    const QString cls = QString::number(Class);
    // Top-level accounts are matched to the class by comparing their class text with the number as
    // text.
    for (const Account& a : loader.childrenOf(0))
        if (a.AccountClass == cls)
            loader.topLevel(a, Tree, false);
    bool orphans = false;
    // Anything of the class not yet placed, such as an account whose parent is missing or that
    // sits in a loop, is shown at level 0 as Orphaned with its own subtree.
    for (const Account& a : loader.accountsOfClass(Class)) {
        if (loader.placed(a.AccountCode))
            continue;
        orphans = true;
        loader.topLevel(a, Tree, true);
    }
    // The first read failure, if any, is shown before the orphan message, and each appears at most
    // once per load.
    loader.reportFailure();
    if (orphans)
        treeMessage({}, QStringLiteral("There were accounts that are orphaned. Please correct them."));
    stripe(Tree);
}

Decimal LoadAccountSubtree(ThreadContext& ctx, int32_t ParentCode, std::vector<AccountTreeRow>& Tree, int Level,
                           int32_t FromDate, bool UseStoredBalance, bool ExcludeClosed,
                           std::vector<JournalItemRow>* Items, int32_t ToDate)
{
    // Year-end items are always counted here.
    TreeLoader loader(ctx, {FromDate, ToDate, UseStoredBalance, ExcludeClosed, Items});
    // Rows start at Level, and the answer is the sum of the balances of ParentCode's direct
    // children.
    const Decimal total = loader.subtree(ParentCode, Tree, Level);
    loader.reportFailure();
    return total;
}

QString balanceText(const Decimal& balance, bool zeroIsDebit, const PictureContext& pc)
{
    // With zeroIsDebit a zero balance reads DR; without it, CR. The magnitude is formatted and the
    // side appended, so -12.30 becomes the formatted 12.30 followed by CR.
    const bool debit = zeroIsDebit ? balance.sign() >= 0 : balance.sign() > 0;
    return Picture(u"@n$-17.2").format(balance.abs(), pc).trimmed()
           + (debit ? QStringLiteral(" DR") : QStringLiteral(" CR"));
}

} // namespace zarn
