/*
 * Sets up a tiny temporary practice data file for invoice tests, with pricing services installed,
 * a signed-on user holding every right and one contact, and offers helpers that add matters and
 * work items and read records back. SetUp saves the global services before replacing them, and
 * TearDown releases the context, user, table names and file before restoring them. The sql helper
 * reads the data file over its own read-only SQLite connection, so checks compare totals and
 * balances the program stored against sums SQL works out directly. markJournals must run before
 * expectBalancesMoved so that only journal lines posted after the mark are counted.
 */
#include "tests/billing/invoices/InvoiceFixture.h"

#include <sqlite3.h>

#include "costing/pricing/PricingServices.h"
#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Contact.h"
#include "framework/security/AccessRightsClass.h"
#include "ledger/posting/AccountCodes.h"
#include "platform/DateTime.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {

void InvoiceFixture::SetUp()
{
    // Kept before installPricingServices replaces them; TearDown assigns them back so later tests
    // start from the same services.
    m_savedServices = services();
    installPricingServices(services());
    file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    // Table names point at the temporary file from here on; TearDown clears them only after the
    // context is gone and before the file is removed.
    SetTableNames(true, file->path());
    ctx = std::make_unique<ThreadContext>();
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());

    // This contact's code becomes the FirmCode of every matter addMatter makes; ASSERT_TRUE ends
    // SetUp at once if the insert fails.
    Contact c = ctx->file<Contact>().prime();
    c.ContactName = QStringLiteral("Hale & Partners");
    c.Address1 = QStringLiteral("Level 4, 20 Bond Street");
    c.Suburb = QStringLiteral("Sydney");
    c.State = QStringLiteral("NSW");
    c.Postcode = QStringLiteral("2000");
    ASSERT_TRUE(ctx->file<Contact>().insert(c).isOk());
    contactCode = c.ContactCode;
}

void InvoiceFixture::TearDown()
{
    // The context goes first, while the table names and the file it used still exist.
    ctx.reset();
    GlobalSecurity().SetUser(0, {}, {}, {});
    SetTableNames(false, QString());
    file.reset();
    services() = m_savedServices;
}

int32_t InvoiceFixture::addMatter(uint8_t gstType, bool onCharge, const QString& billing)
{
    Matter m = ctx->file<Matter>().prime();
    // The static counter is not reset between tests, so short names keep rising (INV1, INV2, ...)
    // and stay distinct within one file.
    static int n = 0;
    m.ShortName = QStringLiteral("INV%1").arg(++n);
    m.Matter = QStringLiteral("Re Walsh Estate (%1)").arg(n);
    m.FirmCode = contactCode;
    m.GSTType = gstType;
    m.ONCHARGEDISBURSEMENTGST = onCharge ? 1 : 0;
    m.BillingMethod = billing;
    m.RatePerHour = cents(30000);
    m.Active = 1;
    // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; after a
    // failed insert the JobCode is returned anyway.
    EXPECT_TRUE(ctx->file<Matter>().insert(m).isOk());
    return m.JobCode;
}

int32_t InvoiceFixture::addItem(int32_t job, uint8_t type, int64_t priceCents, int64_t gstCents, int32_t date,
                                const QString& text)
{
    WorkItems w = ctx->file<WorkItems>().prime();
    w.JobCode = job;
    w.ItemType = type;
    // A date of 0 means three days before today.
    w.ItemDate = date ? date : DateTime::today() - 3;
    // Quantity is always 1.00; type 1 is counted in "H", every other type in "F".
    w.Quantity = cents(100);
    w.QuantityType = type == 1 ? QStringLiteral("H") : QStringLiteral("F");
    w.Price = cents(priceCents);
    w.GST = cents(gstCents);
    // Derived, not passed in: a price of 30000 and GST of 3000 give 330.00.
    w.PriceIncGST = w.Price + w.GST;
    w.AdditionalText = text;
    // The insert runs inside a write transaction whose commit is checked; WORKITEMCODE is read
    // after the insert has filled it.
    WriteTransaction tx(*ctx);
    EXPECT_TRUE(ctx->file<WorkItems>().insert(w).isOk());
    EXPECT_TRUE(tx.commit().isOk());
    return w.WORKITEMCODE;
}

