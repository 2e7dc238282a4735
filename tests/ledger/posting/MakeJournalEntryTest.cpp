/*
 * Tests the routines that post, check and remove journal entries, and the batch that defers
 * balance writes, against a ledger fixture's data file. Each test either posts through the fixture
 * helpers or calls the routines directly inside a WriteTransaction, then reads back account
 * balances, Journal and JournalItem rows and the prompts the routines recorded. A balance read
 * through balance() is signed, debit positive and credit negative, while the stored OpeningBalance
 * holds its size with a separate DR or CR side. Messages are checked by both title and text, and
 * some are only delivered once the caller's transaction has ended.
 */
#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/DateTime.h"
#include "tests/common/HeldDataFile.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/UnreadableTable.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {
namespace {

// Adds nothing of its own; the tests rely on LedgerFixture's helpers such as post, remove,
// setBalance, balance, account, journals, items, prompts, ctx, file and day.
class MakeJournalEntryTest : public LedgerFixture {};

// Expected prompt title and texts that several cases share: kBadDate for both date refusals, and
// kNoTransaction for the outside-a-transaction and failed-lock tests.
const QString kMakeTitle = QStringLiteral("Make Journal Entry");
const QString kBadDate = QStringLiteral(
    "The date of the entry is not a valid date. It must be between December 29, 1800 and December 31, 9999.");

const QString kNoTransaction = QStringLiteral(
    "The files must be open and there must be an active transaction before calling this procedure, making sure "
    "that the files Journal and JournalItem are included!");

TEST_F(MakeJournalEntryTest, ThreeItemsMoveEachBalanceAndChangeSideAcrossZero)
{
    setBalance(kBank, money(-3000));       // 30.00 CR before
    setBalance(kConsultancy, money(5000)); // 50.00 DR before
    // Debits of 100.00 and 10.00 balance the single 110.00 credit; a non-zero answer is the new
    // journal's number.
    const int32_t id = post({{kBank, money(10000)}, {kInsurance, money(1000)}}, {{kConsultancy, money(11000)}});
    ASSERT_NE(id, 0);
    EXPECT_EQ(items(), 3);
    // Each expected OpeningBalance is the size of the balance, and the side is given separately,
    // so consultancy's -60.00 is stored as 6000 cents CR.
    for (const auto& [code, amount, side] :
         {std::tuple{kBank, int64_t(7000), "DR"}, std::tuple{kInsurance, int64_t(1000), "DR"},
          std::tuple{kConsultancy, int64_t(6000), "CR"}}) {
        SCOPED_TRACE(code);
        const Account a = account(code);
        EXPECT_EQ(a.OpeningBalance, money(amount));
        EXPECT_EQ(a.OpeningBalanceDebitCredit, QString::fromLatin1(side));
    }
    // Back to exactly nothing: zero is a debit balance.
    ASSERT_NE(post({{kConsultancy, money(6000)}}, {{kBank, money(6000)}}), 0);
    EXPECT_EQ(account(kConsultancy).OpeningBalance, money(0));
    EXPECT_EQ(account(kConsultancy).OpeningBalanceDebitCredit, QStringLiteral("DR"));

    // The journal row is found by the number the first post returned, and both it and its item
    // carry the entry's date.
    const auto j = test::fetched(ctx->file<Journal>(), Journal::JournalKey, {id});
    ASSERT_TRUE(j.has_value());
    EXPECT_EQ(j->Date, day);
    // Items are keyed by journal number and account code; a newly written item has ReconciledDate
    // 0.
    const auto item = test::fetched(ctx->file<JournalItem>(), JournalItem::JournalItemKey, {id, kConsultancy});
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->DebitCredit, QStringLiteral("CR"));
    EXPECT_EQ(item->Date, day);
    EXPECT_EQ(item->ReconciledDate, 0);
}

