/*
 * Tests the rebuilding of the general journal from its source records. The fixture helpers insert
 * invoices, incomes, receipt allocations and expenditures, each in its own write transaction, then
 * post entries or strip their items. Every journal item is read back as a sorted tuple of link
 * type, link code, date, account, cents and side, so entries can be compared whatever their
 * journal ids. RepairJournal reposts only linked entries that lost their items. UpdateJournal
 * reposts every record and refuses when an entry exists that no record can produce.
 */
#include <algorithm>
#include <map>
#include <tuple>

#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/JournalRebuild.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/spend/SpendMoney.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/ledger/spend/SpendFixture.h"

namespace zarn::test {
namespace {

// Account codes for the interest invoice's income account and for the bad debt side of write-offs.
constexpr int32_t kIncomeAccount = 16;
constexpr int32_t kBadDebt = 50;

class JournalRebuildTest : public SpendFixture {
protected:
    // A failed ASSERT here returns from this helper only, so the calling test goes on with a
    // record that was never inserted.
    template <class T>
    void insert(T& rec)
    {
        WriteTransaction tx(*ctx);
        const Status s = ctx->file<T>().insert(rec);
        ASSERT_TRUE(s.isOk()) << s.message.toStdString();
        ASSERT_TRUE(tx.commit().isOk());
    }
    // Returns the code the invoice carries after insert. A nonzero parent ties an invoice, such as
    // the interest invoice, to an earlier one.
    int32_t invoice(int32_t job, int64_t total, int64_t gst, int32_t parent = 0)
    {
        Invoice i = ctx->file<Invoice>().prime();
        i.JobCode = job;
        i.InvoiceDate = day;
        i.InvoiceTotal = money(total);
        i.GST = money(gst);
        i.ParentInvoiceCode = parent;
        insert(i);
        return i.InvoiceCode;
    }
    // The record is returned so callers can read the IncomeCode it got on insert.
    Income income(const char* cls, int64_t amount, int64_t gst, int32_t bank, int32_t account)
    {
        Income r = ctx->file<Income>().prime();
        r.IncomeClass = QString::fromLatin1(cls);
        r.IncomeDate = day;
        r.Amount = money(amount);
        r.GST = money(gst);
        r.BankAccountCode = bank;
        r.IncomeAccountCode = account;
        insert(r);
        return r;
    }
    void allocate(int32_t receipt, int32_t invoiceCode, int64_t amount)
    {
        ReceiptAllocation a = ctx->file<ReceiptAllocation>().prime();
        a.ReceiptCode = receipt;
        a.InvoiceCode = invoiceCode;
        a.Amount = money(amount);
        insert(a);
    }
    // Takes the items of an entry away without touching balances, as a damaged conversion leaves it.
    void stripItems(int32_t journalId)
    {
        // Deletes by JournalId with raw SQL on the connection, going round the file layer; exec
        // returning 0 is the success the test expects.
        ASSERT_EQ(ctx->connection(nullptr)->exec(
                      QStringLiteral(R"(DELETE FROM "JournalItem" WHERE "JournalId" = %1)").arg(journalId).toUtf8()),
                  0);
    }
    using Line = std::tuple<int, int32_t, int32_t, int32_t, int64_t, QString>; // link, code, date, account, cents, side
    // The journal id is left out of each tuple, so a reposted entry with a new id compares equal.
    // An item whose journal is missing gets -1 for link type and code. Sorting makes the result
    // independent of read order.
    std::vector<Line> journalLines()
    {
        std::vector<Line> out;
        for (const JournalItem& i : test::allRows(ctx->file<JournalItem>())) {
            const auto j = test::fetched(ctx->file<Journal>(), Journal::JournalKey, {i.JournalId});
            out.emplace_back(j ? j->LinkType : -1, j ? j->LINKCODE : -1, i.Date, i.AccountCode, i.Amount.units(),
                             i.DebitCredit);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Signed balance in cents for every account, so one map comparison catches a change to any
    // account.
    std::map<int32_t, int64_t> balances()
    {
        std::map<int32_t, int64_t> out;
        for (const Account& a : test::allRows(ctx->file<Account>()))
            out[a.AccountCode] = signedBalance(a).units();
        return out;
    }
    // Only the lines of entries linked to this record type and code; the result stays sorted
    // because journalLines is sorted.
    std::vector<Line> linesOf(uint8_t type, int32_t code)
    {
        std::vector<Line> out;
        for (const Line& l : journalLines())
            if (std::get<0>(l) == type && std::get<1>(l) == code)
                out.push_back(l);
        return out;
    }
};

// Five entries are made: two intact, one linked to expenditure 40, one manual and one year-end
// closing, and the last three lose their items. Only the linked entry can be rebuilt from a
// record, so repair examines and posts that one alone.
TEST_F(JournalRebuildTest, RepairPostsOnlyTheEntriesThatLostTheirItems)
{
    Expenditure e;
    e.EXPENDITURECODE = 40;
    e.ExpenditureClass = QStringLiteral("Expense");
    e.ExpenditureType = QStringLiteral("Cheque");
    e.Date = day;
    e.Amount = money(10000);
    e.GST = money(1000);
    e.BankAccountCode = kBank;
    e.ExpenseAccountCode = kTelephone;
    insert(e);
    const int32_t kept1 = post({{kInsurance, money(500)}}, {{kBank, money(500)}});
    const int32_t kept2 = post({{kTelephone, money(700)}}, {{kBank, money(700)}});
    // A 100.00 expense plus 10.00 GST paid as 110.00 from the bank, the same figures as
    // expenditure 40.
    const int32_t lost = post({{kTelephone, money(10000)}, {kGSTPayable, money(1000)}}, {{kBank, money(11000)}}, day,
                              JournalLink::Expenditure, 40);
    const int32_t manual = post({{kInsurance, money(100)}}, {{kBank, money(100)}});
    const int32_t closing = post({{kInsurance, money(100)}}, {{kBank, money(100)}}, day, JournalLink::YearEnd, day);
    for (int32_t id : {lost, manual, closing})
        stripItems(id);
    const int64_t keptItems = items();

    std::vector<int> examined;
    // Each progress report's text is read as the id of the journal being examined.
    const JournalRebuild r = RepairJournal(*ctx, [&](const JournalProgress& p) { examined.push_back(p.text.toInt()); });
    ASSERT_TRUE(r.status.isOk());
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(examined, std::vector<int>{lost});
    // The damaged entry is replaced, not refilled: its old id is gone, and the new entry's id is
    // above every existing one, with three items for telephone, GST and bank.
    EXPECT_FALSE(test::fetched(ctx->file<Journal>(), Journal::JournalKey, {lost}));
    const auto again = test::fetched(ctx->file<Journal>(), Journal::LinkKey, {JournalLink::Expenditure, 40});
    ASSERT_TRUE(again);
    EXPECT_GT(again->JournalId, closing);
    EXPECT_EQ(again->Description, QStringLiteral("Expenditure; Expense"));
    EXPECT_EQ(items(), keptItems + 3);
    // The itemless manual and year-end entries stay in place because no record can post them.
    for (int32_t id : {kept1, kept2, manual, closing})
        EXPECT_TRUE(test::fetched(ctx->file<Journal>(), Journal::JournalKey, {id})) << id;
}

// A 110.00 write-off against a 100.00 invoice. With 10.00 of invoice GST, 10.00 is debited back to
// GST payable and 100.00 to bad debt. With no GST, the whole 110.00 goes to bad debt. Either way
// receivables are credited 110.00.
TEST_F(JournalRebuildTest, AWriteOffIsSplitByTheGSTOfItsInvoices)
{
    const int32_t job = addMatter();
    struct Case {
        const char* what;
        int64_t invoiceGST;
    };
    const Case cases[] = {{"with GST", 1000}, {"without GST", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t inv = invoice(job, 10000, c.invoiceGST);
        // The write-off itself carries no GST; the split comes from the invoice it is allocated
        // to.
        const Income w = income("Write Off", 11000, 0, kReceivables, kBadDebt);
        allocate(w.IncomeCode, inv, 11000);
        const int32_t id =
            post({{kBadDebt, money(11000)}}, {{kReceivables, money(11000)}}, day, JournalLink::Receipt, w.IncomeCode);
        stripItems(id);
        ASSERT_TRUE(RepairJournal(*ctx).status.isOk());
        std::vector<Line> expected;
        expected.reserve(3);
        // Link type 2 has to equal JournalLink::Receipt, or these lines can never match what
        // linesOf returns.
        expected.emplace_back(2, w.IncomeCode, day, kReceivables, 11000, "CR");
        if (c.invoiceGST)
            expected.emplace_back(2, w.IncomeCode, day, kGSTPayable, 1000, "DR");
        expected.emplace_back(2, w.IncomeCode, day, kBadDebt, c.invoiceGST ? 10000 : 11000, "DR");
        // Sorted like journalLines so the comparison ignores order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(linesOf(JournalLink::Receipt, w.IncomeCode), expected);
    }
}

// Every record posted as its own form posts it: the rebuild makes the same
// journal and leaves the same balances.
TEST_F(JournalRebuildTest, UpdateJournalReproducesWhatTheFormsPosted)
{
    // Eight records are each posted as their form would post them: three invoices, a receipt, a
    // write-off, a capital income and two spend payments.
    const int32_t job = addMatter();
    const int32_t inv1 = invoice(job, 100000, 10000);
    post({{kReceivables, money(110000)}}, {{kConsultancy, money(100000)}, {kGSTPayable, money(10000)}}, day,
         JournalLink::Invoice, inv1);
    // The interest invoice is a child of inv1 with no GST, and its income goes to kIncomeAccount
    // rather than consultancy.
    const int32_t interest = invoice(job, 5000, 0, inv1);
    post({{kReceivables, money(5000)}}, {{kIncomeAccount, money(5000)}}, day, JournalLink::Invoice, interest);
    const int32_t inv3 = invoice(job, 50000, 5000);
    post({{kReceivables, money(55000)}}, {{kConsultancy, money(50000)}, {kGSTPayable, money(5000)}}, day,
         JournalLink::Invoice, inv3);
    const Income receipt = income("Receipt", 100000, 10000, kBank, kReceivables);
    allocate(receipt.IncomeCode, inv1, 110000);
    post({{kBank, money(110000)}}, {{kReceivables, money(110000)}}, day, JournalLink::Receipt, receipt.IncomeCode);
    const Income writeOff = income("Write Off", 50000, 5000, kReceivables, kBadDebt);
    allocate(writeOff.IncomeCode, inv3, 55000);
    // The write-off of 55.00 returns its 50.00 invoice's 5.00 of GST to GST payable and puts 50.00
    // to bad debt.
    post({{kGSTPayable, money(5000)}, {kBadDebt, money(50000)}}, {{kReceivables, money(55000)}}, day,
         JournalLink::Receipt, writeOff.IncomeCode);
    const Income other = income("Capital", 20000, 2000, kBank, kConsultancy);
    post({{kBank, money(22000)}}, {{kConsultancy, money(20000)}, {kGSTPayable, money(2000)}}, day, JournalLink::Income,
         other.IncomeCode);
    for (const auto& [cls, gst] : {std::pair{"Expense", 1500}, std::pair{"Personal", 0}}) {
        SpendPayment p;
        p.expense.ExpenditureClass = QString::fromLatin1(cls);
        p.expense.ExpenditureType = QStringLiteral("Cheque");
        p.expense.Date = day;
        p.expense.Amount = money(15000);
        p.expense.GST = money(gst);
        p.expense.BankAccountCode = kBank;
        p.expense.ExpenseAccountCode = kTelephone;
        // The spend payments are posted by saveSpendPayment itself, not by the post helper.
        const Status s = saveSpendPayment(*ctx, p, true);
        ASSERT_TRUE(s.isOk()) << s.title.toStdString() << " " << s.message.toStdString();
    }
    const auto lines = journalLines();
    const auto before = balances();

    const JournalRebuild r = UpdateJournal(*ctx);
    ASSERT_TRUE(r.status.isOk()) << r.status.message.toStdString();
    // Every record is posted again: 3 invoices + receipt + write-off + capital income + 2 spend
    // payments = 8.
    EXPECT_EQ(r.posted, 8);
    EXPECT_EQ(r.refused, 0);
    EXPECT_EQ(journalLines(), lines);
    EXPECT_EQ(balances(), before);
    // Each invoice's entry names its matter.
    const auto m = test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job});
    ASSERT_TRUE(m.has_value());
    // Both the parent invoice and its interest child name the same matter in their descriptions.
    for (int32_t code : {inv1, interest}) {
        const auto j = test::fetched(ctx->file<Journal>(), Journal::LinkKey, {int(JournalLink::Invoice), code});
        ASSERT_TRUE(j.has_value());
        EXPECT_EQ(j->Description, QStringLiteral("Consultancy; Inv# %1; %2").arg(code).arg(m->Matter));
    }

    // What no record can post again refuses the rebuild, changing nothing.
    post({{kInsurance, money(100)}}, {{kBank, money(100)}});
    const auto withManual = journalLines();
    // One unlinked manual entry makes the whole update fail before any line changes.
    const JournalRebuild refused = UpdateJournal(*ctx);
    EXPECT_FALSE(refused.status.isOk());
    EXPECT_EQ(journalLines(), withManual);
}

TEST_F(JournalRebuildTest, ARefusedRecordLeavesNoBalanceChangeAndTheRunGoesOn)
{
    // With no GST payable account set in System, each expenditure's posting fails the journal
    // entry check.
    auto sys = test::fetched(ctx->file<System>(), System::BarristerKey, {});
    sys->GSTPAYABLEACCOUNT = 0;
    {
        WriteTransaction tx(*ctx);
        ASSERT_TRUE(ctx->file<System>().update(*sys).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }
    // Two plain 40.00 cheque expenses, so the run meets a refusal twice and must carry on past the
    // first.
    for (int i = 0; i < 2; ++i) {
        Expenditure e;
        e.ExpenditureClass = QStringLiteral("Expense");
        e.ExpenditureType = QStringLiteral("Cheque");
        e.Date = day;
        e.Amount = money(4000);
        e.BankAccountCode = kBank;
        e.ExpenseAccountCode = kTelephone;
        insert(e);
    }
    const auto before = balances();
    // Earlier prompts are cleared so only those raised by the rebuild are counted.
    prompts().clear();
    const JournalRebuild r = UpdateJournal(*ctx);
    ASSERT_TRUE(r.status.isOk());
    EXPECT_EQ(r.refused, 2);
    EXPECT_EQ(r.posted, 0);
    EXPECT_EQ(journals(), 0);
    EXPECT_EQ(balances(), before);
    const QStringList shown = prompts().shown();
    // Each refused record shows two prompts, the journal entry error and then the cancellation
    // notice, so two records give 4; only the first pair is checked.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(
        shown[0].startsWith(QStringLiteral("Make Journal Entry|The account that is being DR'd to does not exist.")));
    EXPECT_EQ(shown[1],
              QStringLiteral("Cancelled Expense|Expense : The system has failed to update the General Journal "
                             "properly. The entire transaction has been cancelled"));
}

TEST_F(JournalRebuildTest, APracticeWithManualEntriesIsRefusedUnchanged)
{
    // The old context is dropped before its data file is replaced by a tiny practice file, and a
    // new context is made only after the table names point at that file.
    ctx.reset();
    file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    SetTableNames(true, file->path());
    ctx = std::make_unique<ThreadContext>();
    const auto lines = journalLines();
    const auto before = balances();
    // The practice data has journal lines to protect, so a refused update must leave both lines
    // and balances exactly as read here.
    ASSERT_FALSE(lines.empty());
    const JournalRebuild r = UpdateJournal(*ctx);
    EXPECT_FALSE(r.status.isOk());
    EXPECT_EQ(r.status.title, QStringLiteral("Update Journal"));
    EXPECT_EQ(journalLines(), lines);
    EXPECT_EQ(balances(), before);
}

} // namespace
} // namespace zarn::test
