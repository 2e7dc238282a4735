/*
 * Tests LoadAccountTree, which appends one class's accounts to a list as depth-first rows with
 * indentation, levels, display texts and balances rolled up into headers. It can filter by date
 * range and closed items and can list the items behind each balance. A class can be rebuilt with
 * chosen codes and parents to make orphans and misfiled details, and the recorded prompts are
 * checked for the messages these raise. Several class loads may share an AccountTreeSums scope for
 * their context and must then show what separate loads show. Account labels and postable classes
 * are checked last.
 */
#include "ledger/posting/AccountTree.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/JournalItem.h"
#include "ledger/posting/AccountCodes.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {
namespace {

// One row for replaceClass. A parent of 0 puts the account at the top level, and a parent code
// that names no account makes it an orphan.
struct NewAccount {
    int32_t code, parent;
    const char* cls;
    const char* number;
    uint8_t type;
    const char* name;
    bool active = true;
};

class AccountTreeTest : public LedgerFixture {
protected:
    // Replaces every account of the class with these.
    void replaceClass(const QString& cls, std::initializer_list<NewAccount> accounts)
    {
        WriteTransaction tx(*ctx);
        auto& fm = ctx->file<Account>();
        for (const Account& a : test::rowsOf(fm, Account::AccountNumberKey, {cls}))
            ASSERT_TRUE(fm.remove(a).isOk());
        for (const NewAccount& n : accounts) {
            Account a = fm.prime();
            a.AccountCode = n.code;
            a.PARENTCODE = n.parent;
            a.AccountClass = QString::fromLatin1(n.cls);
            a.AccountNumber = QString::fromLatin1(n.number);
            a.AccountType = n.type;
            a.AccountName = QString::fromLatin1(n.name);
            a.Active = n.active ? 1 : 0;
            ASSERT_TRUE(fm.insert(a).isOk());
        }
        ASSERT_TRUE(tx.commit().isOk());
    }

    // Marks that journal's item on that account closed, so loads with excludeClosed leave it out.
    void closeItem(int32_t journalId, int32_t account)
    {
        WriteTransaction tx(*ctx);
        auto item = test::fetched(ctx->file<JournalItem>(), JournalItem::JournalItemKey, {journalId, account});
        ASSERT_TRUE(item);
        item->Closed = 1;
        ASSERT_TRUE(ctx->file<JournalItem>().update(*item).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }

    // Loads one class into a fresh list. The false after the range asks for balances summed from
    // items rather than stored running balances, and the final true is what the first class of a
    // run passes.
    std::vector<AccountTreeRow> load(int cls, int32_t from = 0, int32_t to = 0, bool excludeClosed = false,
                                     std::vector<JournalItemRow>* items = nullptr)
    {
        std::vector<AccountTreeRow> tree;
        LoadAccountTree(*ctx, cls, tree, from, to, false, excludeClosed, items, true);
        return tree;
    }
};

// Consultancy's 500.00 credit rolls up into Fees and Income. A credit is stored negative and shown
// with CR, a zero shows as $0.00 DR, each level indents four spaces, and an inactive account gets
// a suffix.
TEST_F(AccountTreeTest, HeadersCarryTheirDescendantsBalanceIndentedDepthFirst)
{
    replaceClass(QStringLiteral("4"), {{100, 0, "4", "0000", 1, "Income"},
                                       {101, 100, "4", "1000", 1, "Fees"},
                                       {102, 101, "4", "1100", 2, "Consultancy", false},
                                       {103, 100, "4", "2000", 2, "Interest"}});
    ASSERT_NE(post({{kBank, money(50000)}}, {{102, money(50000)}}), 0);
    const auto tree = load(4);
    ASSERT_EQ(tree.size(), 4u);
    const QString descs[] = {QStringLiteral("4-0000    Income"), QStringLiteral("    4-1000    Fees"),
                             QStringLiteral("        4-1100    Consultancy (Inactive)"),
                             QStringLiteral("    4-2000    Interest")};
    const int64_t balances[] = {-50000, -50000, -50000, 0};
    const QString shown[] = {QStringLiteral("$500.00 CR"), QStringLiteral("$500.00 CR"), QStringLiteral("$500.00 CR"),
                             QStringLiteral("$0.00 DR")};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tree[i].ACCOUNTDESC, descs[i]);
        // Interest hangs directly from Income, so the last row is level 1, not 3.
        EXPECT_EQ(tree[i].LEVEL, uint8_t(i == 3 ? 1 : i));
        EXPECT_EQ(tree[i].BALANCE, money(balances[i]));
        EXPECT_EQ(tree[i].DISPLAYBALANCE, shown[i]);
    }
    EXPECT_EQ(tree[0].ACCOUNTTYPE, QStringLiteral("Header"));
    EXPECT_EQ(tree[2].ACCOUNTTYPE, QStringLiteral("Detail"));
    EXPECT_EQ(tree[2].ACCOUNT, QStringLiteral("4-1100"));
    EXPECT_TRUE(prompts().messages().empty());
}