// Every refusal answers 0, says what it says, and leaves nothing once the
// caller rolls back.
TEST_F(MakeJournalEntryTest, RefusalsAnswerZeroWithTheirMessageAndLeaveNothing)
{
    // With the accounts closed at day, the cases use day + 1 unless they are testing the close
    // itself.
    setCloseDate(day);
    struct Case {
        const char* name;
        PostingQueue debits, credits;
        int32_t date;
        // A blank text means the case must record no prompt at all.
        QString title, text; // no message when the text is blank
    };
    const QString headerText = QStringLiteral("Account 1-0000 Assets is a header and cannot be posted to! Aborting.");
    // Refusals covered: unbalanced totals (silent), account code 0 or an unknown code on either
    // side, a header account even at zero with no credits, the close date and earlier, totals that
    // only differ after rounding (0.005 + 0.005 stored as 0.01 + 0.01 = 0.02 against 0.01, which
    // is silent), a date of 0, and a date past the valid range.
    const Case cases[] = {
        {"unequal totals", {{kBank, money(10000)}}, {{kConsultancy, money(9999)}}, day + 1, {}, {}},
        {"missing credit account",
         {{kBank, money(100)}},
         {{0, money(100)}},
         day + 1,
         QStringLiteral("Make Journal Entry"),
         QStringLiteral("The account that is being CR'd to does not exist. Please check that you have specified a "
                        "valid account and that the standard accounts (System Setup) are configured properly.||This "
                        "Journal Entry will be aborted.")},
        {"account that does not exist",
         {{9999, money(100)}},
         {{kBank, money(100)}},
         day + 1,
         QStringLiteral("Make Journal Entry"),
         QStringLiteral("The account that is being DR'd to does not exist. Please check that you have specified a "
                        "valid account and that the standard accounts (System Setup) are configured properly.||This "
                        "Journal Entry will be aborted.")},
        {"header account, even for nothing",
         {{kAssets, money(0)}},
         {},
         day + 1,
         QStringLiteral("Make Journal Entry"),
         headerText},
        {"on the close date",
         {{kBank, money(100)}},
         {{kConsultancy, money(100)}},
         day,
         QStringLiteral("Make Journal Entry"),
         QStringLiteral(
             "The accounts were closed as at the March 15, 2024. You cannot add items on or before this date")},
        {"before the close date",
         {{kBank, money(100)}},
         {{kConsultancy, money(100)}},
         day - 30,
         QStringLiteral("Make Journal Entry"),
         QStringLiteral(
             "The accounts were closed as at the March 15, 2024. You cannot add items on or before this date")},
        // Balanced as given, not as written: each half cent is stored as a cent.
        {"totals unequal once rounded",
         {{kBank, Decimal(5, 3)}, {kInsurance, Decimal(5, 3)}},
         {{kConsultancy, money(1)}},
         day + 1,
         {},
         {}},
        {"no date", {{kBank, money(100)}}, {{kConsultancy, money(100)}}, 0, kMakeTitle, kBadDate},
        {"past the last date", {{kBank, money(100)}}, {{kConsultancy, money(100)}}, 99999999, kMakeTitle, kBadDate},
    };
    // Each case runs in its own WriteTransaction, which leaves scope without a commit, so whatever
    // the routine wrote is rolled back before the counts are read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that only this case's prompt is compared, and so the empty check for
        // silent refusals is meaningful.
        prompts().clear();
        {
            WriteTransaction tx(*ctx);
            EXPECT_EQ(MakeJournalEntry(*ctx, QStringLiteral("x"), JournalLink::Expenditure, 7, c.date, c.debits,
                                       c.credits),
                      0);
        }
        if (c.text.isEmpty()) {
            EXPECT_TRUE(prompts().messages().empty());
        } else {
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages()[0].title, c.title);
            EXPECT_EQ(prompts().messages()[0].text, c.text);
        }
        // Zero journals, zero items and untouched balances show the refusal left nothing after
        // rollback, whatever stage it reached.
        EXPECT_EQ(journals(), 0);
        EXPECT_EQ(items(), 0);
        EXPECT_EQ(balance(kBank), money(0));
        EXPECT_EQ(balance(kConsultancy), money(0));
    }
    // The day after the close is open.
    prompts().clear();
    // The day after the close date is accepted without any message.
    EXPECT_NE(post({{kBank, money(100)}}, {{kConsultancy, money(100)}}, day + 1), 0);
    EXPECT_TRUE(prompts().messages().empty());
}

// Bank on both sides passes the early checks but is refused when its second item is written, and
// the message names the journal number the entry would have used.
TEST_F(MakeJournalEntryTest, OneAccountOnBothSidesFailsOnItsSecondItemNamingTheEntry)
{
    WriteTransaction tx(*ctx);
    // Read before the call so the expected text can quote the number the refused entry would have
    // used.
    const int64_t next = ctx->file<Journal>().nextNumber(Journal::JournalKey);
    EXPECT_EQ(MakeJournalEntry(*ctx, QStringLiteral("x"), JournalLink::Expenditure, 7, day, {{kBank, money(500)}},
                               {{kBank, money(500)}}),
              0);
    // The refused entry took itself back; the caller's transaction is still good.
    EXPECT_EQ(journals(), 0);
    // The refused entry undid its own writes, but the transaction stays usable, as the next
    // successful entry in it shows.
    EXPECT_EQ(balance(kBank), money(0));
    // A second entry on the same transaction, with bank credited against telephone, succeeds and
    // is the one the commit keeps.
    EXPECT_NE(MakeJournalEntry(*ctx, QStringLiteral("y"), JournalLink::Expenditure, 7, day, {{kBank, money(500)}},
                               {{kTelephone, money(500)}}),
              0);
    // Its message waits until the transaction has ended, under the routine's title.
    EXPECT_TRUE(prompts().messages().empty());
    // The deferred message from the refused entry is delivered only on commit.
    EXPECT_TRUE(tx.commit().isOk());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Make Journal Entry"));
    // The tail names the journal number, the account, the link type (3 for the Expenditure link
    // used here) and the link code 7.
    EXPECT_TRUE(prompts().messages()[0].text.endsWith(
        QStringLiteral(" : JRN %1 : ACC %2 : LNK 3 : CODE 7").arg(next).arg(kBank)))
        << prompts().messages()[0].text.toStdString();
    // Only the second entry survives: one journal, and bank at 500.00.
    EXPECT_EQ(journals(), 1);
    EXPECT_EQ(balance(kBank), money(500));
}

