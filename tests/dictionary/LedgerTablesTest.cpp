/*
 * Checks the ledger tables Income, Expenditure, Account, Journal and JournalItem. Each table must
 * exist with an index per declared key, and value-list and reference checks must refuse writes
 * with their exact title and message. The tests also check what relate<T>() updates and removes do
 * to dependent rows. Helpers insert accounts, journals and lines, expecting each insert to
 * succeed. relateRemove runs a removal inside a WriteTransaction and commits only if the removal
 * succeeded. Matter-total recalculation is observed by swapping the service for a recorder.
 */
#include <algorithm>
#include <functional>
#include <vector>

#include "dictionary/tables/Account.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/WorkItems.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace zarn::test {
namespace {

class LedgerTablesTest : public DictionaryTest {
protected:
    // Inserts an account of the given class, number and parent, using an AccountType the checks
    // accept; callers use the returned AccountCode for lines and children.
    Account addAccount(const QString& cls, const QString& number, int32_t parent = 0)
    {
        Account a = ctx.file<Account>().prime();
        a.AccountClass = cls;
        a.AccountNumber = number;
        a.AccountType = 2;
        a.PARENTCODE = parent;
        EXPECT_TRUE(isOk(ctx.file<Account>().insert(a)));
        return a;
    }
    Journal addJournal(int32_t link)
    {
        Journal j;
        j.LinkType = 6;
        j.LINKCODE = link;
        EXPECT_TRUE(isOk(ctx.file<Journal>().insert(j)));
        return j;
    }
    // Adds one debit line; the journal and account must already exist, since lines naming a
    // missing entry or account are refused.
    void addLine(int32_t journal, int32_t account)
    {
        JournalItem l;
        l.JournalId = journal;
        l.AccountCode = account;
        l.DebitCredit = QStringLiteral("DR");
        EXPECT_TRUE(isOk(ctx.file<JournalItem>().insert(l)));
    }
    // Removal goes through relate<T>(), so dependent rows are cascaded or the removal is refused.
    // A refusal is returned as is, and the transaction is not committed.
    template <class T>
    Status relateRemove(const T& rec)
    {
        WriteTransaction tx(ctx);
        if (Status s = ctx.relate<T>().remove(rec); !s)
            return s;
        return tx.commit();
    }
};

TEST_F(LedgerTablesTest, TablesAreMadeWithTheirKeys)
{
    for (const TableDef* t :
         {&Income::table(), &Expenditure::table(), &Account::table(), &Journal::table(), &JournalItem::table()}) {
        SCOPED_TRACE(t->label().toStdString());
        // Each table must exist under its stored name, and each key as an index named after the
        // stored name, an underscore and the key name.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='table' AND name='%1'")
                             .arg(t->stored())),
                  1);
        for (const TableDef::Key& k : t->keys())
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='index' AND name='%1_%2'")
                                 .arg(t->stored(), k.name)),
                      1)
                << k.name.toStdString();
    }
}

