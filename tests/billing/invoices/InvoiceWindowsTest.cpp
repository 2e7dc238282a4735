/*
 * Drives the invoice windows end to end against the fixture's data: preparing an invoice from
 * tagged time items, the instant invoice form, and a matter's invoices tab. Each test registers a
 * callback with whenShown that acts on the form once it appears, then starts the procedure, calls
 * settle so queued work finishes, and checks what was written through sql, item and fetched.
 * Several tests change records through a separate ThreadContext while the form is open, so the
 * first Save is refused and the form reloads. prompts() records every message shown so a test can
 * check what the user was told. Amounts are in cents, so 30000 is $300.00.
 */
#include <array>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "billing/invoices/windows/InvoiceWindows.h"
#include "billing/invoices/windows/MatterInvoicesTab.h"
#include "billing/invoices/windows/PrepareInstantInvoice.h"
#include "billing/invoices/windows/PrepareInvoice.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/WriteTransaction.h"
#include "framework/list/ListDelegate.h"
#include "framework/list/ListRowModel.h"
#include "framework/list/TagQueueClass.h"
#include "framework/report/PageModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "tests/billing/MatterTabWindow.h"
#include "tests/billing/invoices/InvoiceFixture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

class InvoiceWindowsTest : public InvoiceFixture {
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        // Each test gets a fresh thread manager, installed as the app's manager and given the
        // invoice windows, which is what lets StartProcedureByName find "PrepareInstantInvoice"
        // later.
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerInvoiceWindows(*tm);
    }
    void TearDown() override
    {
        // Every top-level window, previews included, is closed and settled before the manager is
        // uninstalled and freed, so nothing still open outlives the manager it was started under.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        installAppThreadManager(nullptr);
        tm.reset();
        // The fixture is torn down last, the reverse of SetUp's order.
        InvoiceFixture::TearDown();
    }

    // Three time items of the matter a day apart, each with its own text,
    // tagged in that order.
    std::array<int32_t, 3> tagThreeItems(int32_t job, TagQueueClass& tags)
    {
        // Prices 300.00, 100.00 and 200.00 carry 10% GST and are dated three, two and one days
        // back; the middle item's text "Drafting the defence" is what the reload tests expect to
        // see named.
        const std::array<int32_t, 3> ids{addItem(job, 1, 30000, 3000, DateTime::today() - 3,
                                                 QStringLiteral("Conference with client")),
                                         addItem(job, 1, 10000, 1000, DateTime::today() - 2,
                                                 QStringLiteral("Drafting the defence")),
                                         addItem(job, 1, 20000, 2000, DateTime::today() - 1,
                                                 QStringLiteral("Reading the brief"))};
        for (const int32_t id : ids)
            tags.AddTag(id, {});
        return ids;
    }

    // Held here so TearDown can free it only after installAppThreadManager(nullptr) has detached
    // it.
    std::unique_ptr<AppThreadManagerClass> tm;
};