// Drawings is a top-level detail, and 6000 and 7000 hang from parents that do not exist. The
// orphans are typed Orphaned, but their balances still count.
TEST_F(AccountTreeTest, OwnItemsOfTopLevelAccountsAndOrphansAreCounted)
{
    replaceClass(QStringLiteral("3"), {{200, 0, "3", "0000", 1, "Equity"},
                                       {201, 0, "3", "5000", 2, "Drawings"},      // top level, not a header
                                       {202, 999, "3", "6000", 1, "Lost header"}, // parent deleted
                                       {203, 202, "3", "6100", 2, "Lost detail"},
                                       {204, 888, "3", "7000", 2, "Another orphan"}});
    ASSERT_NE(post({{201, money(1000)}, {203, money(2000)}, {204, money(300)}}, {{kBank, money(3300)}}), 0);
    const auto tree = load(3);
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[1].ACCOUNT, QStringLiteral("3-5000"));
    EXPECT_EQ(tree[1].BALANCE, money(1000));
    EXPECT_EQ(tree[2].ACCOUNT, QStringLiteral("3-6000"));
    EXPECT_EQ(tree[2].ACCOUNTTYPE, QStringLiteral("Orphaned"));
    EXPECT_EQ(tree[2].BALANCE, money(2000));
    EXPECT_EQ(tree[3].LEVEL, 1);
    EXPECT_EQ(tree[4].ACCOUNTTYPE, QStringLiteral("Orphaned"));
    // One message for the class, however many orphans.
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QString());
    EXPECT_EQ(prompts().messages()[0].text,
              QStringLiteral("There were accounts that are orphaned. Please correct them."));
    // The level-0 rows together must hold every posting, 10.00 + 20.00 + 3.00 = 33.00, so no
    // orphan's amount is lost or counted twice.
    Decimal sum(0, 2);
    for (const AccountTreeRow& r : tree)
        if (r.LEVEL == 0)
            sum += r.BALANCE;
    EXPECT_EQ(sum, money(3300));
}

// Three telephone postings of 1.00, 2.00 and 4.00, ten days apart, with the first closed. Both
// ends of the range are inclusive: from d2 gives 6.00, to d2 gives 3.00, d2 to d2 gives 2.00, and
// excluding closed drops the 1.00.
TEST_F(AccountTreeTest, DatesClosedItemsAndTheItemList)
{
    const int32_t d1 = day, d2 = day + 10, d3 = day + 20;
    const int32_t j1 = post({{kTelephone, money(100)}}, {{kBank, money(100)}}, d1);
    post({{kTelephone, money(200)}}, {{kBank, money(200)}}, d2);
    post({{kTelephone, money(400)}}, {{kBank, money(400)}}, d3);
    closeItem(j1, kTelephone);
    auto telephone = [](const std::vector<AccountTreeRow>& tree) {
        for (const AccountTreeRow& r : tree)
            if (r.ACCOUNTCODE == kTelephone)
                return r.BALANCE;
        return Decimal::invalid();
    };
    struct Case {
        int32_t from, to;
        bool excludeClosed;
        int64_t expected;
    };
    for (const Case& c : {Case{0, 0, false, 700}, Case{0, 0, true, 600}, Case{d2, 0, false, 600},
                          Case{0, d2, false, 300}, Case{d2, d2, false, 200}, Case{0, d2, true, 200}}) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " " << c.excludeClosed);
        std::vector<JournalItemRow> items;
        const auto tree = load(5, c.from, c.to, c.excludeClosed, &items);
        EXPECT_EQ(telephone(tree), money(c.expected));
        EXPECT_EQ(tree.front().BALANCE, money(c.expected)); // the expense header above it
        // The listed items must add up to the balance, neither more nor fewer.
        Decimal listed(0, 2);
        for (const JournalItemRow& i : items)
            listed += i.AMOUNT;
        EXPECT_EQ(listed, money(c.expected));
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().DESCRIPTION, QStringLiteral("Test"));
    }
}