// The insurance line of 0 writes no item, so only the bank and consultancy items exist. Two lists
// that are both empty still make a journal with no items.
TEST_F(MakeJournalEntryTest, ZeroLinesEmptyListsAndAGeneralJournalEntryFilingItsOwnNumber)
{
    // A zero line writes nothing but still counts towards its side's total.
    const int32_t id = post({{kBank, money(100)}, {kInsurance, money(0)}}, {{kConsultancy, money(100)}}, 0,
                            JournalLink::Expenditure, 12);
    ASSERT_NE(id, 0);
    EXPECT_EQ(items(), 2);
    EXPECT_EQ(balance(kInsurance), money(0));

    const int32_t empty = post({}, {}, 0, JournalLink::Invoice, 3);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(items(), 2);

    // With a general journal link and code 0, each entry files its own number as LINKCODE with
    // LinkType 6. Posting two shows that each gets its own number rather than a shared one.
    const int32_t gj = post({{kBank, money(100)}}, {{kConsultancy, money(100)}}, 0, JournalLink::GeneralJournal, 0);
    const int32_t gj2 = post({{kBank, money(100)}}, {{kConsultancy, money(100)}}, 0, JournalLink::GeneralJournal, 0);
    for (int32_t n : {gj, gj2}) {
        const auto j = test::fetched(ctx->file<Journal>(), Journal::JournalKey, {n});
        ASSERT_TRUE(j.has_value());
        EXPECT_EQ(j->LINKCODE, n);
        EXPECT_EQ(j->LinkType, 6);
    }
    EXPECT_TRUE(prompts().messages().empty());
}

// With no transaction open, the call answers 0. Its prompt is cleared before the removal, so only
// the removal's message is checked.
TEST_F(MakeJournalEntryTest, OutsideATransactionNothingIsWritten)
{
    EXPECT_EQ(MakeJournalEntry(*ctx, QStringLiteral("x"), JournalLink::GeneralJournal, 0, day, {{kBank, money(100)}},
                               {{kConsultancy, money(100)}}),
              0);
    const int32_t id = post({{kBank, money(100)}}, {{kConsultancy, money(100)}});
    ASSERT_NE(id, 0);
    prompts().clear();
    // Removal outside a transaction is refused with the same text and the "Make Journal Entry"
    // title, and the posted entry and bank balance stay as they were.
    EXPECT_EQ(RemoveJournalEntry(*ctx, JournalLink::JournalId, id), 0);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Make Journal Entry"));
    EXPECT_EQ(prompts().messages()[0].text, kNoTransaction);
    EXPECT_EQ(journals(), 1);
    EXPECT_EQ(balance(kBank), money(100));
}

// A second ThreadContext's write transaction holds the lock, so this context's WriteTransaction
// converts to false and the posting sees no active transaction.
TEST_F(MakeJournalEntryTest, ALockThatDoesNotClearIsNoTransaction)
{
    // Another connection holds the write lock: this context's BEGIN fails.
    {
        ThreadContext other;
        WriteTransaction holder(other);
        ASSERT_TRUE(holder);
        WriteTransaction tx(*ctx);
        ASSERT_FALSE(tx);
        EXPECT_EQ(MakeJournalEntry(*ctx, QStringLiteral("x"), JournalLink::GeneralJournal, 0, day,
                                   {{kBank, money(100)}}, {{kConsultancy, money(100)}}),
                  0);
    }
    // Said once the holder's transaction (on this thread) has ended.
    ASSERT_FALSE(prompts().messages().empty());
    // back() is checked because other prompts may have been recorded before the no-transaction
    // message.
    EXPECT_EQ(prompts().messages().back().text, kNoTransaction);
}