TEST_F(InvoiceWindowsTest, PrepareInvoiceSavesTheTaggedWorkAndPreviewsIt)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t a = addItem(job, 1, 30000, 3000, DateTime::today() - 2);
    const int32_t b = addItem(job, 1, 10000, 1000, DateTime::today() - 1);
    TagQueueClass tags;
    tags.AddTag(a, {});
    tags.AddTag(b, {});

    // Cancel writes nothing.
    whenShown<PrepareInvoiceWindow>([](PrepareInvoiceWindow& w) { w.TakeCancelled(); });
    PrepareInvoice(*ctx, job, tags);
    EXPECT_EQ(ctx->GlobalResponse, Response::Cancelled);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"JobCode\" = ?"), job), 0);

    whenShown<PrepareInvoiceWindow>([a, b](PrepareInvoiceWindow& w) {
        // A GST-exclusive matter adds 10% on top: 300.00 + 100.00 plus 30.00 + 10.00 GST gives
        // 440.00.
        EXPECT_EQ(w.totalLabel()->text(), QStringLiteral("$440.00"));
        // Two items fill four rows; rows holding no item (RecordId 0, as the later tests show) sit
        // first and last, with "Work in Progress" in row 0's third column.
        EXPECT_EQ(w.itemList()->rowCount(), 4);
        EXPECT_EQ(w.itemList()->item(0, 2)->text(), QStringLiteral("Work in Progress"));
        // Move the later item above the earlier one, then save.
        w.selectRow(2);
        w.moveSelected(-1);
        EXPECT_EQ(w.draft().rows[1].RecordId, b);
        EXPECT_EQ(w.draft().rows[2].RecordId, a);
        w.commentField()->setPlainText(QStringLiteral("Thank you"));
        w.save();
    });
    PrepareInvoice(*ctx, job, tags);
    // The preview opens only after the form closes, so events are settled before it is looked for.
    settle();
    EXPECT_EQ(ctx->GlobalResponse, Response::Completed);
    const int32_t code = item(a).InvoiceCode;
    ASSERT_GT(code, 0);
    // The stored order follows the draft rows: b at row 1 is saved as 2, a at row 2 as 3.
    EXPECT_EQ(item(b).INVOICEORDER, 2);
    EXPECT_EQ(item(a).INVOICEORDER, 3);
    const Invoice inv = *test::fetched(ctx->file<Invoice>(), Invoice::InvoiceKey, {code});
    EXPECT_EQ(inv.Comment, QStringLiteral("Thank you"));
    expectTotalsMatchSQL(job);
    // The invoice is previewed once the form has closed.
    QWidget* preview = lastInvoicePreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
}

// The order the user gave the items is typed work: Escape asks, No keeps
// the order, and an order put back as it came asks nothing.
TEST_F(InvoiceWindowsTest, ItemsMovedOnADraftAreAskedAboutAtEscape)
{
    // The recorded prompt holds its title and lines joined by '|', the same form the later tests
    // split with section(u'|', 0, 0).
    const QString changesLost = QStringLiteral("Changes will be lost!|Are you sure you want to cancel?");
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t a = addItem(job, 1, 30000, 3000, DateTime::today() - 2);
    const int32_t b = addItem(job, 1, 10000, 1000, DateTime::today() - 1);
    TagQueueClass tags;
    tags.AddTag(a, {});
    tags.AddTag(b, {});

    bool stayed = false;
    int32_t firstAfterNo = 0;
    QStringList askedBackInPlace;
    prompts().clear();
    whenShown<PrepareInvoiceWindow>([&](PrepareInvoiceWindow& w) {
        w.selectRow(2);
        w.moveSelected(-1);
        ASSERT_EQ(w.draft().rows[1].RecordId, b);
        // No is queued as the answer to the next prompt, so the Escape below is refused and the
        // form stays open.
        prompts().answer(Button::No);
        QTest::keyClick(w.window(), Qt::Key_Escape);
        // Read inside the callback, while the form is still open, to see what the refused Escape
        // left.
        stayed = w.isVisible();
        firstAfterNo = w.draft().rows[1].RecordId;
        // Moved back as it came, the draft holds nothing typed.
        w.selectRow(1);
        w.moveSelected(1);
        // Prompts are counted before cancelling so only those raised by TakeCancelled are
        // compared.
        const qsizetype before = prompts().shown().size();
        w.TakeCancelled();
        askedBackInPlace = prompts().shown().mid(before);
    });
    PrepareInvoice(*ctx, job, tags);
    settle();
    // Exactly one prompt in the whole run: the one raised by Escape.
    EXPECT_EQ(prompts().shown(), QStringList{changesLost});
    EXPECT_TRUE(stayed) << "No closed the form";
    EXPECT_EQ(firstAfterNo, b) << "No gave up the order";
    EXPECT_EQ(askedBackInPlace, QStringList{});
    EXPECT_EQ(ctx->GlobalResponse, Response::Cancelled);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"JobCode\" = ?"), job), 0);
}

