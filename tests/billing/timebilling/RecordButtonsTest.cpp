// The buttons that open a record's form, pressed as a user presses them on a
// made practice with its past years closed: every one opens its form, none
// answers "This form cannot be used ...".

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/AppWindows.h"
#include "billing/invoices/windows/MatterInvoicesTab.h"
#include "billing/invoices/windows/UpdateInvoice.h"
#include "billing/pricing/PricingServices.h"
#include "billing/receipts/windows/MatterReceiptsTab.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "dictionary/Connection.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/journal/EditGeneralJournal.h"
#include "ledger/posting/PostingQueue.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

class RecordButtonsTest : public testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(paths::iniFile());
        m_savedServices = services();
        installPricingServices(services());
        file.emplace(TempDataFile::practice(TempDataFile::Size::Small, true));
        SetTableNames(true, file->path());
        ctx.emplace();
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        tm->setMdiArea(area.get());
        registerAppWindows(*tm);
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
        prompts().clear();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != area.get())
                w->close();
        area.reset();
        settle();
        installAppThreadManager(nullptr);
        tm.reset();
        ctx.reset();
        SetTableNames(false, QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
        file.reset();
        services() = m_savedServices;
    }

    // The first row of the query's first columns.
    std::vector<int64_t> firstRow(const char* sql, int columns)
    {
        Stmt s = ctx->connection(nullptr)->prepare(QByteArray(sql));
        std::vector<int64_t> out;
        if (s && sqlite3_step(s.get()) == SQLITE_ROW)
            for (int i = 0; i < columns; ++i)
                out.push_back(sqlite3_column_int64(s.get(), i));
        return out;
    }

    template <class W>
    W* openWindow(const QString& name, const QVariantList& args)
    {
        EXPECT_EQ(tm->StartProcedureByName(name, args), StartResult::Opened) << name.toStdString();
        settle();
        const auto found = area->findChildren<W*>();
        return found.isEmpty() ? nullptr : found.front();
    }

    // Presses `press` and answers whether a form of type F opened; the form
    // is looked at by `look`, then cancelled.
    template <class F>
    bool opens(const std::function<void()>& press, const std::function<void(F&)>& look = {})
    {
        bool opened = false;
        whenShown<F>([&opened, look](F& f) {
            opened = true;
            if (look)
                look(f);
            f.TakeCancelled();
        });
        press();
        settle();
        for (const QString& m : prompts().shown())
            EXPECT_FALSE(m.contains(QStringLiteral("cannot be used"))) << m.toStdString();
        return opened;
    }

    std::optional<TempDataFile> file;
    std::optional<ThreadContext> ctx;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
    Services m_savedServices;
};

TEST_F(RecordButtonsTest, TheMattersTabsAndTheGeneralJournalOpenTheRecordsForms)
{
    // An invoice with a receipt against it, and that receipt.
    const std::vector<int64_t> paid =
        firstRow(R"(SELECT v."InvoiceCode", v."JobCode", i."IncomeCode", i."IncomeDate", v."InvoiceDate"
        FROM "ReceiptAllocation" a JOIN "Invoice" v ON v."InvoiceCode" = a."InvoiceCode"
        JOIN "Income" i ON i."IncomeCode" = a."ReceiptCode" WHERE i."IncomeClass" = 'Receipt'
        ORDER BY i."IncomeDate" DESC)",
                 5);
    ASSERT_EQ(paid.size(), 5u) << "the made practice has no receipts";
    const auto invoice = int32_t(paid[0]), job = int32_t(paid[1]), receipt = int32_t(paid[2]);
    const auto receiptDate = int32_t(paid[3]), invoiceDate = int32_t(paid[4]);

    auto* matter = openWindow<EditMatterTimeAndBilling>(QStringLiteral("EditMatterTimeAndBilling"),
                                                        {QString::number(job), QString()});
    ASSERT_NE(matter, nullptr);
    auto* invoices = matter->findChild<MatterInvoicesTab*>();
    auto* receipts = matter->findChild<MatterReceiptsTab*>();
    ASSERT_TRUE(invoices && receipts);

    ASSERT_TRUE(invoices->selectInvoice(invoice));
    EXPECT_TRUE(opens<UpdateInvoiceWindow>([invoices] { invoices->viewButton()->click(); }));
    const auto newReceiptOfTheMatter = [job](UpdateReceiptWindow& f) {
        EXPECT_TRUE(f.saveButton()->isVisible());
        EXPECT_EQ(f.draft().matter.JobCode, job);
    };
    EXPECT_TRUE(opens<UpdateReceiptWindow>([invoices] { invoices->receiptButton()->click(); }, newReceiptOfTheMatter));

    EXPECT_TRUE(opens<UpdateReceiptWindow>([receipts] { receipts->newButton()->click(); }, newReceiptOfTheMatter));
    ASSERT_TRUE(receipts->selectReceipt(receipt));
    const auto theReceipt = [receipt](UpdateReceiptWindow& f) {
        EXPECT_FALSE(f.saveButton()->isVisible());
        EXPECT_EQ(f.numberField()->text().toInt(), receipt);
    };
    EXPECT_TRUE(opens<UpdateReceiptWindow>([receipts] { receipts->viewButton()->click(); }, theReceipt));

    // The general journal's lines of the receipt and of the invoice.
    auto* journal = openWindow<EditGeneralJournal>(QStringLiteral("EditGeneralJournal"), {});
    ASSERT_NE(journal, nullptr);
    journal->setRange(receiptDate, receiptDate);
    journal->model().finishLoading();
    int receiptRow = -1;
    for (int r = 0; r < journal->model().rowCount() && receiptRow < 0; ++r)
        if (journal->model().row(r).LINKTYPE == JournalLink::Receipt && journal->model().row(r).LINKCODE == receipt)
            receiptRow = r;
    ASSERT_GE(receiptRow, 0);
    journal->selectRow(receiptRow);
    EXPECT_TRUE(opens<UpdateReceiptWindow>([journal] { journal->editButton()->click(); }, theReceipt));

    journal->setRange(invoiceDate, invoiceDate);
    journal->model().finishLoading();
    int invoiceRow = -1;
    for (int r = 0; r < journal->model().rowCount() && invoiceRow < 0; ++r)
        if (journal->model().row(r).LINKTYPE == JournalLink::Invoice && journal->model().row(r).LINKCODE == invoice)
            invoiceRow = r;
    ASSERT_GE(invoiceRow, 0);
    journal->selectRow(invoiceRow);
    EXPECT_TRUE(opens<UpdateInvoiceWindow>([journal] { journal->editButton()->click(); }));
}

} // namespace
} // namespace zarn::test
