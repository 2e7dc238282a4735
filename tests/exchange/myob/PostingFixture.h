#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Journal.h"
#include "exchange/myob/MYOBExportFile.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {

inline int32_t march2007(int day)
{
    return DateTime::fromYmd(2007, 3, day);
}

// The default practice with a chart cut down to seven accounts and a journal
// entry of every kind behind it, in March 2007:
//
//   101 invoice 12 of "Smith v Jones" (Harbour Legal, Renée Chen first): a
//       time item, a split-GST disbursement, a credit and an interest item
//   102 invoice 9 of "Re Bell Estate" (Bell & Co, Tom Bell first), posted in February
//   103 receipt 7 of Bell & Co: invoice 9 first, then a credit kept for the matter
//   104 write-off 8 (class "Write Off", type "Other") of invoice 16 of "Re Bell Estate"
//   105 expense 41 by cheque 1234, 106 expense 42 (an old disbursement entry, type 5)
//   107 income 43 into the bank, 108 income 44 into petty cash
//   109 expense 45 paid from petty cash
//   110 a general journal entry, 111 a closing entry
//   112 invoice 14 whose matter is gone, 113 invoice 15 of a matter without its firm
//   114 income 50 into an account that is gone, 115 invoice 77 that is gone
//
// Accounts: 4 1-1100 General Cheque Account (a bank), 9 1-1200 Accounts
// Receivable, 53 2-1200 Petty Cash, 33 3-3000 Current Earnings, 14 4-1000
// Consultancy Income, 16 4-4000 Other Income, 30 5-8100 Telephone.
class PostingFixture : public testing::Test {
protected:
    PostingFixture()
    {
        SetTableNames(true, file.path());
        ctx = std::make_unique<ThreadContext>(file.path());
        seed();
        UtilityClass u;
        u.Init();
        u.PutSetting(QStringLiteral("MYOB"), QStringLiteral("ExportFolder"), out.path());
    }
    ~PostingFixture() override
    {
        ctx.reset();
        SetTableNames(false, QString());
    }