// A refused save reloads the items; the order the user gave them stays, and
// the GST and the on-charge box follow the matter's settings as they are now.
TEST_F(InvoiceWindowsTest, AReloadAfterARefusedSaveKeepsTheArrangedOrder)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t a = addItem(job, 1, 30000, 3000, DateTime::today() - 2);
    const int32_t b = addItem(job, 1, 10000, 1000, DateTime::today() - 1);
    // d is of type 2 and the oldest, yet it lists after a second row with no item, not among the
    // type-1 items: before the move the order is {0, a, b, 0, d}.
    const int32_t d = addItem(job, 2, 5000, 500, DateTime::today() - 3);
    TagQueueClass tags;
    for (const int32_t id : {a, b, d})
        tags.AddTag(id, {});
    const auto order = [](const PrepareInvoiceWindow& w) {
        std::vector<int32_t> ids;
        for (const InvoiceItemRow& r : w.draft().rows)
            ids.push_back(r.RecordId);
        return ids;
    };
    std::vector<int32_t> afterReload;
    QString gstAfterReload;
    bool onChargeShown = false;
    QStringList told;
    prompts().clear();
    whenShown<PrepareInvoiceWindow>([&](PrepareInvoiceWindow& w) {
        w.selectRow(2);
        w.moveSelected(-1);
        ASSERT_EQ(order(w), (std::vector<int32_t>{0, b, a, 0, d}));
        {
            // The update goes through a second context, so the open form still holds the matter as
            // it was loaded.
            ThreadContext other;
            Matter m = matter(job);
            // Making the matter GST-free while keeping GST on on-charged disbursements changes
            // what the reload must compute.
            m.GSTType = GST::Free;
            m.ONCHARGEDISBURSEMENTGST = 1;
            ASSERT_TRUE(other.file<Matter>().update(m).isOk());
        }
        // This save is refused and reloads; the second save at the end of the callback is the one
        // that writes.
        w.save();
        told = prompts().shown();
        afterReload = order(w);
        // Only d's 5.00 GST remains: the type-1 items carry none once the matter is GST-free,
        // while d keeps its on-charge GST.
        gstAfterReload = w.gstLabel()->text();
        // The on-charge box counts only if it is both shown and checked.
        onChargeShown = !w.onChargeBox()->isHidden() && w.onChargeBox()->isChecked();
        w.save();
    });
    PrepareInvoice(*ctx, job, tags);
    settle();
    EXPECT_EQ(afterReload, (std::vector<int32_t>{0, b, a, 0, d}));
    EXPECT_EQ(gstAfterReload, QStringLiteral("$5.00"));
    // The matter's new GST is told once; no item is named for it.
    EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(onChargeShown);
    ASSERT_EQ(ctx->GlobalResponse, Response::Completed);
    // The arranged order survives the reload and reaches the saved items.
    EXPECT_EQ(item(b).INVOICEORDER, 2);
    EXPECT_EQ(item(a).INVOICEORDER, 3);
    const Invoice inv = *test::fetched(ctx->file<Invoice>(), Invoice::InvoiceKey, {item(a).InvoiceCode});
    EXPECT_EQ(inv.GST, cents(500));
}

