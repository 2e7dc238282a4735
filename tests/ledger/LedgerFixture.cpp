/*
 * Gives each ledger test a fresh temporary data file and helpers that post, remove and read
 * journal entries and accounts through one thread context. SetUp makes the file, binds table names
 * to its path, then builds the context; TearDown undoes these in reverse, so the context is gone
 * before the names are unbound and the file released. Every write helper opens its own
 * WriteTransaction and commits only when the work reports success, otherwise leaving it
 * uncommitted as it goes out of scope.
 */
#include "tests/ledger/LedgerFixture.h"

#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/System.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "platform/DateTime.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {

void LedgerFixture::SetUp()
{
    file.emplace(TempDataFile::withDefaults());
    SetTableNames(true, file->path());
    ctx = std::make_unique<ThreadContext>();
    // A fixed working date, so the dates tests derive from it, such as day - 3 or day + 30, repeat
    // from run to run.
    day = DateTime::fromYmd(2024, 3, 15);
}

void LedgerFixture::TearDown()
{
    ctx.reset();
    SetTableNames(false, QString());
    file.reset();
}

int32_t LedgerFixture::post(const PostingQueue& debits, const PostingQueue& credits, int32_t date, uint8_t linkType,
                            int32_t linkCode)
{
    WriteTransaction tx(*ctx);
    const int32_t id =
        MakeJournalEntry(*ctx, QStringLiteral("Test"), linkType, linkCode, date ? date : day, debits, credits);
    // An id of 0 means no entry was made, so nothing is committed.
    if (id != 0) {
        EXPECT_TRUE(tx.commit().isOk());
    }
    return id;
}

uint8_t LedgerFixture::remove(uint8_t linkType, int32_t code)
{
    WriteTransaction tx(*ctx);
    const uint8_t done = RemoveJournalEntry(*ctx, linkType, code);
    // Zero means nothing was removed, and the transaction is left uncommitted.
    if (done) {
        EXPECT_TRUE(tx.commit().isOk());
    }
    return done;
}

Account LedgerFixture::account(int32_t code)
{
    const auto a = test::fetched(ctx->file<Account>(), Account::AccountKey, {code});
    EXPECT_TRUE(a.has_value()) << "account " << code;
    // A missing account records a failure but still returns a default Account, so the calling test
    // keeps running.
    return a.value_or(Account{});
}

Decimal LedgerFixture::balance(int32_t code)
{
    return signedBalance(account(code));
}

void LedgerFixture::setBalance(int32_t code, const Decimal& signedValue)
{
    Account a = account(code);
    setSignedBalance(a, signedValue);
    WriteTransaction tx(*ctx);
    // ASSERT_TRUE returns from this void helper at the first failure, so a failed update skips the
    // commit.
    ASSERT_TRUE(ctx->file<Account>().update(a).isOk());
    ASSERT_TRUE(tx.commit().isOk());
}

void LedgerFixture::setCloseDate(int32_t date)
{
    // The System row is fetched with an empty key, and only its close date is changed.
    auto s = test::fetched(ctx->file<System>(), System::BarristerKey, {});
    ASSERT_TRUE(s.has_value());
    s->CLOSEACCOUNTSDATE = date;
    WriteTransaction tx(*ctx);
    ASSERT_TRUE(ctx->file<System>().update(*s).isOk());
    ASSERT_TRUE(tx.commit().isOk());
}

int64_t LedgerFixture::journals()
{
    return test::counted(ctx->file<Journal>());
}

int64_t LedgerFixture::items()
{
    return test::counted(ctx->file<JournalItem>());
}

} // namespace zarn::test