// Marks an item reconciled or closed, or the journal closed, then checks that removal is refused
// with the matching text and leaves every row and balance in place.
TEST_F(MakeJournalEntryTest, ClosedOrReconciledItemsBlockRemovalAndTheCheckWritesNothing)
{
    const QString reconciled = QStringLiteral(
        "This item cannot be removed or edited as it relates to a transaction that has already been reconciled");
    const QString closed = QStringLiteral("This item cannot be removed or edited as it relates to a transaction that "
                                          "occured in an already closed financial period");
    struct Case {
        const char* name;
        bool itemReconciled, itemClosed, journalClosed;
        QString text;
        // A closed journal alone still lets the check answer 1, yet the removal is refused with
        // the closed text.
        uint8_t canChange; // what CanChangeJournalEntry answers (it does not read the entry's own mark)
    };
    const Case cases[] = {
        {"reconciled item", true, false, false, reconciled, 0},
        {"closed item", false, true, false, closed, 0},
        {"closed entry", false, false, true, closed, 1},
    };
    // Incremented before each case, so every case posts under its own Income link code and cannot
    // find an earlier case's entry.
    int32_t code = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++code;
        const int32_t id = post({{kBank, money(2500)}}, {{kConsultancy, money(2500)}}, 0, JournalLink::Income, code);
        ASSERT_NE(id, 0);
        {
            WriteTransaction tx(*ctx);
            if (c.itemReconciled || c.itemClosed) {
                // The second item (by account code) carries the mark, so the first is undone before the refusal.
                auto item = test::fetched(ctx->file<JournalItem>(), JournalItem::JournalItemKey, {id, kConsultancy});
                ASSERT_TRUE(item.has_value());
                // Only the consultancy item is changed, so the bank item, which is undone first,
                // proves the undo is reversed when the refusal comes.
                item->ReconciledDate = c.itemReconciled ? day : 0;
                item->Closed = c.itemClosed ? 1 : 0;
                ASSERT_TRUE(ctx->file<JournalItem>().update(*item).isOk());
            }
            if (c.journalClosed) {
                auto j = test::fetched(ctx->file<Journal>(), Journal::JournalKey, {id});
                j->Closed = 1;
                ASSERT_TRUE(ctx->file<Journal>().update(*j).isOk());
            }
            ASSERT_TRUE(tx.commit().isOk());
        }
        // Holding the bank row's version lets the test prove the check wrote nothing to the
        // account.
        const Account bankBefore = account(kBank);
        prompts().clear();
        EXPECT_EQ(CanChangeJournalEntry(*ctx, JournalLink::Income, code), c.canChange);
        // A refusal from the check comes with one prompt, and permission comes with none.
        EXPECT_EQ(prompts().messages().size(), c.canChange ? 0u : 1u);
        EXPECT_EQ(account(kBank).zRow.version, bankBefore.zRow.version);

        prompts().clear();
        // Removal answers 0 with one prompt under the removal's title, and afterwards the bank
        // balance and bank item are exactly as before.
        EXPECT_EQ(remove(JournalLink::Income, code), 0);
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Remove Jouranl Entry"));
        EXPECT_EQ(prompts().messages()[0].text, c.text);
        EXPECT_EQ(balance(kBank), bankBefore.OpeningBalance);
        EXPECT_TRUE(test::fetched(ctx->file<JournalItem>(), JournalItem::JournalItemKey, {id, kBank}).has_value());
    }
    prompts().clear();
    // When no entry exists for the link, the check answers 1 and the removal answers 0, both
    // without any prompt.
    EXPECT_EQ(CanChangeJournalEntry(*ctx, JournalLink::Expenditure, 999), 1);
    EXPECT_EQ(remove(JournalLink::Expenditure, 999), 0);
    EXPECT_TRUE(prompts().messages().empty());
}

// Worked example: bank starts at 123.45 and becomes 233.45 after the 110.00 debit. Removal brings
// it back to 123.45 and GST to 0, and posting the same entry again under Income code 5 restores
// every value recorded in after.
TEST_F(MakeJournalEntryTest, RemoveThenRepostLeavesEveryBalanceAsItWas)
{
    setBalance(kBank, money(12345));
    const PostingQueue debits{{kBank, money(11000)}};
    const PostingQueue credits{{kConsultancy, money(10000)}, {kGSTPayable, money(1000)}};
    ASSERT_NE(post(debits, credits, 0, JournalLink::Income, 5), 0);
    std::map<int32_t, Decimal> after;
    for (int32_t code : {kBank, kConsultancy, kGSTPayable})
        after[code] = balance(code);
    {
        WriteTransaction tx(*ctx);
        // Removal and reposting share one transaction, and balances read inside it already reflect
        // each step.
        ASSERT_EQ(RemoveJournalEntry(*ctx, JournalLink::Income, 5), 1);
        EXPECT_EQ(balance(kBank), money(12345));
        EXPECT_EQ(balance(kGSTPayable), money(0));
        ASSERT_NE(MakeJournalEntry(*ctx, QStringLiteral("again"), JournalLink::Income, 5, day, debits, credits), 0);
        ASSERT_TRUE(tx.commit().isOk());
    }
    for (const auto& [code, value] : after)
        EXPECT_EQ(balance(code), value) << code;
    // The repost replaces the removed entry, so one journal remains.
    EXPECT_EQ(journals(), 1);

    // A general journal entry is removed by its number.
    const int32_t gj = post({{kInsurance, money(300)}}, {{kBank, money(300)}});
    // With JournalId as the link type, the code is the journal number itself. Removal answers 1,
    // clears insurance and deletes the journal row.
    EXPECT_EQ(remove(JournalLink::JournalId, gj), 1);
    EXPECT_EQ(balance(kInsurance), money(0));
    EXPECT_FALSE(test::fetched(ctx->file<Journal>(), Journal::JournalKey, {gj}).has_value());
}