// Another station deletes one of the listed items before Save: the reload
// keeps every item left, in the order the user arranged, and names the one
// gone; the invoice saved next is of exactly the items shown then.
TEST_F(InvoiceWindowsTest, AReloadAfterAnItemWasDeletedKeepsEveryItemLeftAndNamesTheGoneOne)
{
    const int32_t job = addMatter(GST::Exclusive);
    TagQueueClass tags;
    const auto [a, b, c] = tagThreeItems(job, tags);
    std::vector<int32_t> afterReload;
    QString totalAfterReload;
    QStringList told;
    prompts().clear();
    whenShown<PrepareInvoiceWindow>([&](PrepareInvoiceWindow& w) {
        // Row 3 holds c (a at row 1, b at row 2); moving it up leaves {0, a, c, b, 0}.
        w.selectRow(3);
        w.moveSelected(-1); // c above b
        {
            ThreadContext other;
            // Deleting b from the other context is what makes the first save fail.
            ASSERT_TRUE(other.file<WorkItems>().remove(item(b)).isOk());
        }
        w.save();
        for (const InvoiceItemRow& r : w.draft().rows)
            afterReload.push_back(r.RecordId);
        totalAfterReload = w.totalLabel()->text();
        told = prompts().shown();
        w.save();
    });
    PrepareInvoice(*ctx, job, tags);
    settle();
    // With b gone, a and c keep the order the user gave them and the row with no item stays last.
    EXPECT_EQ(afterReload, (std::vector<int32_t>{0, a, c, 0}));
    // 300.00 + 200.00 plus 10% GST is 550.00.
    EXPECT_EQ(totalAfterReload, QStringLiteral("$550.00"));
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0].section(u'|', 0, 0), QStringLiteral("Record Was Not Updated"));
    // The gone item is named by its date in picture @d17, then its text and its price before GST,
    // set between '|' separators.
    const QString gone = Picture(u"@d17").format(int64_t(DateTime::today() - 2)).trimmed()
                         + QStringLiteral("  Drafting the defence  $100.00");
    EXPECT_TRUE(told[1].contains(u'|' + gone + u'|')) << told[1].toStdString();
    // Items that did not change are not listed.
    EXPECT_FALSE(told[1].contains(QStringLiteral("Conference")) || told[1].contains(QStringLiteral("Reading")));
    ASSERT_EQ(ctx->GlobalResponse, Response::Completed);
    const int32_t code = item(a).InvoiceCode;
    ASSERT_GT(code, 0);
    EXPECT_EQ(item(c).InvoiceCode, code);
    // a and c take orders 2 and 3 from their rows after the reload.
    EXPECT_EQ(item(a).INVOICEORDER, 2);
    EXPECT_EQ(item(c).INVOICEORDER, 3);
    const Invoice inv = *test::fetched(ctx->file<Invoice>(), Invoice::InvoiceKey, {code});
    // InvoiceTotal excludes GST: 500.00, with the 50.00 GST stored apart.
    EXPECT_EQ(inv.InvoiceTotal, cents(50000));
    EXPECT_EQ(inv.GST, cents(5000));
    expectTotalsMatchSQL(job);
}

// Another station reprices one listed item and changes another's notes only
// before Save: the refused save's reload names the repriced one with its old
// and new amounts and the new total, which the form shows before anything is
// billed at it; the next save bills the new amounts.
TEST_F(InvoiceWindowsTest, AReloadAfterAnItemWasRepricedNamesItWithItsOldAndNewAmounts)
{
    const int32_t job = addMatter(GST::Exclusive);
    TagQueueClass tags;
    const auto [a, b, c] = tagThreeItems(job, tags);
    QString totalAfterReload;
    QStringList told;
    int64_t invoicesAtReload = -1;
    prompts().clear();
    whenShown<PrepareInvoiceWindow>([&](PrepareInvoiceWindow& w) {
        {
            ThreadContext other;
            // b is repriced to 150.00 with 15.00 GST, 165.00 inclusive.
            WorkItems repriced = item(b);
            repriced.Price = cents(15000);
            repriced.GST = cents(1500);
            repriced.PriceIncGST = cents(16500);
            ASSERT_TRUE(other.file<WorkItems>().update(repriced).isOk());
            // c changes only its Comment, which the reload message does not name.
            WorkItems noted = item(c);
            noted.Comment = QStringLiteral("Read twice");
            ASSERT_TRUE(other.file<WorkItems>().update(noted).isOk());
        }
        w.save();
        totalAfterReload = w.totalLabel()->text();
        told = prompts().shown();
        // Counted between the two saves: the refused save wrote no invoice.
        invoicesAtReload = sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"JobCode\" = ?"), job);
        w.save();
    });
    PrepareInvoice(*ctx, job, tags);
    settle();
    // 300.00 + 150.00 + 200.00 = 650.00, plus 65.00 GST, gives 715.00.
    EXPECT_EQ(totalAfterReload, QStringLiteral("$715.00"));
    EXPECT_EQ(invoicesAtReload, 0);
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0].section(u'|', 0, 0), QStringLiteral("Record Was Not Updated"));
    const QString repriced = Picture(u"@d17").format(int64_t(DateTime::today() - 2)).trimmed()
                             + QStringLiteral("  Drafting the defence  $100.00 now $150.00, GST $10.00 now $15.00");
    EXPECT_TRUE(told[1].contains(u'|' + repriced + u'|')) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("$715.00"))) << told[1].toStdString();
    EXPECT_FALSE(told[1].contains(QStringLiteral("Conference")) || told[1].contains(QStringLiteral("Reading")));
    ASSERT_EQ(ctx->GlobalResponse, Response::Completed);
    const int32_t code = item(b).InvoiceCode;
    ASSERT_GT(code, 0);
    // PRICECHARGED takes the new price, not the one the form first loaded.
    EXPECT_EQ(item(b).PRICECHARGED, cents(15000));
    const Invoice inv = *test::fetched(ctx->file<Invoice>(), Invoice::InvoiceKey, {code});
    EXPECT_EQ(inv.InvoiceTotal, cents(65000));
    EXPECT_EQ(inv.GST, cents(6500));
    expectTotalsMatchSQL(job);
}

