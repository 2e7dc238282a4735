/*
 * Tests the account rules: the parent search by zeroing digits, parent assignment and number
 * padding on save, the order of the save checks and the field each one flags, delete refusals,
 * picker masks and GST splitting. The fixture builds active accounts with prime and inserts them
 * under a chosen code. checkAccountSave runs on unsaved records and can change their PARENTCODE
 * and AccountNumber in place, which the tests read back.
 */
#include "ledger/posting/AccountRules.h"
#include "dictionary/WriteTransaction.h"
#include "ledger/posting/GSTSplit.h"
#include "tests/common/ReadRows.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {
namespace {

class AccountRulesTest : public LedgerFixture {
protected:
    // The account is returned without being inserted; its code is set later by insert.
    Account newAccount(const char* cls, const char* number, uint8_t type, const char* name)
    {
        Account a = ctx->file<Account>().prime();
        a.AccountClass = QString::fromLatin1(cls);
        a.AccountNumber = QString::fromLatin1(number);
        a.AccountType = type;
        a.AccountName = QString::fromLatin1(name);
        a.Active = 1;
        return a;
    }
    // Takes the account by value and forces the given code, so the caller's copy is left as it
    // was.
    int32_t insert(Account a, int32_t code)
    {
        a.AccountCode = code;
        WriteTransaction tx(*ctx);
        EXPECT_TRUE(ctx->file<Account>().insert(a).isOk());
        EXPECT_TRUE(tx.commit().isOk());
        return a.AccountCode;
    }
};

// Each step zeroes the rightmost nonzero digit and the list ends at 0000, so 1234 gives 1230,
// 1200, 1000 and 0000. A number is never its own candidate: 1200 starts at 1000, and 0000 gives
// nothing. A short number acts as though padded to four digits, so 50 gives only 0000.
TEST(AccountParentSearch, TriesEachNumberWithOneMoreDigitZeroed)
{
    struct Case {
        const char* number;
        QStringList expected;
    };
    const Case cases[] = {
        {"1234", {"1230", "1200", "1000", "0000"}},
        {"1200", {"1000", "0000"}},
        {"50", {"0000"}},
        {"0050", {"0000"}},
        {"0000", {}},
        {"9000", {"0000"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parentCandidates(QString::fromLatin1(c.number)), c.expected) << c.number;
}

TEST_F(AccountRulesTest, ANewAccountFilesItselfUnderTheNearestHeaderOfItsClass)
{
    // 5-8000 "Office Running Expenses" (91) and 5-0000 "Expenses" (13) are headers.
    struct Case {
        const char* number;
        uint8_t type;
        int32_t parent;
        const char* stored;
    };
    // Candidates are tried in turn until one is a class 5 header. 50 is stored padded as 0050 and,
    // like 7500, falls through to 5-0000.
    const Case cases[] = {
        {"8150", 2, 91, "8150"}, // 8150 → 8100 (a detail) → 8000
        {"8999", 2, 91, "8999"},
        {"50", 2, 13, "0050"},
        {"7500", 2, 13, "7500"}, // 7000 is a detail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Account a = newAccount("5", c.number, c.type, "New");
        ASSERT_TRUE(checkAccountSave(*ctx, a).isOk());
        EXPECT_EQ(a.PARENTCODE, c.parent);
        EXPECT_EQ(a.AccountNumber, QString::fromLatin1(c.stored));
    }
    // A header is never its own parent nor below itself: renumbering 5-8000
    // to 8400 finds 5-8400 "Stationery" (its own child) and passes it by.
    Account header = account(91);
    header.AccountNumber = QStringLiteral("8410");
    ASSERT_FALSE(checkAccountSave(*ctx, header).isOk()); // 8410 is taken
    // 8450 gives 8400, which is its own child, then 8000, which is itself, then 0000, account 13.
    header.AccountNumber = QStringLiteral("8450");
    ASSERT_TRUE(checkAccountSave(*ctx, header).isOk());
    EXPECT_EQ(header.PARENTCODE, 13);
    // Nothing found: the parent stays what it was.
    Account lonely = newAccount("3", "0001", 2, "Lonely");
    {
        WriteTransaction tx(*ctx);
        for (const Account& a : test::rowsOf(ctx->file<Account>(), Account::AccountNumberKey, {QStringLiteral("3")}))
            ASSERT_TRUE(ctx->file<Account>().remove(a).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    lonely.PARENTCODE = 0;
    ASSERT_TRUE(checkAccountSave(*ctx, lonely).isOk());
    EXPECT_EQ(lonely.PARENTCODE, 0);
}

// Each failing case breaks exactly one rule, in the order the checks run, and the field output
// names the input to focus. A negative number counts as no number, and a name of one space as no
// name. An opening balance is refused only on a header, type 1, and a number need only be unique
// within its class.
TEST_F(AccountRulesTest, SaveChecksInOrder)
{
    struct Case {
        const char* name;
        const char* cls;
        const char* number;
        uint8_t type;
        const char* accountName;
        int64_t balance;
        const char* message; // null: accepted
        const char* field;
    };
    const Case cases[] = {
        // "New Account" with no row selected leaves the class blank: such an
        // account could be neither changed nor deleted.
        {"no class", "", "3000", 2, "X", 0, "You must select a class for the account.", "class"},
        {"no such class", "7", "3000", 2, "X", 0, "You must select a class for the account.", "class"},
        {"no number", "1", "", 2, "X", 0, "You must enter an account number.", "number"},
        {"negative number", "1", "-5", 2, "X", 0, "You must enter an account number.", "number"},
        {"no name", "1", "3000", 2, " ", 0, "You must enter a name for the account.", "name"},
        {"header with a balance", "1", "3000", 1, "X", 100, "Header Accounts cannot have an opening balance",
         "balance"},
        {"number in use in the class", "1", "1100", 2, "X", 0,
         "This account number is already in use, please enter a different account number", "number"},
        {"same number in another class", "3", "1100", 2, "X", 0, nullptr, ""},
        {"detail with a balance", "1", "3000", 2, "X", 100, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Account a = newAccount(c.cls, c.number, c.type, c.accountName);
        a.OpeningBalance = money(c.balance);
        QString field;
        const Status s = checkAccountSave(*ctx, a, &field);
        if (!c.message) {
            EXPECT_TRUE(s.isOk()) << s.message.toStdString();
            continue;
        }
        EXPECT_EQ(s.title, QStringLiteral("Account"));
        EXPECT_EQ(s.message, QString::fromLatin1(c.message));
        EXPECT_EQ(field, QString::fromLatin1(c.field));
    }
}

// Account 91 has child accounts. Telephone is refused once a posting gives it journal items, while
// insurance has neither and may be deleted.
TEST_F(AccountRulesTest, DeleteIsRefusedWithChildrenOrJournalItems)
{
    EXPECT_EQ(checkAccountDelete(*ctx, account(91)).message,
              QStringLiteral("This account has child accounts so it cannot be deleted"));
    ASSERT_NE(post({{kTelephone, money(100)}}, {{kBank, money(100)}}), 0);
    const Status s = checkAccountDelete(*ctx, account(kTelephone));
    EXPECT_EQ(s.title, QStringLiteral("Delete Account"));
    EXPECT_EQ(s.message, QStringLiteral("This account has journal entires so it cannot be deleted"));
    EXPECT_TRUE(checkAccountDelete(*ctx, account(kInsurance)).isOk());
}

// Masks 1, 2, 4, 8 and 16 pick classes 1 to 5 and 32 picks active bank accounts, so the inactive
// card at code 500 is absent from mask 32. Mask 0 still lists it but not kAssets. Combined bits
// list the union, so 8 | 32 shows class 4 along with the classes the bank accounts fall in.
TEST_F(AccountRulesTest, PickerMasks)
{
    Account inactiveBank = newAccount("2", "1330", 3, "Old card");
    inactiveBank.Active = 0;
    const int32_t oldCard = insert(inactiveBank, 500);
    auto listed = [&](int mask) {
        std::vector<int32_t> codes;
        for (const Account& a : test::rowsOf(ctx->file<Account>(), Account::AccountNumberKey))
            if (accountMatchesMask(a, mask))
                codes.push_back(a.AccountCode);
        return codes;
    };
    // Bank accounts of any class, active only.
    EXPECT_EQ(listed(32), (std::vector<int32_t>{kBank, 44, 45}));
    const auto all = listed(0);
    EXPECT_NE(std::find(all.begin(), all.end(), oldCard), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), kAssets), all.end());
    struct Case {
        int mask;
        QString classes;
    };
    for (const Case& c : {Case{1, "1"}, Case{2, "2"}, Case{4, "3"}, Case{8, "4"}, Case{16, "5"}, Case{31, "12345"},
                          Case{8 | 32, "124"}}) {
        QString seen;
        for (int32_t code : listed(c.mask)) {
            const QString cls = account(code).AccountClass;
            if (!seen.contains(cls))
                seen += cls;
        }
        EXPECT_EQ(seen, c.classes) << c.mask;
    }
}

// At a 10% rate each constructor derives the other two figures: a total of 100.00 gives 90.91 plus
// 9.09, and 0.05 gives 0.01 of GST as the half cent rounds up, for a total of 0.06. At rate 0, a
// GST figure forms the whole total with no amount, and a total is all amount.
TEST(GSTSplitTest, AnyOneOfTheThreeGivesTheOtherTwo)
{
    const Decimal ten(1000, 2);
    struct Case {
        const char* name;
        GSTSplit split;
        int64_t amount, gst, total;
    };
    const Case cases[] = {
        {"amount", GSTSplit::fromAmount(Decimal(10000, 2), ten), 10000, 1000, 11000},
        {"total", GSTSplit::fromTotal(Decimal(11000, 2), ten), 10000, 1000, 11000},
        {"gst", GSTSplit::fromGST(Decimal(1000, 2), ten), 10000, 1000, 11000},
        {"total 100.00", GSTSplit::fromTotal(Decimal(10000, 2), ten), 9091, 909, 10000},
        {"rate 0, gst", GSTSplit::fromGST(Decimal(500, 2), Decimal(0, 2)), 0, 500, 500},
        {"rate 0, total", GSTSplit::fromTotal(Decimal(500, 2), Decimal(0, 2)), 500, 0, 500},
        {"half a cent", GSTSplit::fromAmount(Decimal(5, 2), ten), 5, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.split.Amount, Decimal(c.amount, 2));
        EXPECT_EQ(c.split.GST, Decimal(c.gst, 2));
        EXPECT_EQ(c.split.Total, Decimal(c.total, 2));
    }
}

} // namespace
} // namespace zarn::test