TEST_F(MakeJournalEntryTest, LinkNotesComeFromTheExpenditureOrIncome)
{
    // Expenditure 40's note has trailing spaces, and the expected text shows them trimmed after ":
    // ".
    Expenditure e = ctx->file<Expenditure>().prime();
    e.EXPENDITURECODE = 40;
    e.Note = QStringLiteral("Toner  ");
    e.ExpenditureClass = QStringLiteral("Expense");
    e.ExpenditureType = QStringLiteral("Cash");
    e.BankAccountCode = kBank;
    e.ExpenseAccountCode = kInsurance;
    e.Date = day;
    {
        WriteTransaction tx(*ctx);
        const Status s = ctx->file<Expenditure>().insert(e);
        ASSERT_TRUE(s.isOk()) << s.message.toStdString();
        ASSERT_TRUE(tx.commit().isOk());
    }
    // Journal posted under Expenditure 40, so the JournalId case can reach the same expenditure
    // through the journal number.
    const int32_t id = post({{kInsurance, money(300)}}, {{kBank, money(300)}}, 0, JournalLink::Expenditure, 40);
    struct Case {
        uint8_t type;
        int32_t code;
        QString expected;
    };
    // Expenditure and JournalId links append " : Toner", while Invoice and Income links with code
    // 40 leave the text as it was. Every case returns true.
    for (const Case& c : {Case{JournalLink::Expenditure, 40, QStringLiteral("Spend Money; Expense : Toner")},
                          Case{JournalLink::JournalId, id, QStringLiteral("Spend Money; Expense : Toner")},
                          Case{JournalLink::Invoice, 40, QStringLiteral("Spend Money; Expense ")},
                          Case{JournalLink::Income, 40, QStringLiteral("Spend Money; Expense ")}}) {
        QString d = QStringLiteral("Spend Money; Expense ");
        EXPECT_TRUE(AppendJournalLinkNote(*ctx, d, c.type, c.code));
        EXPECT_EQ(d, c.expected) << int(c.type);
    }
}

// A journal that cannot be read is neither "may change" nor "no entry":
// the check and the removal refuse with the file error, and nothing moves.
// The removal reads inside the caller's transaction, where only the file
// itself can fail it; the lock of another station reaches the check made
// before a change. (The table is taken away while the context's connection is
// open: a connection opened afterwards would make it again, empty.)
TEST_F(MakeJournalEntryTest, AJournalThatCannotBeReadIsNeitherChangeableNorAbsent)
{
    // The entry to be blocked: telephone debited and bank credited 11.00 under Expenditure 40.
    ASSERT_NE(post({{kTelephone, money(1100)}}, {{kBank, money(1100)}}, 0, JournalLink::Expenditure, 40), 0);
    // Accepts either a read error or another station's lock, under the removal title, as the
    // latest prompt.
    const auto fileErrorShown = [] {
        const auto& m = prompts().messages();
        return !m.empty() && m.back().title == QStringLiteral("Remove Jouranl Entry")
               && (m.back().text.startsWith(QStringLiteral("An error ("))
                   || m.back().text.startsWith(QStringLiteral("A record held by another station")));
    };
    {
        // While the Journal table is unreadable, both the check and the removal answer 0 with a
        // file error rather than treating the entry as changeable or absent.
        UnreadableTable journal(file->path(), QStringLiteral("Journal"));
        ASSERT_TRUE(journal.hidden()) << journal.error().toStdString();
        prompts().clear();
        EXPECT_EQ(CanChangeJournalEntry(*ctx, JournalLink::Expenditure, 40), 0);
        EXPECT_TRUE(fileErrorShown()) << prompts().shown().join(u'\n').toStdString();
        prompts().clear();
        EXPECT_EQ(remove(JournalLink::Expenditure, 40), 0);
        EXPECT_TRUE(fileErrorShown()) << prompts().shown().join(u'\n').toStdString();
    }
    {
        // The context is closed before another holder takes the data file, and the busy timeout is
        // lowered so the check gives up quickly on the lock; it is raised again once the file is
        // released.
        ASSERT_TRUE(ctx->close());
        setBusyTimeout(50);
        HeldDataFile other(file->path());
        ASSERT_TRUE(other.held());
        prompts().clear();
        EXPECT_EQ(CanChangeJournalEntry(*ctx, JournalLink::Expenditure, 40), 0);
        EXPECT_TRUE(fileErrorShown()) << prompts().shown().join(u'\n').toStdString();
        other.release();
        setBusyTimeout(1000);
    }
    // Nothing moved: one journal, two items, and bank still 11.00 CR. Once the file is readable
    // again, the check answers 1.
    EXPECT_EQ(journals(), 1);
    EXPECT_EQ(items(), 2);
    EXPECT_EQ(balance(kBank), money(-1100));
    EXPECT_EQ(CanChangeJournalEntry(*ctx, JournalLink::Expenditure, 40), 1);
}