TEST_F(InvoiceWindowsTest, TheMatterListStartsTheInstantInvoiceByName)
{
    const int32_t job = addMatter(GST::Exclusive);
    // "hh:mm" is refused; 2 hours at 300.00 an hour price the fee.
    whenShown<PrepareInstantInvoiceWindow>([](PrepareInstantInvoiceWindow& w) {
        // "X" is none of D, M, H or F, so typeAccepted refuses it with the prompt below and leaves
        // H chosen.
        w.typeField()->setCurrentIndex(w.typeField()->findData(QStringLiteral("X")));
        EXPECT_FALSE(w.typeAccepted());
        EXPECT_EQ(
            prompts().shown().value(0),
            QStringLiteral(
                "Time Costing|You must specify what type of item it is.|D - Day, M - Minutes, H - Hour, F - Fixed"));
        // The refused type does not stay chosen.
        EXPECT_EQ(w.typeField()->currentData().toString(), QStringLiteral("H"));
        // 2.00 hours at 300.00 an hour prices the fee at 600.00, and 10% GST brings the total to
        // 660.00; these labels show no dollar sign.
        w.quantityField()->setValue(cents(200));
        w.quantityAccepted();
        EXPECT_EQ(w.priceField()->value(), cents(60000));
        EXPECT_EQ(w.totalLabel()->text(), QStringLiteral("660.00"));
        // Entering 110.00 inclusive works back to a 100.00 price and 10.00 GST.
        w.priceIncGSTField()->setValue(cents(11000));
        w.priceIncGSTAccepted();
        EXPECT_EQ(w.priceField()->value(), cents(10000));
        EXPECT_EQ(w.gstLabel()->text(), QStringLiteral("10.00"));
        w.textField()->setPlainText(QStringLiteral("Urgent advice"));
        w.save();
    });
    // Started by name with a null parent and the matter code; Opened means the form was shown.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("PrepareInstantInvoice"),
                                       {QVariant::fromValue<QObject*>(nullptr), job}),
              StartResult::Opened);
    settle();
    // One invoice of 10000 cents (100.00), and one billed work item carrying the 1000 cents GST.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"JobCode\" = ? AND \"InvoiceTotal\" = 10000"),
                  job),
              1);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"WorkItem\" WHERE \"JobCode\" = ? AND \"InvoiceCode\" > 0 AND "
                                 "\"GSTCHARGED\" = 1000"),
                  job),
              1);
    expectTotalsMatchSQL(job);
    ASSERT_NE(lastInvoicePreview(), nullptr);

    // Without the right to create invoices the form does not open.
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), {});
    prompts().clear();
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("PrepareInstantInvoice"),
                                       {QVariant::fromValue<QObject*>(nullptr), job}),
              StartResult::Refused);
    EXPECT_EQ(prompts().messages().size(), 1u);
}

