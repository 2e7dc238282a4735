#include <map>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/AccountTree.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {
namespace {

// The made practice's journal: general journal entries and payments over its
// ten years, each balanced and filed under its own link, and every running
// balance equal to what the journal says.
TEST(PracticeJournalTest, MadeEntriesBalanceAndAgreeWithTheRunningBalances)
{
    const TempDataFile f = TempDataFile::practice(TempDataFile::Size::Tiny);
    ThreadContext ctx(f.path());
    const std::vector<Journal> journals = test::rowsOf(ctx.file<Journal>(), Journal::JournalKey);
    // Its general journal entries, an entry for each payment and for each
    // other income (bank interest included).
    std::map<int, int64_t> byType;
    for (const Journal& j : journals)
        ++byType[j.LinkType];
    EXPECT_EQ(byType[6], 412);
    EXPECT_EQ(byType[3], test::counted(ctx.file<Expenditure>()));
    int64_t otherIncome = 0;
    for (const Income& i : test::allRows(ctx.file<Income>()))
        otherIncome += i.IncomeClass.trimmed() != QLatin1String("Receipt")
                       && i.IncomeClass.trimmed() != QLatin1String("Write Off");
    EXPECT_EQ(byType[4], otherIncome);
    EXPECT_GT(otherIncome, 0);
    std::map<int32_t, Decimal> sums;
    for (const Journal& j : journals) {
        if (j.LinkType == 3) {
            EXPECT_TRUE(test::fetched(ctx.file<Expenditure>(), Expenditure::ExpenditureKey, {j.LINKCODE}).has_value());
        } else if (j.LinkType == 4) {
            EXPECT_TRUE(test::fetched(ctx.file<Income>(), Income::IncomeKey, {j.LINKCODE}).has_value());
        } else if (j.LinkType == 6) {
            EXPECT_EQ(j.LINKCODE, j.JournalId);
        }
        Decimal net(0, 2);
        for (const JournalItem& i : test::rowsOf(ctx.file<JournalItem>(), JournalItem::JournalItemKey, {j.JournalId})) {
            const Decimal v = i.DebitCredit == QLatin1String("CR") ? -i.Amount : i.Amount;
            net += v;
            sums[i.AccountCode] += v;
        }
        EXPECT_TRUE(net.isZero()) << j.JournalId;
    }
    for (const Account& a : test::rowsOf(ctx.file<Account>(), Account::AccountKey))
        EXPECT_EQ(signedBalance(a), sums.count(a.AccountCode) ? sums[a.AccountCode] : Decimal(0, 2)) << a.AccountCode;

    // The tree of every class adds up to nothing: the journal balances.
    std::vector<AccountTreeRow> tree;
    for (int cls = 1; cls <= 5; ++cls)
        LoadAccountTree(ctx, cls, tree, 0, 0, false, false, nullptr, cls == 1);
    Decimal total(0, 2);
    for (const AccountTreeRow& r : tree)
        if (r.LEVEL == 0)
            total += r.BALANCE;
    EXPECT_TRUE(total.isZero()) << total.toText().toStdString();
}

} // namespace
} // namespace zarn::test