TEST_F(LedgerTablesTest, ChecksRefuseWithTheirMessages)
{
    const Account bank = addAccount(QStringLiteral("1"), QStringLiteral("1100"));
    // An account inserted without a balance side ends up with "DR".
    EXPECT_EQ(bank.OpeningBalanceDebitCredit, QStringLiteral("DR"));
    struct Case {
        const char* what;
        std::function<Status(ThreadContext&)> write;
        QString title;
        QString text;
    };
    // Builds a write of an account that would otherwise pass, after one change, so each account
    // case breaks a single field.
    auto account = [](std::function<void(Account&)> change) {
        return [change](ThreadContext& c) {
            Account a = c.file<Account>().prime();
            a.AccountClass = "5";
            a.AccountNumber = "9000";
            a.AccountType = 2;
            change(a);
            return c.file<Account>().insert(a);
        };
    };
    // Each case must be refused with exactly this title and text; "expense" and "Dr" show the
    // lists match letter case exactly.
    const std::vector<Case> cases = {
        {"new income entry without a class",
         [](ThreadContext& c) {
             Income i = c.file<Income>().prime();
             return c.file<Income>().insert(i);
         },
         "Value Error",
         "The value of INC:IncomeClass must be in the list : 'Receipt','Write Off','Income','Capital','GST Refund',"
         "'Tax Refund','Personal','Other'."},
        {"expenditure class in small letters",
         [](ThreadContext& c) {
             Expenditure e;
             e.ExpenditureClass = "expense";
             e.ExpenditureType = "Cash";
             return c.file<Expenditure>().insert(e);
         },
         "Value Error",
         "The value of EXP:ExpenditureClass must be in the list : 'Expense','Capital','Pay GST','Pay Tax','Personal',"
         "'Depreciation','Matter Expense','Other'."},
        {"expenditure type Bitcoin",
         [](ThreadContext& c) {
             Expenditure e;
             e.ExpenditureClass = "Expense";
             e.ExpenditureType = "Bitcoin";
             return c.file<Expenditure>().insert(e);
         },
         "Value Error",
         "The value of EXP:ExpenditureType must be in the list : 'Cash','Cheque','Credit Card','Direct Deposit',"
         "'Money Order','Transfer','Other'."},
        {"account class 6", account([](Account& a) { a.AccountClass = "6"; }), "Value Error",
         "The value of ACC:AccountClass must be in the list : 'Asset','Liability','Equity','Income','Expense'."},
        {"account type 4", account([](Account& a) { a.AccountType = 4; }), "Value Error",
         "The value of 1 - Header 2 - Detail 3 - Bank Account must be in the list : 'Header','Detail','Detail - "
         "Cheque'."},
        {"balance side Dr", account([](Account& a) { a.OpeningBalanceDebitCredit = "Dr"; }), "Value Error",
         "The value of ACC:OpeningBalanceDebitCredit must be in the list : 'DR','CR'."},
        {"line of a missing entry",
         [bank](ThreadContext& c) {
             JournalItem l;
             // Journal 999 does not exist, so the line fails its reference check even though its
             // account exists.
             l.JournalId = 999;
             l.AccountCode = bank.AccountCode;
             l.DebitCredit = "DR";
             return c.file<JournalItem>().insert(l);
         },
         "Field contents error", "The value of JNI:JournalId must be found in the Journal file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status s = c.write(ctx);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.message, c.text);
    }

    // Two more refusals on one line: first an unknown account, then "Cr" instead of "DR"; each
    // step repairs the previous fault.
    const Journal j = addJournal(1);
    JournalItem l;
    l.JournalId = j.JournalId;
    l.AccountCode = 999;
    l.DebitCredit = QStringLiteral("DR");
    EXPECT_EQ(ctx.file<JournalItem>().insert(l).message,
              QStringLiteral("The value of JNI:AccountCode must be found in the Account file."));
    l.AccountCode = bank.AccountCode;
    l.DebitCredit = QStringLiteral("Cr");
    EXPECT_EQ(ctx.file<JournalItem>().insert(l).message,
              QStringLiteral("The value of JNI:DebitCredit must be in the list : 'DR','CR'."));
    // Of all these writes only the bank account was stored; the journal added above is not part of
    // this sum.
    EXPECT_EQ(scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM Income) + (SELECT COUNT(*) FROM Expenditure)"
                                    " + (SELECT COUNT(*) FROM JournalItem) + (SELECT COUNT(*) FROM Account)")),
              1);

    // A listed word followed by blanks is the word.
    Income i = ctx.file<Income>().prime();
    // Blanks trailing a listed word are accepted, and the insert raises an "Income" notice.
    i.IncomeClass = QStringLiteral("Receipt  ");
    EXPECT_TRUE(isOk(ctx.file<Income>().insert(i)));
    EXPECT_TRUE(notices.contains(QStringLiteral("Income")));
}

TEST_F(LedgerTablesTest, JournalLinesFollowTheirEntry)
{
    const Account a = addAccount(QStringLiteral("1"), QStringLiteral("1100"));
    const Account b = addAccount(QStringLiteral("4"), QStringLiteral("4100"));
    Journal j = addJournal(1);
    const Journal other = addJournal(2);
    // Two lines go to j and one to other, so the later checks can see j's lines move while other's
    // stays put.
    addLine(j.JournalId, a.AccountCode);
    addLine(j.JournalId, b.AccountCode);
    addLine(other.JournalId, a.AccountCode);

    {
        WriteTransaction tx(ctx);
        // Renumbering the journal through relate carries the new id 40 into both of its lines. The
        // removal that follows takes those lines with it and leaves other's line.
        j.JournalId = 40;
        ASSERT_TRUE(isOk(ctx.relate<Journal>().update(j)));
        ASSERT_TRUE(isOk(tx.commit()));
    }
    EXPECT_EQ(query(QStringLiteral("SELECT JournalId, COUNT(*) FROM JournalItem GROUP BY 1 ORDER BY 1")),
              (QStringList{QStringLiteral("%1|1").arg(other.JournalId), "40|2"}));
    ASSERT_TRUE(isOk(relateRemove(j)));
    EXPECT_EQ(query(QStringLiteral("SELECT JournalId FROM JournalItem")),
              QStringList{QString::number(other.JournalId)});
}