    // Plain SQL on the test's own connection: no rules, no hooks. "D(5)"
    // stands for the day number of 5 March 2007, "F(20)" of 20 February.
    void sql(const QString& statements)
    {
        QString text = statements;
        static const QRegularExpression day(QStringLiteral(R"(([DF])\((\d+)\))"));
        QRegularExpressionMatch m;
        while ((m = day.match(text)).hasMatch())
            text.replace(m.capturedStart(), m.capturedLength(),
                         QString::number(DateTime::fromYmd(2007, m.captured(1) == QLatin1String("D") ? 3 : 2,
                                                           m.captured(2).toInt())));
        Connection* c = ctx->connection(nullptr);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(sqlite3_exec(c->db(), text.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << c->lastErrorText().toStdString() << "\n"
            << text.toStdString();
    }

    void seed()
    {
        sql(QString::fromUtf8(R"(
        DELETE FROM "Account" WHERE "AccountCode" NOT IN (4, 9, 53, 33, 14, 16, 30);
        UPDATE "System" SET "BARRISTERSNAME" = 'Jane Citizen', "CHAMBERS" = 'Wentworth Chambers',
            "ADDRESS1" = 'Level 1', "ADDRESS2" = '180 Phillip Street', "SUBURB" = 'Sydney', "POSTCODE" = '2000',
            "PHONE1" = '02 9230 0000', "FAX1" = '02 9230 0001', "DXNUMBER" = '400', "DXSUBURB" = 'Sydney',
            "ABN" = '12 345 678 901';
        INSERT INTO "Firm"("ContactCode", "ContactType", "ContactName", "Address1", "Address2", "Suburb", "State",
            "Postcode", "PostalAddress1", "POSTALSUBURB", "PostalState", "PostalPostcode", "Phone", "Fax", "Email")
        VALUES (12, 1, 'Harbour Legal Pty Ltd', 'Level 4', '88 Phillip Street', 'Sydney', 'NSW', '2000', 'PO Box 12',
                'Sydney', 'NSW', '2001', '02 9231 0000', '02 9231 0002', 'accounts@harbour.example'),
               (13, 1, 'Bell & Co Lawyers', '1 Queen Street', '', 'Brisbane', 'QLD', '4000', '', '', '', '',
                '07 3000 0000', '', '');
        INSERT INTO "Firm"("ContactCode", "ContactType", "ContactName", "Salutation", "Phone", "Fax")
        VALUES (20, 0, 'Renée Chen', 'Ms Chen', '02 9231 0001', '02 9231 0099'),
               (21, 0, 'Tom Bell', 'Mr Bell', '07 3000 0001', '07 3000 0009');
        INSERT INTO "Matter"("JobCode", "Matter", "ShortName", "FirmCode")
        VALUES (45, 'Smith v Jones', 'Smith v Jones', 12), (46, 'Re Bell Estate', 'Re Bell Estate', 13),
               (47, 'Orphan matter', 'Orphan', 99);
        INSERT INTO "MatterContact"("JobCode", "PERSONCODE", "Type", "Order") VALUES (45, 20, 0, 1), (46, 21, 0, 1);
        INSERT INTO "Invoice"("InvoiceCode", "JobCode", "InvoiceDate", "DueDate", "InvoiceTotal", "GST", "Comment")
        VALUES (12, 45, D(5), D(5) + 30, 106234, 10000, 'Advice on appeal'),
               (9, 46, F(20), F(20) + 30, 13682, 1368, ''),
               (16, 46, D(1), D(1) + 30, 20000, 2000, ''),
               (14, 88, D(6), D(6) + 30, 10000, 1000, ''),
               (15, 47, D(7), D(7) + 30, 10000, 1000, '');
        INSERT INTO "WorkItem"("WORKITEMCODE", "JobCode", "InvoiceCode", "ItemType", "ItemDate", "Quantity",
            "GSTCHARGED", "PRICECHARGED", "AdditionalText")
        VALUES (1, 45, 12, 1, D(1), 250, 10000, 100000, 'Advice on appeal'),
               (2, 45, 12, 2, D(2), 100, 500, 10000, 'Filing fees'),
               (3, 45, 12, 2, D(4), 100, -500, -5000, 'Credit for' || char(13) || char(10) || 'photocopying'),
               (4, 45, 12, 3, D(6), 0, 0, 1234, 'Interest on overdue account');
        INSERT INTO "Income"("IncomeCode", "IncomeClass", "IncomeType", "FirmCode", "IncomeDate", "Payee", "Amount",
            "GST", "BankAccountCode", "IncomeAccountCode", "Note")
        VALUES (7, 'Receipt', 'Cheque', 13, D(10), '', 15932, 1618, 4, 14, 'Part payment'),
               (8, 'Write Off', 'Other', 13, D(15), '', 20000, 2000, 9, 50, 'Write Off'),
               (43, 'Income', 'Direct Deposit', 0, D(14), 'Court Refunds', 10000, 1000, 4, 16, 'Photocopy recovery'),
               (44, 'Income', 'Cash', 0, D(16), 'Cash Sale', 3000, 300, 53, 16, 'Photocopies'),
               (50, 'Income', 'Cash', 0, D(18), 'Lost', 1000, 0, 999, 16, 'Into nowhere');
        INSERT INTO "ReceiptAllocation"("ReceiptCode", "AllocationCode", "InvoiceCode", "JobCode", "Amount")
        VALUES (7, 1, 9, 0, 15050), (7, 2, 0, 46, 2500), (8, 1, 16, 0, 22000);
        INSERT INTO "Expenditure"("EXPENDITURECODE", "ExpenditureClass", "ChequeNo", "Payee", "Amount", "GST", "Date",
            "BankAccountCode", "ExpenseAccountCode", "Note")
        VALUES (41, 'Expense', 1234, 'Telstra', 5000, 500, D(12), 4, 30, 'March phone'),
               (42, 'Expense', 0, 'Telstra', 2000, 0, D(13), 4, 30, 'Call charges'),
               (45, 'Expense', 0, 'Officeworks', 1000, 100, D(17), 53, 30, 'Paper');
        INSERT INTO "Journal"("JournalId", "Date", "Description", "LINKCODE", "LinkType", "ExportedDate")
        VALUES (101, D(5), 'Invoice 12', 12, 1, 0), (102, F(20), 'Invoice 9', 9, 1, F(28)),
               (103, D(10), 'Receipt 7', 7, 2, 0), (104, D(15), 'Write Off 8', 8, 2, 0),
               (105, D(12), 'March phone', 41, 3, 0), (106, D(13), 'Call charges', 42, 5, 0),
               (107, D(14), 'Photocopy recovery', 43, 4, 0), (108, D(16), 'Photocopies', 44, 4, 0),
               (109, D(17), 'Paper', 45, 3, 0), (110, D(15), 'Fee adjustment (€ invoice)', 110, 6, 0),
               (111, D(31), 'Year end close', 111, 7, 0),
               (112, D(6), 'Invoice 14', 14, 1, 0), (113, D(7), 'Invoice 15', 15, 1, 0),
               (114, D(18), 'Into nowhere', 50, 4, 0), (115, D(19), 'Invoice 77', 77, 1, 0);
        INSERT INTO "JournalItem"("JournalId", "AccountCode", "Amount", "DebitCredit", "Date")
        VALUES (110, 30, 10000, 'DR', D(15)), (110, 4, 10000, 'CR', D(15)),
               (111, 16, 13000, 'DR', D(31)), (111, 33, 13000, 'CR', D(31));
        )"));
    }

    // The export date of each entry, by id.
    std::map<int32_t, int32_t> exportDates()
    {
        std::map<int32_t, int32_t> out;
        for (const Journal& j : rowsOf(ctx->file<Journal>(), Journal::JournalKey))
            out[j.JournalId] = j.ExportedDate;
        return out;
    }

    // The posts the data file records as under way.
    int claims()
    {
        Connection* c = ctx->connection(nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c->db(), "SELECT count(*) FROM \"zMYOBPost\"", -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return 0; // the file never recorded one
        }
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
    // The data file's record of the post "k3x9q2" into the export folder,
    // as another station made it, with its stage and entries ("101 103").
    void recordPost(const QString& station, const QString& stage, const QString& entries)
    {
        sql(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "zMYOBPost"("PostId" TEXT PRIMARY KEY,
               "Station" TEXT NOT NULL, "Folder" TEXT NOT NULL, "Stage" TEXT NOT NULL,
               "Since" TEXT NOT NULL DEFAULT '', "Entries" TEXT NOT NULL DEFAULT '');
           INSERT INTO "zMYOBPost" VALUES ('k3x9q2', '%1', '%2', '%3', '', '%4');)")
                .arg(station, out.path(), stage, entries));
    }
    // The export folder's record of that post, of this data file.
    void recordPostInFolder(const QString& station, const QString& stage)
    {
        QFile record(QDir(out.path()).filePath(myobPostRecordName()));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("zarn-myob-post 2\npost k3x9q2\nstation " + station.toUtf8() + "\ndatafile "
                     + QFileInfo(file.path()).absoluteFilePath().toUtf8() + "\nstage " + stage.toUtf8()
                     + "\nwritten\nlinked\nmarks\ndate 0\nentries\nend\n");
    }

    QByteArray written(const QString& name) const
    {
        QFile f(QDir(out.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDataFile file = TempDataFile::withDefaults();
    std::unique_ptr<ThreadContext> ctx;
    QTemporaryDir out; // the export folder
};

// A short wait for another station's lock on the data file, as the
// setting gives it to every connection opened meanwhile; the last wait after.
class ShortBusyWait {
public:
    ShortBusyWait() : m_wait(busyTimeout())
    {
        UtilityClass u;
        u.Init();
        u.PutSetting(QStringLiteral("Config"), QStringLiteral("BusyWait"), QStringLiteral("200"));
        setBusyTimeout(200);
    }
    ~ShortBusyWait()
    {
        UtilityClass u;
        u.Init();
        u.PutSetting(QStringLiteral("Config"), QStringLiteral("BusyWait"), QString());
        setBusyTimeout(m_wait);
    }
    ShortBusyWait(const ShortBusyWait&) = delete;
    ShortBusyWait& operator=(const ShortBusyWait&) = delete;

private:
    int m_wait;
};

// Another station's write transaction on the data file (a long save, an
// import), from when it is taken until the scope ends.
class HeldWrite {
public:
    explicit HeldWrite(const QString& path) : m_path(path) {}
    ~HeldWrite()
    {
        if (m_db) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;
    bool take()
    {
        return sqlite3_open(m_path.toUtf8().constData(), &m_db) == SQLITE_OK
               && sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

// Another station takes the data file into `held`, unless it holds it already.
inline void holdOnce(std::optional<HeldWrite>& held, const QString& path)
{
    if (held)
        return;
    held.emplace(path);
    ASSERT_TRUE(held->take());
}

// The installed prompt answers as the recorder does, after running `hook`
// once the question titled `title` is asked: another user at work while
// the question is open.
class HookedPrompt final : public Prompt {
public:
    HookedPrompt(PromptRecorder& recorder, QString title, std::function<void()> hook)
        : m_recorder(recorder), m_title(std::move(title)), m_hook(std::move(hook))
    {}
    int message(const PromptMessage& m) override
    {
        if (m.title == m_title && m_hook)
            std::exchange(m_hook, {})();
        return m_recorder.message(m);
    }
    QString chooseFile(const FileChoice& c) override { return m_recorder.chooseFile(c); }

private:
    PromptRecorder& m_recorder;
    QString m_title;
    std::function<void()> m_hook;
};

// Installs a HookedPrompt for the scope over the test's recorder.
class ScopedHook {
public:
    ScopedHook(const QString& title, std::function<void()> hook)
    {
        PromptRecorder& recorder = prompts();
        m_previous = installPrompt(std::make_unique<HookedPrompt>(recorder, title, std::move(hook)));
    }
    ~ScopedHook() { installPrompt(std::move(m_previous)); }

private:
    std::unique_ptr<Prompt> m_previous;
};

} // namespace zarn::test
