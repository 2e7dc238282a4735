// The buttons that open a record's form, pressed as a user presses them on a
// made practice with its past years closed: every one opens its form, none
// answers "This form cannot be used ...".

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/AppWindows.h"
#include "billing/invoices/windows/MatterInvoicesTab.h"
#include "billing/invoices/windows/UpdateInvoice.h"
#include "billing/receipts/windows/MatterReceiptsTab.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Connection.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/journal/EditGeneralJournal.h"
#include "ledger/posting/PostingQueue.h"
#include "ledger/spend/EditSpendMoney.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

// Each test gets a fresh small made practice as the bound data file, a thread manager with every
// application window registered over a shown MDI area, and a user holding every right. TearDown
// undoes these in roughly the reverse order, so nothing carries into the next test.
class RecordButtonsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Removing the settings file first keeps stored settings from an earlier run from changing
        // what the windows show.
        QFile::remove(paths::iniFile());
        // The shared services are copied before the pricing services are installed into them, and
        // TearDown puts this copy back.
        m_savedServices = services();
        installPricingServices(services());
        file.emplace(TempDataFile::practice(TempDataFile::Size::Small, true));
        // The file must exist before its path is bound here. The thread context is created only
        // afterwards, so it works on this file.
        SetTableNames(true, file->path());
        ctx.emplace();
        tm = std::make_unique<AppThreadManagerClass>();
        // The manager is installed and given the area before the windows are registered, so a
        // window started by name opens inside this area.
        installAppThreadManager(tm.get());
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        tm->setMdiArea(area.get());
        registerAppWindows(*tm);
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
        // Prompts recorded during set-up are cleared, so opens() and the tests see only the
        // messages of their own steps.
        prompts().clear();
    }
    void TearDown() override
    {
        // Every other top-level window, such as a form a failed step left open, is closed. The
        // area is skipped because destroying it next takes its sub-windows with it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != area.get())
                w->close();
        area.reset();
        // Settling lets closes and deferred deletions run while the manager is still installed.
        // The manager is uninstalled before it is destroyed, so nothing reaches a freed manager.
        settle();
        installAppThreadManager(nullptr);
        tm.reset();
        ctx.reset();
        // The table names are unbound only after the context that used them is gone, and the file
        // is the last data object removed.
        SetTableNames(false, QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
        file.reset();
        services() = m_savedServices;
    }

    // The first row of the query's first columns.
    std::vector<int64_t> firstRow(const char* sql, int columns)
    {
        // The statement is prepared on the context's own connection. A failed prepare or a query
        // with no rows returns an empty vector, so a five-column query yields five values or none,
        // and callers check the size before indexing.
        Stmt s = ctx->connection(nullptr)->prepare(QByteArray(sql));
        std::vector<int64_t> out;
        if (s && sqlite3_step(s.get()) == SQLITE_ROW)
            for (int i = 0; i < columns; ++i)
                out.push_back(sqlite3_column_int64(s.get(), i));
        return out;
    }

    // Starts the window through the manager by name and expects it to open, then settles so it is
    // built. It returns the first W anywhere under the area, or null when none is found.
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
        // The hook is registered before the press because the form may be shown and run during
        // press() itself. The hook marks the form opened, lets look() check it, then cancels it so
        // the press can return.
        bool opened = false;
        whenShown<F>([&opened, look](F& f) {
            opened = true;
            if (look)
                look(f);
            f.TakeCancelled();
        });
        press();
        settle();
        // Every prompt shown during the press is checked, so a "cannot be used" message fails the
        // test even when the form did open.
        for (const QString& m : prompts().shown())
            EXPECT_FALSE(m.contains(QStringLiteral("cannot be used"))) << m.toStdString();
        return opened;
    }

    // Held as an optional so SetUp can build it after the settings and services are prepared, and
    // TearDown can destroy it at a chosen point.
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
    // The newest receipt allocated against an invoice is taken, by IncomeDate descending. Its five
    // columns are the invoice, its matter, the receipt and the two dates used later to find
    // journal lines.
    ASSERT_EQ(paid.size(), 5u) << "the made practice has no receipts";
    // The int64 columns are narrowed to the 32-bit codes and dates the windows take.
    const auto invoice = int32_t(paid[0]), job = int32_t(paid[1]), receipt = int32_t(paid[2]);
    const auto receiptDate = int32_t(paid[3]), invoiceDate = int32_t(paid[4]);

    // The window is started with the matter's JobCode as text and an empty second argument.
    auto* matter = openWindow<EditMatterTimeAndBilling>(QStringLiteral("EditMatterTimeAndBilling"),
                                                        {QString::number(job), QString()});
    ASSERT_NE(matter, nullptr);
    auto* invoices = matter->findChild<MatterInvoicesTab*>();
    auto* receipts = matter->findChild<MatterReceiptsTab*>();
    ASSERT_TRUE(invoices && receipts);

    // The invoice must be selected on the tab before its View button has a record to open.
    ASSERT_TRUE(invoices->selectInvoice(invoice));
    EXPECT_TRUE(opens<UpdateInvoiceWindow>([invoices] { invoices->viewButton()->click(); }));
    // Checks that a receipt form opened as a new receipt: its Save button is visible and its draft
    // is already on this matter.
    const auto newReceiptOfTheMatter = [job](UpdateReceiptWindow& f) {
        EXPECT_TRUE(f.saveButton()->isVisible());
        EXPECT_EQ(f.draft().matter.JobCode, job);
    };
    // The invoice tab's Receipt button and the receipts tab's New button must both open a new
    // receipt of the matter, checked by the same lambda.
    EXPECT_TRUE(opens<UpdateReceiptWindow>([invoices] { invoices->receiptButton()->click(); }, newReceiptOfTheMatter));

    EXPECT_TRUE(opens<UpdateReceiptWindow>([receipts] { receipts->newButton()->click(); }, newReceiptOfTheMatter));
    ASSERT_TRUE(receipts->selectReceipt(receipt));
    // Checks that the existing receipt opened read-only: Save is hidden and the number field shows
    // this receipt's code.
    const auto theReceipt = [receipt](UpdateReceiptWindow& f) {
        EXPECT_FALSE(f.saveButton()->isVisible());
        EXPECT_EQ(f.numberField()->text().toInt(), receipt);
    };
    EXPECT_TRUE(opens<UpdateReceiptWindow>([receipts] { receipts->viewButton()->click(); }, theReceipt));

    // The general journal's lines of the receipt and of the invoice.
    auto* journal = openWindow<EditGeneralJournal>(QStringLiteral("EditGeneralJournal"), {});
    ASSERT_NE(journal, nullptr);
    // The journal range is narrowed to the receipt's date alone and loading is finished, so every
    // line of that day is in the model before the search.
    journal->setRange(receiptDate, receiptDate);
    journal->model().finishLoading();
    int receiptRow = -1;
    // The loop stops at the first line linked to this receipt, because receiptRow then turns
    // non-negative.
    for (int r = 0; r < journal->model().rowCount() && receiptRow < 0; ++r)
        if (journal->model().row(r).LINKTYPE == JournalLink::Receipt && journal->model().row(r).LINKCODE == receipt)
            receiptRow = r;
    ASSERT_GE(receiptRow, 0);
    journal->selectRow(receiptRow);
    EXPECT_TRUE(opens<UpdateReceiptWindow>([journal] { journal->editButton()->click(); }, theReceipt));

    // The same search is repeated on the invoice's date for the line linked to the invoice, whose
    // Edit button must open the invoice form.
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

