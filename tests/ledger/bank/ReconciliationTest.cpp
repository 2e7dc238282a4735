/*
 * Tests bank reconciliation: listing a bank account's open items up to a statement date, totalling
 * the ticked ones, stamping them as reconciled, and saving bank fee and interest entries. The
 * fixture posts deposits and withdrawals as balanced two-line journals against kBank, and cheques
 * through the spend-money save. It also builds BankEntry values dated on the fixture's day. Each
 * test then reads results back through loadReconciliation, the account record, journal lines or
 * direct SQL counts.
 */
#include "dictionary/Connection.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "ledger/bank/BankEntries.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/spend/SpendMoney.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/ledger/receive/ReceiveFixture.h"

namespace zarn::test {
namespace {

class ReconciliationTest : public MoneyInFixture {
protected:
    static constexpr int32_t kBankCharges = 18; // 5-1700
    static constexpr int32_t kInterest = 15;    // 4-2000

    // Debits the bank and credits consultancy income by the same amount; a date of 0 becomes the
    // fixture's day through post.
    int32_t deposit(int64_t cents, int32_t date = 0)
    {
        return post({{kBank, money(cents)}}, {{kConsultancy, money(cents)}}, date);
    }
    int32_t withdrawal(int64_t cents, int32_t date = 0)
    {
        return post({{kTelephone, money(cents)}}, {{kBank, money(cents)}}, date);
    }
    // A cheque payment from the bank, through the spend-money save.
    void cheque(int32_t number, int64_t cents, int32_t date)
    {
        SpendPayment p;
        p.expense.ExpenditureClass = QStringLiteral("Expense");
        p.expense.ExpenditureType = QStringLiteral("Cheque");
        p.expense.ChequeNo = number;
        p.expense.Payee = QStringLiteral("Telco");
        p.expense.Note = QStringLiteral("Phone");
        p.expense.Date = date;
        p.expense.Amount = money(cents);
        p.expense.BankAccountCode = kBank;
        p.expense.ExpenseAccountCode = kTelephone;
        const Status s = saveSpendPayment(*ctx, p, true);
        ASSERT_TRUE(s.isOk()) << s.message.toStdString();
    }
    // With old set, the rows come from the reconciliation already stamped on the statement date
    // instead of the open items.
    std::vector<ReconcileRow> load(int32_t statement, bool old = false)
    {
        std::vector<ReconcileRow> rows;
        EXPECT_TRUE(loadReconciliation(*ctx, kBank, statement, old, rows).isOk());
        return rows;
    }
    // Keeps the row order, so comparing two id lists also checks their order.
    static std::vector<int32_t> ids(const std::vector<ReconcileRow>& rows)
    {
        std::vector<int32_t> out;
        for (const ReconcileRow& r : rows)
            out.push_back(r.journalId);
        return out;
    }
    // Each entry is dated on day and carries a non-blank note, so only the account label decides
    // whether the checks pass.
    BankEntry bankEntry(BankEntry::Kind kind, int64_t cents, const char* account)
    {
        BankEntry e;
        e.kind = kind;
        e.bankCode = kBank;
        e.date = day;
        e.amount = money(cents);
        e.accountLabel = QString::fromLatin1(account);
        e.note = QStringLiteral("March statement");
        return e;
    }
};

TEST_F(ReconciliationTest, TaggedItemsBalanceAndReconcileOnce)
{
    // Rows come in date order, so rows[0] is the 100.00 deposit and rows[2] the 30.00 withdrawal.
    deposit(10000, day - 3);
    deposit(5000, day - 2);
    withdrawal(3000, day - 1);
    std::vector<ReconcileRow> rows = load(day);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].debit, money(10000));
    EXPECT_EQ(rows[2].credit, money(3000));
    // All ticked: 0 + 100.00 + 50.00 - 30.00 = 120.00; with the second unticked: 100.00 - 30.00 =
    // 70.00.
    EXPECT_EQ(calculatedBalance(money(0), rows, {true, true, true}), money(12000));
    EXPECT_EQ(calculatedBalance(money(0), rows, {true, false, true}), money(7000));

    ASSERT_TRUE(reconcileAccount(*ctx, kBank, day, money(12000), ids(rows)).isOk());
    const Account a = account(kBank);
    EXPECT_EQ(a.LASTRECONCILEDDATE, day);
    EXPECT_EQ(a.LASTRECONCILEDBALANCE, money(12000));
    EXPECT_EQ(a.LASTRECONCILEDDEBITCREDIT, QLatin1String("DR"));
    // All three items were stamped, so a later statement finds nothing open.
    EXPECT_TRUE(load(day + 30).empty());
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"JournalItem\" WHERE \"ReconciledDate\" = ?"), day), 3);
    // The old reconciliation lists exactly what was stamped on its date.
    EXPECT_EQ(ids(load(day, true)), ids(rows));
    // Nothing was stamped the day before.
    EXPECT_TRUE(load(day - 1, true).empty());
    // A reconciled entry can no longer be removed.
    ScopedPromptRecorder rec;
    {
        WriteTransaction tx(*ctx);
        // The transaction is never committed; the removal is refused with 0 and a prompt.
        EXPECT_EQ(RemoveJournalEntry(*ctx, JournalLink::JournalId, rows[0].journalId), 0);
    }
    EXPECT_FALSE(rec->messages().empty());
    expectBalancesMatchSQL();
}