// Only the first class passes true, so striping runs on across classes: the parity of the row over
// the whole list picks between two fixed value pairs, and the normal foreground stays -1.
TEST_F(AccountTreeTest, ClassesLoadedInTurnMakeOneStripedList)
{
    std::vector<AccountTreeRow> tree;
    for (int cls = 1; cls <= 5; ++cls)
        LoadAccountTree(*ctx, cls, tree, 0, 0, false, false, nullptr, cls == 1);
    ASSERT_GT(tree.size(), 10u);
    QString last;
    for (std::size_t i = 0; i < tree.size(); ++i) {
        // Classes are appended in order, so the class string never decreases down the list.
        EXPECT_GE(tree[i].ACCOUNTCLASS, last);
        last = tree[i].ACCOUNTCLASS;
        EXPECT_EQ(tree[i].ACCOUNTDESC_NORMALBG, i % 2 == 0 ? 0xFFFFFF : 0xEEE2E7) << i;
        EXPECT_EQ(tree[i].DISPLAYBALANCE_SELECTEDBG, i % 2 == 0 ? 0x800000 : 0x993366) << i;
        EXPECT_EQ(tree[i].ACCOUNTDESC_NORMALFG, -1);
    }
    EXPECT_TRUE(prompts().messages().empty());
}

// Each range is loaded class by class without sharing, while a scope exists only for another
// context, and again under a scope for this context; the rows must match one by one.
TEST_F(AccountTreeTest, ClassesSharingOneReadShowWhatEachLoadedAloneShows)
{
    const int32_t d1 = day, d2 = day + 10;
    const int32_t j1 = post({{kTelephone, money(100)}, {kReceivables, money(50)}}, {{kBank, money(150)}}, d1);
    post({{kBank, money(1100)}}, {{kConsultancy, money(1000)}, {kGSTPayable, money(100)}}, d2);
    post({{kInsurance, money(70)}}, {{kBank, money(70)}}, d2);
    closeItem(j1, kTelephone);
    auto every = [&](int32_t from, int32_t to, bool excludeClosed) {
        std::vector<AccountTreeRow> tree;
        for (int cls = 1; cls <= 5; ++cls)
            LoadAccountTree(*ctx, cls, tree, from, to, false, excludeClosed, nullptr, cls == 1);
        return tree;
    };
    auto alone = [&](int32_t from, int32_t to, bool excludeClosed) {
        std::vector<AccountTreeRow> tree;
        for (int cls = 1; cls <= 5; ++cls) {
            std::vector<AccountTreeRow> one;
            LoadAccountTree(*ctx, cls, one, from, to, false, excludeClosed, nullptr, true);
            tree.insert(tree.end(), one.begin(), one.end());
        }
        return tree;
    };
    struct Case {
        int32_t from, to;
        bool excludeClosed;
    };
    const Case cases[] = {{0, 0, false}, {0, 0, true}, {d2, 0, false}, {0, d1, false}};
    std::vector<std::vector<AccountTreeRow>> separate;
    {
        // A scope for another context serves none of this one's loads.
        TempDataFile other = TempDataFile::schemaOnly();
        ThreadContext otherCtx(other.path());
        // Held for this block only and tied to otherCtx, so it must not change any load made
        // through ctx.
        const AccountTreeSums elsewhere(otherCtx);
        for (const Case& c : cases)
            separate.push_back(alone(c.from, c.to, c.excludeClosed));
    }
    // One scope serves several ranges, each read once and kept apart.
    const AccountTreeSums shared(*ctx);
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " " << c.excludeClosed);
        const auto together = every(c.from, c.to, c.excludeClosed);
        ASSERT_EQ(together.size(), separate[n].size());
        int moved = 0;
        for (std::size_t i = 0; i < together.size(); ++i) {
            EXPECT_EQ(together[i].ACCOUNTCODE, separate[n][i].ACCOUNTCODE) << i;
            EXPECT_EQ(together[i].BALANCE, separate[n][i].BALANCE) << together[i].ACCOUNT.toStdString();
            moved += !together[i].BALANCE.isZero();
        }
        // More than two nonzero balances per case ensures the comparison is not passing on empty
        // figures.
        EXPECT_GT(moved, 2);
    }
}

