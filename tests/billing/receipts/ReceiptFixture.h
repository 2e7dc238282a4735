/*
 * Gives receipt tests a fixture built on InvoiceFixture. SetUp sets the system tax rate, and the
 * helpers then write invoices straight to the file, change the database over a separate SQLite
 * connection, and build receipt drafts that are allocated and taxed but not saved. They also check
 * a matter's stored received total, and each invoice's paid and outstanding amounts, against SQL
 * over ReceiptAllocation. Every helper uses the fixture's ctx or file, so the base SetUp must run
 * first.
 */
#pragma once

#include <ostream>

#include <sqlite3.h>

#include "billing/receipts/Receipts.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "matters/MatterRules.h"
#include "tests/billing/invoices/InvoiceFixture.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {

// Invoices written straight into the practice (their posting is not what
// these tests look at), and the receipt's totals checked against plain SQL.
class ReceiptFixture : public InvoiceFixture {
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        // The base SetUp runs first, so ctx exists before the System row is changed.
        setSystem([](System& s) { s.TAXRATE = cents(1000); });
    }

    int32_t addInvoice(int32_t job, int64_t totalCents, int64_t gstCents, int32_t parent = 0, int64_t paidCents = 0)
    {
        Invoice inv = ctx->file<Invoice>().prime();
        inv.JobCode = job;
        inv.InvoiceDate = 46000;
        inv.DueDate = 46030;
        inv.InvoiceTotal = cents(totalCents);
        inv.GST = cents(gstCents);
        inv.AmountPaid = cents(paidCents);
        // Outstanding is total plus GST less paid; addInvoice(job, 10000, 1000) stores 11000
        // outstanding.
        inv.AmountOutstanding = inv.InvoiceTotal + inv.GST - inv.AmountPaid;
        inv.ParentInvoiceCode = parent;
        // A failed insert or commit is recorded as a test failure, but the method still returns
        // the code.
        WriteTransaction tx(*ctx);
        EXPECT_TRUE(ctx->file<Invoice>().insert(inv).isOk());
        EXPECT_TRUE(tx.commit().isOk());
        return inv.InvoiceCode;
    }

    // A change made behind the program's back (another station, a repair).
    void exec(const QString& statement, int64_t bind)
    {
        // This connection is separate from ctx, so the change reaches the file without going
        // through the program's own tables.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file->path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        // The statement may take one parameter, and it is bound as ?1.
        sqlite3_bind_int64(st, 1, bind);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    Invoice invoice(int32_t code) { return *test::fetched(ctx->file<Invoice>(), Invoice::InvoiceKey, {code}); }

    // Opens a draft for the job, sets the amount, allocates it automatically and then works out
    // GST, in that order.
    ReceiptDraft draft(int32_t job, int64_t amountCents)
    {
        ReceiptDraft d;
        EXPECT_TRUE(openReceiptDraft(*ctx, job, d));
        d.amountReceived = cents(amountCents);
        AutoAllocate(d);
        CalculateReceiptGST(*ctx, d);
        return d;
    }

    // What the stored totals must be, worked out from the rows with SQL.
    void expectReceivedMatchesSQL(int32_t job)
    {
        // The base check runs before the receipt-specific ones.
        expectTotalsMatchSQL(job);
        const Matter m = matter(job);
        // The received value must equal the allocations to the job's invoices plus those held with
        // InvoiceCode 0 against the job itself; COALESCE turns an empty sum into 0.
        EXPECT_EQ(m.ReceivedValue.units(),
                  sql(QStringLiteral(
                          "SELECT COALESCE((SELECT SUM(a.\"Amount\") FROM \"ReceiptAllocation\" a JOIN \"Invoice\" v "
                          "ON v.\"InvoiceCode\" = a.\"InvoiceCode\" WHERE v.\"JobCode\" = ?1), 0) + "
                          "COALESCE((SELECT SUM(\"Amount\") FROM \"ReceiptAllocation\" WHERE \"InvoiceCode\" = 0 "
                          "AND \"JobCode\" = ?1), 0)"),
                      job));
        // Each invoice's paid and outstanding amounts follow its allocations.
        EXPECT_EQ(0, sql(QStringLiteral(
                             "SELECT COUNT(*) FROM \"Invoice\" v WHERE v.\"JobCode\" = ?1 AND (v.\"AmountPaid\" <> "
                             "COALESCE((SELECT SUM(a.\"Amount\") FROM \"ReceiptAllocation\" a WHERE a.\"InvoiceCode\" "
                             "= v.\"InvoiceCode\"), 0) OR v.\"AmountOutstanding\" <> v.\"InvoiceTotal\" + v.\"GST\" "
                             "- v.\"AmountPaid\")"),
                         job));
    }
};

} // namespace zarn::test