TEST_F(ReconciliationTest, NegativeClosingBalanceIsStoredCR)
{
    withdrawal(1000, day);
    const std::vector<ReconcileRow> rows = load(day);
    // A lone 10.00 withdrawal closes at -10.00, and the balance keeps its sign while the side is
    // stored as CR.
    ASSERT_TRUE(reconcileAccount(*ctx, kBank, day, money(-1000), ids(rows)).isOk());
    EXPECT_EQ(account(kBank).LASTRECONCILEDBALANCE, money(-1000));
    EXPECT_EQ(account(kBank).LASTRECONCILEDDEBITCREDIT, QLatin1String("CR"));
}

TEST_F(ReconciliationTest, LaterItemsWaitButCountInTheirChequeTotal)
{
    // Two cheques share number 123; the statement for day lists only the first, yet its total is
    // 40.00 + 60.00 = 100.00, and the number is zero-padded to eight digits.
    cheque(123, 4000, day);
    cheque(123, 6000, day + 1);
    std::vector<ReconcileRow> rows = load(day);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].chequeNo, QLatin1String("00000123"));
    EXPECT_EQ(rows[0].chequeTotal, money(10000));
    EXPECT_EQ(rows[0].description, QLatin1String("Spend Money; Expense : Phone; Payee: Telco"));
    rows = load(day + 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].chequeTotal, money(10000));
}

TEST_F(ReconciliationTest, RowsSayWhatIsBehindThemInDateOrder)
{
    // A receipt with its payor, an entry naming an expenditure that is gone,
    // and a bank item whose journal is gone; two items on one date keep the
    // order they were posted in.
    {
        WriteTransaction tx(*ctx);
        Income in = ctx->file<Income>().prime();
        in.IncomeClass = QStringLiteral("Receipt");
        in.IncomeType = QStringLiteral("Cheque");
        in.IncomeDate = day - 1;
        in.Amount = money(2500);
        // The trailing blanks on the note are trimmed in the row's description.
        in.Note = QStringLiteral("Fees  ");
        in.Payee = QStringLiteral("Acme");
        ASSERT_TRUE(ctx->file<Income>().insert(in).isOk());
        ASSERT_NE(MakeJournalEntry(*ctx, QStringLiteral("Income; Receipt"), JournalLink::Income, in.IncomeCode, day - 1,
                                   {{kBank, money(2500)}}, {{kConsultancy, money(2500)}}),
                  0);
        // Code 4242 has no Expenditure record, so its row shows only the journal's own description
        // and no cheque number.
        ASSERT_NE(MakeJournalEntry(*ctx, QStringLiteral("Expenditure; Expense"), JournalLink::Expenditure, 4242,
                                   day - 1, {{kTelephone, money(700)}}, {{kBank, money(700)}}),
                  0);
        ASSERT_TRUE(tx.commit().isOk());
    }
    // A damaged file: the entry of a deposit lost, its items left.
    const int32_t lost = deposit(100, day - 2);
    // Deletes the journal row with raw SQLite, going round the ledger, so its items stay behind
    // without an entry.
    ASSERT_EQ(sqlite3_exec(ctx->connection(nullptr)->db(),
                           QByteArray("DELETE FROM \"Journal\" WHERE \"JournalId\" = " + QByteArray::number(lost))
                               .constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Expected order: the orphaned 1.00 deposit from day - 2, then the two day - 1 items in the
    // order they were posted.
    const std::vector<ReconcileRow> rows = load(day);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].description, QLatin1String("*BAD JOURNAL ITEM*"));
    EXPECT_EQ(rows[0].debit, money(100));
    EXPECT_EQ(rows[1].description, QLatin1String("Income; Receipt : Fees; Payor: Acme"));
    EXPECT_EQ(rows[1].linkType, JournalLink::Income);
    EXPECT_EQ(rows[1].debit, money(2500));
    EXPECT_EQ(rows[2].description, QLatin1String("Expenditure; Expense"));
    EXPECT_EQ(rows[2].credit, money(700));
    EXPECT_TRUE(rows[2].chequeNo.isEmpty());
}