TEST_F(LedgerTablesTest, AccountsWithLinesOrChildrenStay)
{
    const Account header = addAccount(QStringLiteral("1"), QStringLiteral("1000"));
    // posted is a child of header and carries a journal line, so each is refused removal, header
    // for its child and posted for its line.
    const Account posted = addAccount(QStringLiteral("1"), QStringLiteral("1200"), header.AccountCode);
    addLine(addJournal(1).JournalId, posted.AccountCode);

    EXPECT_EQ(relateRemove(header).title, QStringLiteral("Cannot delete record!"));
    EXPECT_EQ(relateRemove(posted).title, QStringLiteral("Cannot delete record!"));

    // An account number is unique within its class only.
    addAccount(QStringLiteral("4"), QStringLiteral("1000"));
    // Class 4 has already taken number 1000 while class 1 also holds it, so only a second 1000
    // within class 1 is a duplicate.
    Account again = ctx.file<Account>().prime();
    again.AccountClass = QStringLiteral("1");
    again.AccountNumber = QStringLiteral("1000");
    again.AccountType = 2;
    EXPECT_EQ(ctx.file<Account>().insert(again).code, Status::Code::Duplicate);
}

TEST_F(LedgerTablesTest, DeletedIncomeTakesItsAllocationsAndMarksTheirMatters)
{
    std::vector<int32_t> marked;
    // Records each job whose invoice totals are marked for recalculation instead of recomputing
    // them.
    services().RecalcMatterInvoiceTotals = [&marked](ThreadContext&, int32_t job) {
        marked.push_back(job);
        return Status::ok();
    };
    Matter m1 = ctx.file<Matter>().prime();
    ASSERT_TRUE(isOk(ctx.file<Matter>().insert(m1)));
    Matter m2 = ctx.file<Matter>().prime();
    ASSERT_TRUE(isOk(ctx.file<Matter>().insert(m2)));
    Income receipt = ctx.file<Income>().prime();
    receipt.IncomeClass = QStringLiteral("Receipt");
    ASSERT_TRUE(isOk(ctx.file<Income>().insert(receipt)));
    for (auto [invoice, job] : {std::pair{1, m1.JobCode}, std::pair{2, m2.JobCode}}) {
        ReceiptAllocation r;
        r.ReceiptCode = receipt.IncomeCode;
        r.InvoiceCode = invoice;
        r.JobCode = job;
        ASSERT_TRUE(isOk(ctx.file<ReceiptAllocation>().insert(r)));
    }
    // Setup already marked matters and raised notices, so both are cleared to observe the removal
    // alone.
    marked.clear();
    notices.clear();

    // Removing the receipt must delete both allocations, mark each allocation's matter, and raise
    // only the "Income" notice.
    ASSERT_TRUE(isOk(relateRemove(receipt)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ReceiptAllocation")), 0);
    // Sorted because the order in which the two matters are marked is not part of what is checked.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<int32_t>{m1.JobCode, m2.JobCode}));
    EXPECT_EQ(notices, QStringList{"Income"});
}

TEST_F(LedgerTablesTest, ExpenditureFollowsItsWorkItem)
{
    Matter m = ctx.file<Matter>().prime();
    ASSERT_TRUE(isOk(ctx.file<Matter>().insert(m)));
    WorkItems w;
    w.JobCode = m.JobCode;
    w.QuantityType = QStringLiteral("F");
    ASSERT_TRUE(isOk(ctx.file<WorkItems>().insert(w)));
    auto pay = [this](int32_t item) {
        Expenditure e;
        e.WORKITEMCODE = item;
        e.ExpenditureClass = QStringLiteral("Matter Expense");
        e.ExpenditureType = QStringLiteral("Cheque");
        return ctx.file<Expenditure>().insert(e);
    };
    ASSERT_TRUE(isOk(pay(w.WORKITEMCODE)));
    EXPECT_TRUE(notices.contains(QStringLiteral("Expenses")));
    // A work item takes at most one expenditure, so a second payment naming it is a duplicate.
    EXPECT_EQ(pay(w.WORKITEMCODE).code, Status::Code::Duplicate);
    EXPECT_TRUE(isOk(pay(0)));
    EXPECT_TRUE(isOk(pay(0))); // payments without a work item are not in the key

    {
        WriteTransaction tx(ctx);
        // Renumbering the work item to 70 moves its payment along and leaves the two code-0
        // payments alone. Afterwards the work item cannot be removed while a payment still names
        // it.
        w.WORKITEMCODE = 70;
        ASSERT_TRUE(isOk(ctx.relate<WorkItems>().update(w)));
        ASSERT_TRUE(isOk(tx.commit()));
    }
    EXPECT_EQ(query(QStringLiteral("SELECT WORKITEMCODE FROM Expenditure ORDER BY 1")), (QStringList{"0", "0", "70"}));
    EXPECT_EQ(relateRemove(w).title, QStringLiteral("Cannot delete record!"));
}

} // namespace
} // namespace zarn::test