// Fees is a detail, yet Consultancy below it has postings. Fees still carries its own 2.00 credit
// plus the child's 5.00, and one Account Error message is raised.
TEST_F(AccountTreeTest, ADetailAccountWithPostingsBelowItIsReportedAndStillCounted)
{
    replaceClass(QStringLiteral("4"), {{100, 0, "4", "0000", 1, "Income"},
                                       {101, 100, "4", "1000", 2, "Fees"},
                                       {102, 101, "4", "1100", 2, "Consultancy"}});
    ASSERT_NE(post({{kBank, money(700)}}, {{101, money(200)}, {102, money(500)}}), 0);
    const auto tree = load(4);
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[1].BALANCE, money(-700));
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Account Error"));
    EXPECT_EQ(prompts().messages()[0].text,
              QStringLiteral("Account 2 : -5.00 : 4-1000 Fees is a detail account but has child accounts with "
                             "postings.|This should not be the case and will probably affect any balances "
                             "displayed.|You will need to remove any postings to this account and change it to a "
                             "header account"));

    // The stored running balances give the same figures.
    std::vector<AccountTreeRow> stored;
    // The true after the range switches to stored running balances, and the top header still
    // reaches -7.00.
    LoadAccountTree(*ctx, 4, stored, 0, 0, true, false, nullptr, true);
    EXPECT_EQ(stored[0].BALANCE, money(-700));
}

// Account 0 fails but still fills every output given with a Not Set label, and a null name pointer
// is accepted. The postable class is the class digit of the label, or 0 for 1-0000, 5-8400, an
// unused number, an empty label and class 9. 2x1400 still gives 2, so the character between class
// and number is not checked.
TEST_F(AccountTreeTest, LabelsAndPostableClasses)
{
    QString label, name, description;
    EXPECT_EQ(GetAccountDescription(*ctx, 0, &label, &name, &description), Level::Failed);
    EXPECT_EQ(label, QStringLiteral("0-0000"));
    EXPECT_EQ(name, QStringLiteral("Not Set"));
    EXPECT_EQ(description, QStringLiteral("0-0000 Not Set"));
    EXPECT_EQ(GetAccountDescription(*ctx, kGSTPayable, &label, nullptr, &description), Level::Done);
    EXPECT_EQ(label, QStringLiteral("2-1400"));
    EXPECT_EQ(description, QStringLiteral("2-1400 GST Payable"));

    struct Case {
        const char* label;
        int expected;
    };
    for (const Case& c : {Case{"2-1400", 2}, Case{"2x1400", 2}, Case{"1-1100", 1}, Case{"1-0000", 0}, Case{"5-8400", 0},
                          Case{"5-9876", 0}, Case{"", 0}, Case{"9-1100", 0}})
        EXPECT_EQ(GetPostableAccountClass(*ctx, QString::fromLatin1(c.label)), c.expected) << c.label;
}

} // namespace
} // namespace zarn::test