TEST_F(ReconciliationTest, BankFeeAndInterestPostTheirLines)
{
    BankEntry fee = bankEntry(BankEntry::Fee, 1250, "5-1700");
    ASSERT_TRUE(checkBankEntry(*ctx, fee).ok);
    int32_t journal = 0;
    ASSERT_TRUE(saveBankEntry(*ctx, fee, &journal).isOk());
    EXPECT_NE(journal, 0);
    // Sorting by account code (4 before 18) makes the comparison independent of the order the
    // lines are stored in.
    auto feeLines = lines(JournalLink::Expenditure, fee.recordCode);
    std::sort(feeLines.begin(), feeLines.end());
    // The fee credits the bank 12.50 and debits bank charges 12.50.
    EXPECT_EQ(feeLines, (std::vector<std::pair<int32_t, Decimal>>{{kBank, -money(1250)}, {kBankCharges, money(1250)}}));
    const auto feeEntry = test::fetched(ctx->file<Journal>(), Journal::JournalKey, {journal});
    EXPECT_EQ(feeEntry->Description.trimmed(), QLatin1String("Expenditure; Expense; Bank Fee"));

    BankEntry interest = bankEntry(BankEntry::Interest, 320, "4-2000");
    ASSERT_TRUE(checkBankEntry(*ctx, interest).ok);
    ASSERT_TRUE(saveBankEntry(*ctx, interest, &journal).isOk());
    auto got = lines(JournalLink::Income, interest.recordCode);
    std::sort(got.begin(), got.end());
    // The interest debits the bank 3.20 and credits interest 3.20; after sorting, code 4 comes
    // before 15.
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, Decimal>>{{kBank, money(320)}, {kInterest, -money(320)}}));
    const auto i = test::fetched(ctx->file<Income>(), Income::IncomeKey, {interest.recordCode});
    EXPECT_EQ(i->IncomeClass, QLatin1String("Income"));
    EXPECT_EQ(i->GST, money(0));
    EXPECT_EQ(test::fetched(ctx->file<Journal>(), Journal::JournalKey, {journal})->Description.trimmed(),
              QLatin1String("Income; Income; Bank Interest"));
    expectBalancesMatchSQL();
}

TEST_F(ReconciliationTest, BankEntryChecksAndAClosedPeriodLeaveNothing)
{
    struct Case {
        BankEntry::Kind kind;
        const char* account;
        const char* text;
    };
    // Two wrong account types and two labels that name no account that can be used; each must give
    // exactly one prompt and return focus to the account field.
    const Case cases[] = {
        {BankEntry::Fee, "1-2100",
         "You are entering an expense, but you have not selected an expense account to allocate it to. It must be an "
         "expense."},
        {BankEntry::Fee, "5-0000", "You have not selected a valid account for the expense to be allocated to."},
        {BankEntry::Interest, "5-1700",
         "You are entering an Income, but you have not selected an Income account to allocate it to. It must be an "
         "Income."},
        {BankEntry::Interest, "", "You have not selected a valid account for the Income to be allocated to."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedPromptRecorder rec;
        BankEntry e = bankEntry(c.kind, 500, c.account);
        const SpendCheck r = checkBankEntry(*ctx, e);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.focus, SpendField::ExpenseAccount);
        ASSERT_EQ(rec->messages().size(), 1u);
        EXPECT_EQ(rec->messages()[0].text, QLatin1String(c.text));
    }
    ScopedPromptRecorder rec;
    BankEntry blank = bankEntry(BankEntry::Fee, 500, "5-1700");
    // A note of blanks alone counts as empty.
    blank.note = QStringLiteral("  ");
    EXPECT_EQ(checkBankEntry(*ctx, blank).focus, SpendField::Note);
    EXPECT_EQ(rec->messages().back().text, QLatin1String("You need to enter some text for the item"));

    // Closing the books on day, the same date as the entries, makes both saves fail after their
    // checks pass, with a title that depends on the kind.
    setCloseDate(day);
    for (const BankEntry::Kind kind : {BankEntry::Fee, BankEntry::Interest}) {
        BankEntry e = bankEntry(kind, 500, kind == BankEntry::Fee ? "5-1700" : "4-2000");
        ASSERT_TRUE(checkBankEntry(*ctx, e).ok);
        const Status s = saveBankEntry(*ctx, e);
        EXPECT_FALSE(s.isOk());
        EXPECT_EQ(s.title, kind == BankEntry::Fee ? QLatin1String("Cancelled Invoice")
                                                  : QLatin1String("Cancelled Bank Interest"));
    }
    // Neither the failed checks nor the refused saves leave any Expenditure, Income or Journal
    // rows.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Expenditure\"")), 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\"")), 0);
    EXPECT_EQ(journals(), 0);
}

// The account record of the reconciliation is read afresh, so a fee posted
// while the window was open stays in the running balance.
TEST_F(ReconciliationTest, ReconcileKeepsAFeePostedMeanwhile)
{
    // Receives 100.00; the 12.50 fee saved next leaves 87.50, which differs from the balance read
    // in before.
    deposit(10000, day - 1);
    const Account before = account(kBank);
    BankEntry fee = bankEntry(BankEntry::Fee, 1250, "5-1700");
    ASSERT_TRUE(checkBankEntry(*ctx, fee).ok);
    ASSERT_TRUE(saveBankEntry(*ctx, fee).isOk());
    const std::vector<ReconcileRow> rows = load(day);
    ASSERT_EQ(rows.size(), 2u);
    // The two rows are the deposit and the bank line of the fee, and they close at 100.00 - 12.50
    // = 87.50.
    ASSERT_TRUE(reconcileAccount(*ctx, kBank, day, money(8750), ids(rows)).isOk());
    EXPECT_EQ(balance(kBank), money(8750));
    EXPECT_NE(signedBalance(before), balance(kBank));
    expectBalancesMatchSQL();
}

} // namespace
} // namespace zarn::test