// Postings and removals at random, some rolled back: every account's balance
// moves by exactly the signed sum of its items, and every entry balances.
TEST_F(MakeJournalEntryTest, RandomPostingsAndRemovalsKeepBalancesEqualToTheJournal)
{
    // Six accounts against at most five lines per entry, so every account in an entry is distinct
    // and no account appears on both sides.
    const int32_t accounts[] = {kBank, kReceivables, kGSTPayable, kConsultancy, kInsurance, kTelephone};
    setBalance(kReceivables, money(77777)); // set on the form: not from the journal
    std::map<int32_t, Decimal> opening;
    for (int32_t a : accounts)
        opening[a] = balance(a);
    // A fixed seed makes every run draw the same rounds.
    std::mt19937 random(20260101);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<int32_t> posted;
    // 200 rounds, each in its own transaction. When entries exist, about one round in four removes
    // a random one by its journal number.
    for (int round = 0; round < 200; ++round) {
        WriteTransaction tx(*ctx);
        if (!posted.empty() && pick(0, 3) == 0) {
            const std::size_t at = std::size_t(pick(0, int(posted.size()) - 1));
            ASSERT_EQ(RemoveJournalEntry(*ctx, JournalLink::JournalId, posted[at]), 1);
            posted.erase(posted.begin() + std::ptrdiff_t(at));
        } else {
            std::vector<int32_t> pool(std::begin(accounts), std::end(accounts));
            std::shuffle(pool.begin(), pool.end(), random);
            // 2 to 5 lines: all but the last are debits from -50.00 to 5000.00 (negative amounts
            // are allowed), and the last account is credited their total, so every entry balances.
            const int lines = pick(2, 5);
            PostingQueue debits, credits;
            Decimal total(0, 2);
            for (int i = 0; i < lines - 1; ++i) {
                const Decimal amount = money(pick(-5000, 500000));
                debits.push_back({pool[std::size_t(i)], amount});
                total += amount;
            }
            credits.push_back({pool[std::size_t(lines - 1)], total});
            const int32_t id = MakeJournalEntry(*ctx, QStringLiteral("r"), JournalLink::GeneralJournal, 0,
                                                day + pick(0, 400), debits, credits);
            ASSERT_NE(id, 0);
            // About one posted entry in ten skips the commit, so its transaction is destroyed and
            // it is not recorded in posted.
            if (pick(0, 9) == 0)
                continue; // rolled back: neither entry nor balances stay
            posted.push_back(id);
        }
        ASSERT_TRUE(tx.commit().isOk());
    }
    // Each account's change since the start must equal its items' signed sum, with CR negative,
    // and the stored size must never be negative.
    for (int32_t a : accounts) {
        Decimal sum(0, 2);
        for (const JournalItem& i : test::rowsOf(ctx->file<JournalItem>(), JournalItem::AccountKey, {a}))
            sum += i.DebitCredit == QLatin1String("CR") ? -i.Amount : i.Amount;
        EXPECT_EQ(balance(a) - opening[a], sum) << a;
        EXPECT_GE(account(a).OpeningBalance.sign(), 0);
    }
    EXPECT_EQ(journals(), int64_t(posted.size()));
    // The number of journals matches the surviving entries, and each entry's items net to zero.
    for (int32_t id : posted) {
        Decimal net(0, 2);
        for (const JournalItem& i : test::rowsOf(ctx->file<JournalItem>(), JournalItem::JournalItemKey, {id}))
            net += i.DebitCredit == QLatin1String("CR") ? -i.Amount : i.Amount;
        EXPECT_TRUE(net.isZero()) << id;
    }
}