System InvoiceFixture::system()
{
    // Returns the first System row; with none it records a failure and returns a default record.
    for (const System& s : test::allRows(ctx->file<System>()))
        return s;
    ADD_FAILURE() << "no System record";
    return {};
}

void InvoiceFixture::setSystem(const std::function<void(System&)>& change)
{
    // A read-modify-write of that first row, so the change applies to whatever system() returned.
    System s = system();
    change(s);
    EXPECT_TRUE(ctx->file<System>().update(s).isOk());
}

Matter InvoiceFixture::matter(int32_t job)
{
    // A missing matter gives a default-constructed record instead of failing.
    return test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job}).value_or(Matter{});
}

WorkItems InvoiceFixture::item(int32_t code)
{
    return test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {code}).value_or(WorkItems{});
}

int64_t InvoiceFixture::invoiceCount()
{
    return sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\""));
}

// Binds `bind` as parameter 1 only when the query text holds a '?', so "?1" binds too; returns the
// first column of the first row, or 0 when there is no row or the prepare fails.
int64_t InvoiceFixture::sql(const QString& query, int64_t bind)
{
    sqlite3* db = nullptr;
    // Each call opens and closes its own read-only connection, apart from ctx.
    EXPECT_EQ(sqlite3_open_v2(file->path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    int64_t value = 0;
    if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        if (query.contains(QLatin1Char('?')))
            sqlite3_bind_int64(st, 1, bind);
        if (sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << query.toStdString();
    }
    // Both run on success and on failure; sqlite3_finalize accepts a null statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

void InvoiceFixture::expectTotalsMatchSQL(int32_t job)
{
    // The matter's InvoicedValue must equal the sum of InvoiceTotal plus GST over its invoices, 0
    // when it has none.
    const Matter m = matter(job);
    EXPECT_EQ(m.InvoicedValue.units(),
              sql(QStringLiteral(
                      "SELECT COALESCE(SUM(\"InvoiceTotal\" + \"GST\"), 0) FROM \"Invoice\" WHERE \"JobCode\" = ?"),
                  job));
    // Unbilled work is items with InvoiceCode 0; for GST type 2 only Price counts, for any other
    // type Price plus GST.
    const QString unbilled =
        m.GSTType == 2 ? QStringLiteral(
            "SELECT COALESCE(SUM(\"Price\"), 0) FROM \"WorkItem\" WHERE \"JobCode\" = ? AND \"InvoiceCode\" = 0")
                       : QStringLiteral("SELECT COALESCE(SUM(\"Price\" + \"GST\"), 0) FROM \"WorkItem\" WHERE "
                                        "\"JobCode\" = ? AND \"InvoiceCode\" = 0");
    EXPECT_EQ(m.UNBILLEDVALUE.units(), sql(unbilled, job));
}

std::map<int32_t, Decimal> InvoiceFixture::balances()
{
    std::map<int32_t, Decimal> out;
    // Keyed by AccountCode, with each balance taken through signedBalance.
    for (const Account& a : test::rowsOf(ctx->file<Account>(), Account::AccountKey))
        out[a.AccountCode] = signedBalance(a);
    return out;
}

void InvoiceFixture::expectBalancesMoved(const std::map<int32_t, Decimal>& before)
{
    // Each account moved by exactly the lines posted to it since (debits up).
    for (const auto& [code, then] : balances()) {
        // A DR line adds its Amount and any other line subtracts it, only for journals above the
        // mark: a DR of 100 and a CR of 30 give 70.
        const int64_t posted =
            sql(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN \"DebitCredit\" = 'DR' THEN \"Amount\" "
                               "ELSE -\"Amount\" END), 0) FROM \"JournalItem\" WHERE \"AccountCode\" = ? "
                               "AND \"JournalId\" > %1")
                    .arg(m_journalMark),
                code);
        // before.at throws if an account exists now that was not in the earlier snapshot.
        EXPECT_EQ((then - before.at(code)).units(), posted) << "account " << code;
    }
}

void InvoiceFixture::markJournals()
{
    // 0 when there are no journals, so every later journal counts.
    m_journalMark = sql(QStringLiteral("SELECT COALESCE(MAX(\"JournalId\"), 0) FROM \"Journal\""));
}

} // namespace zarn::test