TEST_F(InvoiceWindowsTest, TheInvoicesTabTotalsAndColoursTheMattersInvoices)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t today = DateTime::today();
    struct Row {
        int32_t age;
        int64_t total, gst, paid;
        int32_t parent; // index of the parent row, -1 for none
    };
    // Rows 0 to 3 fall into successive outstanding-age bands, row 4 is fully paid despite its age,
    // and row 5 names row 0 as its parent.
    const Row rows[] = {{45, 100000, 10000, 40000, -1}, {75, 10000, 0, 0, -1},      {120, 10000, 0, 0, -1},
                        {200, 10000, 0, 0, -1},         {200, 10000, 0, 10000, -1}, {10, 1100, 0, 0, 0}};
    std::vector<int32_t> codes;
    {
        WriteTransaction tx(*ctx);
        for (const Row& r : rows) {
            Invoice inv = ctx->file<Invoice>().prime();
            inv.JobCode = job;
            // The +1 puts each invoice age - 1 days back, so 45 lands 44 days ago, inside the
            // 31-60 band.
            inv.InvoiceDate = today - r.age + 1;
            inv.InvoiceTotal = cents(r.total);
            inv.GST = cents(r.gst);
            inv.AmountPaid = cents(r.paid);
            inv.ParentInvoiceCode = r.parent >= 0 ? codes[r.parent] : 0;
            ASSERT_TRUE(ctx->file<Invoice>().insert(inv).isOk());
            // The code is read after insert and kept so later rows can name an earlier one as
            // parent.
            codes.push_back(inv.InvoiceCode);
        }
        ASSERT_TRUE(tx.commit().isOk());
    }
    MatterTabWindow<MatterInvoicesTab> w(*ctx, job);
    MatterInvoicesTab& tab = *w.tab;
    // The list's summary columns fill the three totals.
    EXPECT_EQ(tab.invoiceTotalLabel()->text(), QStringLiteral("$1,511.00"));
    EXPECT_EQ(tab.receivedLabel()->text(), QStringLiteral("$500.00"));
    EXPECT_EQ(tab.outstandingLabel()->text(), QStringLiteral("$1,011.00"));
    EXPECT_EQ(tab.estimateLabel()->text(), QStringLiteral("No Estimate"));

    ListRowModel* list = tab.list().model();
    ASSERT_EQ(list->rowCount(), 6);
    const auto cell = [list](int row, int column, int role = Qt::DisplayRole) {
        return list->index(row, column).data(role);
    };
    const auto outstandingColour = [&cell](int row, int role = Qt::ForegroundRole) {
        return cell(row, 5, role).value<QColor>();
    };
    // Row 0 shows 1,000.00 plus 100.00 GST as 1,100.00, and 1,100.00 - 400.00 paid as 700.00
    // outstanding.
    EXPECT_EQ(cell(0, 3).toString().trimmed(), QStringLiteral("$1,100.00"));
    EXPECT_EQ(cell(0, 5).toString().trimmed(), QStringLiteral("$700.00"));
    EXPECT_EQ(outstandingColour(0), QColor(0, 0, 255)); // 31-60 days
    // A selected row keeps its age colour in the outstanding column.
    EXPECT_EQ(outstandingColour(0, ListDelegate::SelectedForegroundRole), QColor(0, 0, 255));
    EXPECT_EQ(outstandingColour(1), QColor(255, 128, 0)); // 61-90
    EXPECT_EQ(outstandingColour(2), QColor(128, 0, 0));   // 91-180
    EXPECT_EQ(outstandingColour(3), QColor(255, 0, 0));   // older
    EXPECT_NE(outstandingColour(4), QColor(255, 0, 0));   // paid: its own colour whatever its age
    // Row 5, which has a parent, is green in column 0, and a brighter green when selected.
    EXPECT_EQ(cell(5, 0, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0)); // interest invoice
    EXPECT_EQ(cell(5, 0, ListDelegate::SelectedForegroundRole).value<QColor>(), QColor(0, 255, 0));
    EXPECT_NE(cell(5, 6, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0)); // but not its comment

    // Generate Invoice previews the selected one.
    ASSERT_TRUE(tab.selectInvoice(codes[1]));
    ASSERT_TRUE(tab.generateButton()->isEnabled());
    tab.generateButton()->click();
    settle();
    ASSERT_NE(lastInvoicePreview(), nullptr);
}

} // namespace
} // namespace zarn::test