// A batch of postings and removals in one transaction, refusals among them:
// the stored balances stay as they were until the batch is finished, then
// each account has moved by exactly the signed sum of its items.
TEST_F(MakeJournalEntryTest, ABatchWritesEachBalanceOnceAsTheItemsSum)
{
    // Same accounts as above, with a credit start on receivables and one entry posted before the
    // batch that the batch may later remove.
    const int32_t accounts[] = {kBank, kReceivables, kGSTPayable, kConsultancy, kInsurance, kTelephone};
    setBalance(kReceivables, money(-77777));
    const int32_t earlier = post({{kInsurance, money(2500)}}, {{kBank, money(2500)}});
    ASSERT_NE(earlier, 0);
    std::map<int32_t, Decimal> before;
    for (int32_t a : accounts)
        before[a] = balance(a);
    // The signed sums of items that existed before the batch, so the final check compares only
    // what the batch added or removed.
    std::map<int32_t, Decimal> itemsBefore;
    for (int32_t a : accounts)
        for (const JournalItem& i : test::rowsOf(ctx->file<JournalItem>(), JournalItem::AccountKey, {a}))
            itemsBefore[a] += i.DebitCredit == QLatin1String("CR") ? -i.Amount : i.Amount;

    std::mt19937 random(20261213);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    {
        WriteTransaction tx(*ctx);
        // Inside the transaction the batch holds back balance writes until finish().
        PostingBatch batch(*ctx);
        std::vector<int32_t> posted{earlier};
        for (int round = 0; round < 150; ++round) {
            // About one round in five removes an entry; earlier is among the candidates.
            if (!posted.empty() && pick(0, 4) == 0) {
                const std::size_t at = std::size_t(pick(0, int(posted.size()) - 1));
                ASSERT_EQ(RemoveJournalEntry(*ctx, JournalLink::JournalId, posted[at]), 1);
                posted.erase(posted.begin() + std::ptrdiff_t(at));
                continue;
            }
            std::vector<int32_t> pool(std::begin(accounts), std::end(accounts));
            std::shuffle(pool.begin(), pool.end(), random);
            const int lines = pick(2, 4);
            PostingQueue debits, credits;
            Decimal total(0, 2);
            for (int i = 0; i < lines - 1; ++i) {
                const Decimal amount = money(pick(-5000, 500000));
                debits.push_back({pool[std::size_t(i)], amount});
                total += amount;
            }
            // Now and then a refusal after some items were written: a
            // header on the credit side, credits a cent short, or a debit
            // account credited too.
            const int spoil = pick(0, 9);
            credits.push_back(
                {spoil == 0 ? kAssets : pool[std::size_t(lines - 1)], spoil == 1 ? total - money(1) : total});
            if (spoil == 2)
                credits.push_back({pool[0], money(0) - debits[0].AMOUNT});
            const int32_t id = MakeJournalEntry(*ctx, QStringLiteral("b"), JournalLink::GeneralJournal, 0,
                                                day + pick(0, 400), debits, credits);
            if (spoil <= 2) {
                EXPECT_EQ(id, 0) << round;
                continue;
            }
            ASSERT_NE(id, 0);
            posted.push_back(id);
        }
        // Until finish() runs, no stored balance has changed, whatever was posted or removed.
        for (int32_t a : accounts)
            EXPECT_EQ(balance(a), before[a]) << "written before the batch finished: " << a;
        // finish() writes the deferred balances and must succeed before the commit.
        ASSERT_TRUE(batch.finish().isOk());
        ASSERT_TRUE(tx.commit().isOk());
        // No refused entry left a fragment: every entry stored balances.
        EXPECT_EQ(journals(), int(posted.size()));
        for (int32_t id : posted) {
            Decimal net(0, 2);
            for (const JournalItem& i : test::rowsOf(ctx->file<JournalItem>(), JournalItem::JournalItemKey, {id}))
                net += i.DebitCredit == QLatin1String("CR") ? -i.Amount : i.Amount;
            EXPECT_TRUE(net.isZero()) << id;
        }
    }
    for (int32_t a : accounts) {
        Decimal sum(0, 2);
        for (const JournalItem& i : test::rowsOf(ctx->file<JournalItem>(), JournalItem::AccountKey, {a}))
            sum += i.DebitCredit == QLatin1String("CR") ? -i.Amount : i.Amount;
        // Each account's movement across the batch equals the change in its items' signed sum, and
        // its stored size stays non-negative.
        EXPECT_EQ(balance(a) - before[a], sum - itemsBefore[a]) << a;
        EXPECT_GE(account(a).OpeningBalance.sign(), 0);
    }
}