TEST_F(RecordButtonsTest, TheMattersTabsAreListsOfTheWindowWithTheirOwnMenuLayoutAndChecks)
{
    // Takes a receipt allocated to an invoice of a matter with more than one invoice. There is no
    // ORDER BY, so any such pair may come first.
    const std::vector<int64_t> paid = firstRow(R"(SELECT v."JobCode", i."IncomeCode"
        FROM "ReceiptAllocation" a JOIN "Invoice" v ON v."InvoiceCode" = a."InvoiceCode"
        JOIN "Income" i ON i."IncomeCode" = a."ReceiptCode" WHERE i."IncomeClass" = 'Receipt'
        AND (SELECT COUNT(*) FROM "Invoice" w WHERE w."JobCode" = v."JobCode") > 1)",
                                               2);
    ASSERT_EQ(paid.size(), 2u) << "the made practice has no matter with two invoices and a receipt";
    const auto job = int32_t(paid[0]), receipt = int32_t(paid[1]);
    const QString section = QStringLiteral("EditMatterTimeAndBilling");
    // open() is reused to start the window again after it is closed, and it expects the window
    // each time.
    const auto open = [&] {
        auto* w = openWindow<EditMatterTimeAndBilling>(section, {QString::number(job), QString()});
        EXPECT_NE(w, nullptr);
        return w;
    };
    auto* matter = open();
    ASSERT_NE(matter, nullptr);
    auto* invoices = matter->findChild<MatterInvoicesTab*>();
    auto* receipts = matter->findChild<MatterReceiptsTab*>();
    ASSERT_TRUE(invoices && receipts);
    // Both tab lists are loaded in full before their menus, export text and totals are read.
    invoices->list().finishLoading();
    receipts->list().finishLoading();

    // Each tab's list puts its own Edit menu in the window's menu bar while it is shown.
    const auto editMenuShown = [](EditListClass& l) { return l.editMenu() && l.editMenu()->menuAction()->isVisible(); };
    matter->sheet()->setCurrentWidget(invoices);
    settle();
    EXPECT_TRUE(editMenuShown(invoices->list()));
    EXPECT_FALSE(editMenuShown(receipts->list()));
    ASSERT_NE(invoices->list().editMenuItem(EditListClass::ExportItem), nullptr);
    // The invoice list's clipboard text starts with its tab-separated column headings.
    EXPECT_TRUE(invoices->list().clipboardText().startsWith(QStringLiteral("Invoice No\tDate\tDue\tTotal")));
    matter->sheet()->setCurrentWidget(receipts);
    settle();
    EXPECT_TRUE(editMenuShown(receipts->list()));
    EXPECT_FALSE(editMenuShown(invoices->list()));
    EXPECT_GT(receipts->listedTotal(), Decimal(0, 2));

    // A receipt removed behind the list's back is said so when its row is chosen; the row stays.
    ASSERT_TRUE(receipts->selectReceipt(receipt));
    // The row count is taken before the receipt is deleted straight through SQL, a change the open
    // list is not told of.
    const int listed = int(receipts->list().rows().size());
    ASSERT_EQ(ctx->connection(nullptr)->exec(QByteArray(R"(DELETE FROM "Income" WHERE "IncomeCode" = )")
                                             + QByteArray::number(receipt)),
              SQLITE_OK);
    prompts().clear();
    // Selecting the deleted receipt again makes the tab look it up. The lookup fails with the
    // recorded message instead of dropping the row.
    receipts->selectReceipt(receipt);
    EXPECT_TRUE(prompts().shown().contains(QStringLiteral("|Couldn't locate Income record ") + QString::number(receipt)))
        << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(int(receipts->list().rows().size()), listed);

    // The three lists keep their sort orders apart: the invoices sorted by date
    // come back so, and the work in progress keeps its own.
    const int wipOrder = matter->list().sortOrder();
    invoices->list().ApplySort(2);
    // The window is closed through its MDI sub-window, the one whose widget is the matter window.
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->widget() == matter)
            sub->close();
    settle();
    matter = open();
    ASSERT_NE(matter, nullptr);
    EXPECT_EQ(matter->findChild<MatterInvoicesTab*>()->list().sortOrder(), 2);
    EXPECT_EQ(matter->list().sortOrder(), wipOrder);

    // "Matter Expense" opens Spend Money on a new expense of the matter.
    matter->insertDisbButton()->click();
    settle();
    EditSpendMoney* spend = nullptr;
    // The loop keeps the last Spend Money window found under the area.
    for (QWidget* w : area->findChildren<EditSpendMoney*>())
        spend = qobject_cast<EditSpendMoney*>(w);
    ASSERT_NE(spend, nullptr);
    // The expense opens already editing a new row, with the Matter Expense class set and the
    // matter's code filled in.
    EXPECT_TRUE(spend->list().isEditing());
    EXPECT_EQ(spend->classField()->currentText(), QStringLiteral("Matter Expense"));
    EXPECT_EQ(spend->matterCode(), job);
}

} // namespace
} // namespace zarn::test