// Items an entry left behind when it went (a damaged file) are not taken over
// by the next entry given its number, in a batch or not.
TEST_F(MakeJournalEntryTest, ANewEntryClearsItemsLeftUnderItsNumber)
{
    // Runs once without a batch and once with one. The second pass posts a fresh entry, so it has
    // its own number to lose.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        // After posting, raw SQL deletes only the Journal row, leaving its insurance and telephone
        // items behind.
        const int32_t gone = post({{kInsurance, money(700)}}, {{kTelephone, money(700)}});
        ASSERT_NE(gone, 0);
        ASSERT_EQ(ctx->connection(nullptr)->exec(
                      QStringLiteral(R"(DELETE FROM "Journal" WHERE "JournalId" = %1)").arg(gone).toUtf8()),
                  0);
        WriteTransaction tx(*ctx);
        std::optional<PostingBatch> batch;
        if (batched)
            batch.emplace(*ctx);
        const int32_t id = MakeJournalEntry(*ctx, QStringLiteral("x"), JournalLink::GeneralJournal, 0, day,
                                            {{kBank, money(300)}}, {{kConsultancy, money(300)}});
        // The next entry is given the same number the deleted journal had.
        ASSERT_EQ(id, gone);
        if (batch) {
            ASSERT_TRUE(batch->finish().isOk());
        }
        // Ends the batch, if there was one, before the commit.
        batch.reset();
        ASSERT_TRUE(tx.commit().isOk());
        // Sorted codes are compared with a min/max pair, so the check holds whichever of bank and
        // consultancy has the lower code. Only the new entry's two accounts may remain under the
        // number.
        std::vector<int32_t> accounts;
        for (const JournalItem& i : test::rowsOf(ctx->file<JournalItem>(), JournalItem::JournalItemKey, {id}))
            accounts.push_back(i.AccountCode);
        std::sort(accounts.begin(), accounts.end());
        EXPECT_EQ(accounts, (std::vector<int32_t>{std::min(kBank, kConsultancy), std::max(kBank, kConsultancy)}));
    }
}

// In a batch an entry that passed its checks goes without a savepoint of its
// own: a failure once it has begun writing fails the whole transaction, so
// no fragment of it can be committed.
TEST_F(MakeJournalEntryTest, AFailureMidEntryInABatchFailsTheWholeTransaction)
{
    ASSERT_NE(post({{kInsurance, money(2500)}}, {{kBank, money(2500)}}), 0);
    {
        // With JournalItem unreadable, the entry fails once it starts writing items. Inside a
        // batch it has no savepoint of its own, so the commit must fail too.
        UnreadableTable items(file->path(), QStringLiteral("JournalItem"));
        ASSERT_TRUE(items.hidden()) << qPrintable(items.error());
        WriteTransaction tx(*ctx);
        PostingBatch batch(*ctx);
        EXPECT_EQ(MakeJournalEntry(*ctx, QStringLiteral("x"), JournalLink::Expenditure, 7, day,
                                   {{kInsurance, money(100)}}, {{kBank, money(100)}}),
                  0);
        (void)batch.finish();
        EXPECT_FALSE(tx.commit().isOk());
    }
    // Only the entry posted before the batch remains, with its two items and insurance at 25.00.
    EXPECT_EQ(journals(), 1);
    EXPECT_EQ(items(), 2);
    EXPECT_EQ(balance(kInsurance), money(2500));
}

// Where a batch holds nothing or ends without finish().
TEST_F(MakeJournalEntryTest, ABatchOutsideATransactionOrUnfinishedStillMovesTheBalances)
{
    const PostingQueue debits{{kInsurance, money(1000)}}, credits{{kBank, money(1000)}};
    {
        // A batch made before the transaction begins defers nothing, so the posting's balances are
        // written at once.
        PostingBatch early(*ctx); // no transaction yet: holds nothing
        WriteTransaction tx(*ctx);
        ASSERT_NE(MakeJournalEntry(*ctx, QStringLiteral("x"), JournalLink::GeneralJournal, 0, day, debits, credits), 0);
        EXPECT_EQ(balance(kInsurance), money(1000)); // written at once
        ASSERT_TRUE(tx.commit().isOk());
    }
    {
        WriteTransaction tx(*ctx);
        {
            PostingBatch batch(*ctx);
            // Of two nested batches, the first holds the postings. Insurance stays at 10.00 until
            // both go out of scope unfinished, which writes it as 20.00.
            PostingBatch second(*ctx); // the first one holds the postings
            ASSERT_NE(MakeJournalEntry(*ctx, QStringLiteral("y"), JournalLink::GeneralJournal, 0, day, debits, credits),
                      0);
            EXPECT_EQ(balance(kInsurance), money(1000));
        } // ended unfinished: the balances are written then
        EXPECT_EQ(balance(kInsurance), money(2000));
        ASSERT_TRUE(tx.commit().isOk());
    }
    {
        // This batch is finished, but the transaction is never committed, so its posting and
        // balance are rolled back.
        WriteTransaction tx(*ctx);
        PostingBatch batch(*ctx);
        ASSERT_NE(MakeJournalEntry(*ctx, QStringLiteral("z"), JournalLink::GeneralJournal, 0, day, debits, credits), 0);
        ASSERT_TRUE(batch.finish().isOk());
        // rolled back with its transaction
    }
    // Only the first two entries remain: insurance at 20.00 DR, bank at 20.00 CR, and two
    // journals.
    EXPECT_EQ(balance(kInsurance), money(2000));
    EXPECT_EQ(balance(kBank), money(-2000));
    EXPECT_EQ(journals(), 2);
}

} // namespace
} // namespace zarn::test
