/*
 * Drives the invoice list window through the application's thread manager inside a real MDI area.
 * Each test seeds invoices at chosen ages and checks the list's filters, titles, colours, sums and
 * row text, and the view, write-off, journal-entry and interest actions started from a selected
 * row. SetUp installs a per-test thread manager bound to a shown MDI area and registers the
 * invoice windows. TearDown closes stray windows, settles events and uninstalls the manager before
 * the base fixture tears down. Row helpers use 1-based row numbers, with 0 meaning absent, and
 * callers subtract one to build model indexes.
 */
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "billing/invoices/InvoiceChanges.h"
#include "billing/invoices/InvoicePreparation.h"
#include "billing/invoices/windows/EditInvoices.h"
#include "billing/invoices/windows/InterestInvoice.h"
#include "billing/invoices/windows/InvoiceWindows.h"
#include "billing/invoices/windows/MatterInvoicesTab.h"
#include "billing/invoices/windows/UpdateInvoice.h"
#include "dictionary/Connection.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Journal.h"
#include "framework/list/ListDelegate.h"
#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "tests/billing/MatterTabWindow.h"
#include "tests/billing/receipts/ReceiptFixture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

// Each test owns its thread manager and MDI area here; TearDown releases them in reverse order of
// SetUp so no window outlives the manager it was started through.
class InvoiceListTest : public ReceiptFixture {
protected:
    void SetUp() override
    {
        ReceiptFixture::SetUp();
        tm = std::make_unique<AppThreadManagerClass>();
        // The manager is installed before the windows are registered and before any procedure is
        // started by name, and stays installed until the area and its windows are gone.
        installAppThreadManager(tm.get());
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        // The area is shown so that widgets inside its subwindows can report themselves visible;
        // the write-off and save-button checks depend on isVisible.
        area->show();
        tm->setMdiArea(area.get());
        registerInvoiceWindows(*tm);
    }
    void TearDown() override
    {
        // Dialogs and other top-level windows a test left open are closed before the area is
        // destroyed, so none of them is still alive when the manager is uninstalled.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != area.get())
                w->close();
        area.reset();
        // Pending events, including deferred deletes from the closed windows, are processed while
        // the manager is still installed.
        settle();
        installAppThreadManager(nullptr);
        tm.reset();
        ReceiptFixture::TearDown();
    }

    // With the default {0, 0} the window opens as the ordinary list; a date pair such as {t - 20,
    // t} opens it as a snapshot of that period, as the snapshot test checks. Returns null when the
    // newest subwindow is not an EditInvoices, so callers assert on the result.
    EditInvoices* open(QVariantList args = {0, 0})
    {
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditInvoices"), args), StartResult::Opened);
        settle();
        // The window just opened is taken to be the last entry of the area's subwindow list.
        auto* w = qobject_cast<EditInvoices*>(area->subWindowList().last()->widget());
        if (w)
            loaded(*w);
        return w;
    }
    static void loaded(EditInvoices& w)
    {
        // Loading is finished explicitly and events are settled, so rows, title and totals are in
        // place before a test reads them; tests call this again after every filter change.
        w.list().finishLoading();
        settle();
    }
    // Takes a 1-based column number and returns the trimmed display text of each record's first
    // line, skipping headers, so a record spanning several lines gives one entry. Column 2 gives
    // invoice numbers such as "00000042".
    static QStringList column(EditListClass& list, int column)
    {
        QStringList texts;
        for (int r = 0; r < int(list.rows().size()); ++r)
            if (!list.rows()[std::size_t(r)].header && list.rows()[std::size_t(r)].lineNo == 1)
                texts << list.model()->index(r, column - 1).data().toString().trimmed();
        return texts;
    }
    // Returns the 1-based row of the record with that id, or 0 when no non-header row carries it.
    static int rowOf(EditListClass& list, int32_t id)
    {
        for (int r = 1; r <= int(list.rows().size()); ++r)
            if (!list.rows()[std::size_t(r - 1)].header && list.rows()[std::size_t(r - 1)].recordId == id)
                return r;
        return 0;
    }
    static void select(EditListClass& list, int32_t id)
    {
        const int r = rowOf(list, id);
        ASSERT_NE(r, 0) << "no row of invoice " << id;
        // TakeNewSelection takes the same 1-based row number that rowOf returns.
        list.TakeNewSelection(r);
        settle();
    }
    // An age of 1 means dated today, since the invoice date is today - age + 1, and the due date
    // is 30 days later. For example, age 31 gives an invoice date of today - 30 and a due date of
    // today; age -5 dates it six days ahead. A nonzero parent makes it a child of that invoice.
    int32_t invoiceAged(int32_t job, int32_t age, int64_t totalCents, int64_t gstCents, int32_t parent = 0)
    {
        const int32_t code = addInvoice(job, totalCents, gstCents, parent);
        exec(QStringLiteral("UPDATE \"Invoice\" SET \"InvoiceDate\" = ") + QString::number(DateTime::today() - age + 1)
                 + QStringLiteral(", \"DueDate\" = ") + QString::number(DateTime::today() - age + 31)
                 + QStringLiteral(" WHERE \"InvoiceCode\" = ?1"),
             code);
        return code;
    }

    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
};

// Today is pinned at 50000. Days0To30 spans t - 30 to t, which is ages 1 to 31 in invoiceAged's
// terms. Days90Plus runs from 0 up to t - 91. DateRange returns the supplied pair unchanged.
TEST(InvoiceRangeTest, ChoicesListTheirAges)
{
    const int32_t t = 50000;
    struct Case {
        EditInvoices::Show show;
        int32_t start, end;
    };
    const Case cases[] = {
        {EditInvoices::AllInvoices, 0, EditInvoices::kLastDate()},
        {EditInvoices::Days0To30, t - 30, t}, // ages 1 to 31
        {EditInvoices::Days31To60, t - 60, t - 31},
        {EditInvoices::Days61To90, t - 90, t - 61},
        {EditInvoices::Days90Plus, 0, t - 91},
        {EditInvoices::DateRange, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.show));
        const EditInvoices::Range r = EditInvoices::rangeFor(c.show, t, {100, 200});
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
    }
}

TEST_F(InvoiceListTest, ListFiltersByAgeTitlesAndColoursItsRows)
{
    const int32_t job = addMatter(GST::Exclusive);
    // fresh, month, interest, older and ancient fall into the 0–30, 31–60 and 90-plus bands. month
    // (age 31, dated t - 30) sits on the 0–30 band's lower edge, interest is a child of ancient,
    // and paid and future test the outstanding and future-date handling.
    const int32_t fresh = invoiceAged(job, 1, 10000, 1000);
    const int32_t month = invoiceAged(job, 31, 20000, 2000);
    const int32_t older = invoiceAged(job, 45, 30000, 3000);
    const int32_t ancient = invoiceAged(job, 200, 40000, 4000);
    const int32_t interest = invoiceAged(job, 5, 500, 0, ancient);
    const int32_t paid = invoiceAged(job, 10, 10000, 1000);
    exec(QStringLiteral(
             "UPDATE \"Invoice\" SET \"AmountPaid\" = 110, \"AmountOutstanding\" = 0 WHERE \"InvoiceCode\" = ?1"),
         paid);
    const int32_t future = invoiceAged(job, -5, 10000, 0);

    EditInvoices* w = open();
    ASSERT_TRUE(w);
    auto& list = w->list();
    EXPECT_EQ(list.GetTitle(), QStringLiteral("All Outstanding Invoices"));
    // With the default "Outstanding Only", the fully paid invoice is hidden, while an invoice
    // dated in the future is still listed.
    EXPECT_EQ(rowOf(list, paid), 0);
    EXPECT_NE(rowOf(list, future), 0);

    struct Case {
        EditInvoices::Show show;
        std::vector<int32_t> listed;
        const char* title;
    };
    // The month invoice is listed in the 0–30 band because its date of t - 30 is the band's start;
    // older (age 45) is the only one in 31–60.
    const Case cases[] = {
        {EditInvoices::Days0To30, {fresh, month, interest}, "Outstanding Invoices 0 - 30 days old"},
        {EditInvoices::Days31To60, {older}, "Outstanding Invoices 31 - 60 days old"},
        {EditInvoices::Days90Plus, {ancient}, "Outstanding Invoices 90 plus days old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        w->setShow(c.show);
        loaded(*w);
        EXPECT_EQ(list.GetTitle(), QString::fromLatin1(c.title));
        QStringList expected;
        for (int32_t id : c.listed)
            expected << QString::number(id).rightJustified(8, u'0');
        EXPECT_EQ(column(list, 2), expected);
    }
    w->setShow(EditInvoices::Days0To30);
    loaded(*w);
    // Column 5 is the age in days and matches the age given to invoiceAged: 1, 31 and 5.
    EXPECT_EQ(column(list, 5), (QStringList{"1", "31", "5"}));

    // Paid invoices show with an age of 0 (blank) once "Outstanding Only" is off.
    w->setShow(EditInvoices::AllInvoices);
    // Turning "Outstanding Only" off brings the paid invoice back; its age cell, at 0-based column
    // 4, is blank.
    w->setOutstandingOnly(false);
    loaded(*w);
    EXPECT_EQ(list.GetTitle(), QStringLiteral("All Invoices"));
    ASSERT_NE(rowOf(list, paid), 0);
    EXPECT_EQ(list.model()->index(rowOf(list, paid) - 1, 4).data().toString().trimmed(), QString());

    // Colours: interest green throughout, the outstanding column by age.
    const auto colour = [&](int32_t id, int col) {
        return list.model()->index(rowOf(list, id) - 1, col - 1).data(Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(colour(interest, 3), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(colour(older, 8), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(colour(ancient, 8), QColor(0xFF, 0x00, 0x00));
    EXPECT_NE(colour(fresh, 8), QColor(0xFF, 0x00, 0x00));
    // A selected row keeps colours of its own.
    const auto selectedColour = [&](int32_t id, int col) {
        return list.model()
            ->index(rowOf(list, id) - 1, col - 1)
            .data(ListDelegate::SelectedForegroundRole)
            .value<QColor>();
    };
    // The selected-row role gives separate colours: brighter green for interest and lighter blue
    // for 31–60, while red stays the same.
    EXPECT_EQ(selectedColour(interest, 3), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(selectedColour(older, 8), QColor(0xA0, 0xA0, 0xFF));
    EXPECT_EQ(selectedColour(ancient, 8), QColor(0xFF, 0x00, 0x00));

    // The listed invoices' sums under the list, as the table holds them.
    const auto sum = [this](const char* expression) {
        return Picture(u"@n$-17.2")
            .format(Decimal(sql(QStringLiteral("SELECT SUM(%1) FROM \"Invoice\"").arg(QLatin1String(expression))), 2))
            .trimmed();
    };
    EXPECT_EQ(w->invoiceTotalField()->text(), sum("\"InvoiceTotal\" + \"GST\""));
    EXPECT_EQ(w->receivedField()->text(), sum("\"AmountPaid\""));
    EXPECT_EQ(w->outstandingField()->text(), sum("\"AmountOutstanding\""));
    // Guards against both sides being zero, which would make the outstanding comparison pass
    // trivially.
    EXPECT_NE(w->outstandingField()->text(), QStringLiteral("$0.00"));
    // The row as the delete question names it.
    select(list, month);
    // The row text is "Inv #:", the eight-digit invoice number, " - " and the trimmed matter short
    // name.
    EXPECT_EQ(list.GetRowText(),
              QStringLiteral("Inv #:%1 - ").arg(month, 8, 10, QLatin1Char('0')) + matter(job).ShortName.trimmed());

    // "Show as Ex-GST" changes only Total.
    const QStringList received = column(list, 7);
    const QStringList outstanding = column(list, 8);
    const int r = rowOf(list, month) - 1;
    // Column 5 (0-based) is Total: 200.00 + 20.00 GST shows $220.00, and with Ex-GST on it drops
    // to $200.00, while Received and Outstanding keep the same texts.
    EXPECT_EQ(list.model()->index(r, 5).data().toString().trimmed(), QStringLiteral("$220.00"));
    w->setShowExGST(true);
    loaded(*w);
    EXPECT_EQ(list.GetTitle(), QStringLiteral("All Invoices (GST Exclusive)"));
    EXPECT_EQ(list.model()->index(rowOf(list, month) - 1, 5).data().toString().trimmed(), QStringLiteral("$200.00"));
    EXPECT_EQ(column(list, 7), received);
    EXPECT_EQ(column(list, 8), outstanding);
}

TEST_F(InvoiceListTest, RowsNameTheirMatterAndItsSolicitor)
{
    // The contact is a firm used as the solicitor for the briefed matter; its code is then written
    // into that matter's FirmCode.
    Contact firm = ctx->file<Contact>().prime();
    firm.ContactType = 1;
    firm.ContactName = QStringLiteral("Brown & Co");
    ASSERT_TRUE(ctx->file<Contact>().insert(firm).isOk());
    const int32_t briefed = addMatter(GST::Exclusive);
    exec(QStringLiteral("UPDATE \"Matter\" SET \"FirmCode\" = %1 WHERE \"JobCode\" = ?1").arg(firm.ContactCode),
         briefed);
    const int32_t direct = addMatter(GST::Exclusive);
    exec(QStringLiteral("UPDATE \"Matter\" SET \"FirmCode\" = 0 WHERE \"JobCode\" = ?1"), direct);
    // lostFirm points at a firm code with no contact, direct has none, and gone loses its matter
    // row entirely.
    const int32_t lostFirm = addMatter(GST::Exclusive);
    exec(QStringLiteral("UPDATE \"Matter\" SET \"FirmCode\" = 999 WHERE \"JobCode\" = ?1"), lostFirm);
    const int32_t gone = addMatter(GST::Exclusive);
    const int32_t a = invoiceAged(briefed, 1, 10000, 1000);
    const int32_t b = invoiceAged(direct, 2, 10000, 1000);
    const int32_t c = invoiceAged(lostFirm, 3, 10000, 1000);
    const int32_t d = invoiceAged(gone, 4, 10000, 1000);
    const int32_t e = invoiceAged(briefed, 5, 10000, 1000);
    // Removed behind the program's back, through a connection that knows the file's collation.
    ASSERT_EQ(sqlite3_exec(ctx->connection(nullptr)->db(),
                           QByteArray("DELETE FROM \"Matter\" WHERE \"JobCode\" = " + QByteArray::number(gone))
                               .constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    EditInvoices* w = open();
    ASSERT_TRUE(w);
    auto& list = w->list();
    const auto cell = [&](int32_t id, int col) {
        return list.model()->index(rowOf(list, id) - 1, col - 1).data().toString().trimmed();
    };
    // Every invoice stays listed. A missing matter shows a blank matter cell, and a zero or
    // dangling FirmCode shows a blank solicitor in column 9.
    const struct {
        int32_t invoice;
        QString matter;
        const char* solicitor;
    } cases[] = {
        {a, matter(briefed).ShortName, "Brown & Co"}, {b, matter(direct).ShortName, ""},
        {c, matter(lostFirm).ShortName, ""},          {d, QString(), ""},
        {e, matter(briefed).ShortName, "Brown & Co"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.invoice);
        ASSERT_NE(rowOf(list, k.invoice), 0);
        EXPECT_EQ(cell(k.invoice, 3), k.matter.trimmed());
        EXPECT_EQ(cell(k.invoice, 9), QString::fromLatin1(k.solicitor));
    }
}

TEST_F(InvoiceListTest, SnapshotListsThePeriodWithItsChoicesLocked)
{
    const int32_t job = addMatter(GST::Exclusive);
    // The inside invoice is fully paid yet must still be listed, because the snapshot lists the
    // period rather than what is outstanding; the invoice aged 100 falls before t - 20.
    const int32_t inside = invoiceAged(job, 10, 10000, 1000);
    invoiceAged(job, 100, 10000, 1000);
    exec(QStringLiteral(
             "UPDATE \"Invoice\" SET \"AmountPaid\" = 110, \"AmountOutstanding\" = 0 WHERE \"InvoiceCode\" = ?1"),
         inside);
    const int32_t t = DateTime::today();
    // Passing a date pair instead of {0, 0} opens the window as a snapshot.
    EditInvoices* w = open({t - 20, t});
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->snapshot());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Snap Shot - Invoices"));
    EXPECT_FALSE(w->showField()->isEnabled());
    EXPECT_FALSE(w->outstandingOnlyField()->isEnabled());
    EXPECT_EQ(column(w->list(), 2), (QStringList{QString::number(inside).rightJustified(8, u'0')}));
    EXPECT_TRUE(w->list().GetTitle().startsWith(QStringLiteral("Invoices issued between ")));
    // With both choice fields disabled, calling the setters directly leaves the snapshot's period
    // unchanged.
    w->setShow(EditInvoices::AllInvoices);
    w->setOutstandingOnly(true);
    EXPECT_EQ(w->range().start, t - 20);
}

TEST_F(InvoiceListTest, ViewWriteOffAndJournalEntryFromTheList)
{
    const int32_t job = addMatter(GST::Exclusive);
    // 100.00 + 10.00 GST, so 110.00 is outstanding.
    const int32_t inv = invoiceAged(job, 40, 10000, 1000); // written without a journal entry
    EditInvoices* w = open();
    ASSERT_TRUE(w);
    select(w->list(), inv);

    // "Make Journal Entry" twice leaves one entry.
    ScopedPromptRecorder rec;
    // The second call finds the entry made by the first, adds nothing, and shows the single
    // recorded prompt in "title|text" form.
    w->makeJournalEntry();
    w->makeJournalEntry();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Journal\" WHERE \"LinkType\" = 1 AND \"LinkCode\" = ?1"), inv),
              1);
    ASSERT_EQ(rec->shown().size(), 1);
    EXPECT_EQ(rec->shown()[0], QStringLiteral("Make Journal Entry|This invoice already has its journal entry."));
    // The list is reloaded and the invoice reselected, because the journal entry may have
    // refreshed the rows.
    loaded(*w);
    select(w->list(), inv);

    // Write Off opens on the receipts with the amount ready; a part is written off.
    whenShown<UpdateInvoiceWindow>([](UpdateInvoiceWindow& v) {
        settle();
        EXPECT_EQ(v.sheet()->currentIndex(), 1);
        EXPECT_TRUE(v.writeOffAmount()->isVisible());
        EXPECT_EQ(v.writeOffAmount()->value(), cents(11000));
        EXPECT_FALSE(v.saveButton()->isEnabled());
        v.writeOffAmount()->setValue(cents(5500));
        v.saveWriteOff();
        EXPECT_EQ(v.outstandingLabel()->text(), QStringLiteral("$55.00"));
        EXPECT_TRUE(v.writeOffButton()->isEnabled());
        ASSERT_EQ(v.receiptsList()->rowCount(), 1);
        EXPECT_EQ(v.receiptsList()->item(0, 0)->text(), QStringLiteral("Write Off"));
        // The rest, then the button goes off.
        v.startWriteOff();
        v.saveWriteOff();
        EXPECT_FALSE(v.writeOffButton()->isEnabled());
        v.TakeCancelled();
    });
    w->writeOff();
    settle();
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(0));
    expectReceivedMatchesSQL(job);
    // Now fully written off, the invoice is hidden by "Outstanding Only", so that is turned off
    // before it is selected again.
    w->setOutstandingOnly(false);
    loaded(*w);
    select(w->list(), inv);

    // The view moves the invoice date, and its due date and journal entry with it.
    const int32_t moved = invoice(inv).InvoiceDate - 7;
    whenShown<UpdateInvoiceWindow>([moved](UpdateInvoiceWindow& v) {
        EXPECT_TRUE(v.saveButton()->isVisible());
        v.invoiceDateField()->setDate(moved);
        v.invoiceDateAccepted();
        v.save();
    });
    w->viewInvoice();
    settle();
    EXPECT_EQ(invoice(inv).InvoiceDate, moved);
    EXPECT_EQ(invoice(inv).DueDate, moved + system().DUEDATEOFFSET);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Date\" FROM \"Journal\" WHERE \"LinkType\" = 1 AND \"LinkCode\" = ?1"), inv),
              moved);
    expectTotalsMatchSQL(job);
}

TEST_F(InvoiceListTest, ViewOnlyHidesSaveAndInterestIsChargedFromTheList)
{
    // cents(1000) sets the interest rate to 10.00.
    setSystem([](System& s) { s.INTERESTRATE = cents(1000); });
    const int32_t job = addMatter(GST::Exclusive);
    // Dated today - 60 and due today - 30, so the interest runs over 30 days on 1,000.00.
    const int32_t inv = invoiceAged(job, 61, 100000, 0); // due 30 days ago
    {
        ScopedPromptRecorder rec;
        // The journal entry is made inside its own recorder scope, so any prompt it shows is not
        // left for the later checks.
        ASSERT_TRUE(makeInvoiceJournalEntry(*ctx, inv));
    }
    // In View mode the update window hides Save; it is started directly by procedure name with the
    // invoice code as the third argument.
    ctx->GlobalRequest = Request::View;
    whenShown<UpdateInvoiceWindow>([](UpdateInvoiceWindow& v) {
        EXPECT_FALSE(v.saveButton()->isVisible());
        v.TakeCancelled();
    });
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateInvoice"), {QVariant(), 0, inv}), StartResult::Opened);
    settle();

    EditInvoices* w = open();
    ASSERT_TRUE(w);
    select(w->list(), inv);
    whenShown<InterestInvoiceWindow>([](InterestInvoiceWindow& v) {
        EXPECT_EQ(v.interestField()->value(), CalculateInterest(cents(100000), cents(1000), 30));
        // Creating the interest invoice adds exactly one child whose ParentInvoiceCode is the
        // original invoice.
        v.create();
    });
    ScopedPromptRecorder rec;
    w->calculateInterest();
    settle();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"ParentInvoiceCode\" = ?1"), inv), 1);
    expectTotalsMatchSQL(job);
}

TEST_F(InvoiceListTest, MatterTabViewsAndRemovesThroughTheSameForms)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t item = addItem(job, 1, 10000, 1000);
    InvoiceDraft d;
    ASSERT_TRUE(openInvoiceDraft(*ctx, job, {item}, d));
    // A real invoice is prepared and saved through the draft, so the item carries its InvoiceCode
    // before the tab deletes it.
    const int32_t inv = saveInvoice(*ctx, d).invoiceCode;
    ASSERT_NE(inv, 0);
    MatterTabWindow<MatterInvoicesTab> w(*ctx, job);
    MatterInvoicesTab& tab = *w.tab;
    ASSERT_TRUE(tab.selectInvoice(inv));

    whenShown<UpdateInvoiceWindow>([](UpdateInvoiceWindow& v) {
        EXPECT_TRUE(v.saveButton()->isVisible());
        EXPECT_EQ(v.itemsList()->rowCount(), 1);
        v.TakeCancelled();
    });
    tab.viewButton()->click();
    settle();

    ScopedPromptRecorder rec;
    // The delete question is answered Yes. The invoice row goes, the item's InvoiceCode returns to
    // 0, and the tab's list and total label empty out.
    rec->answer(Button::Yes);
    ASSERT_TRUE(tab.selectInvoice(inv));
    tab.deleteButton()->click();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" WHERE \"InvoiceCode\" = ?1"), inv), 0);
    // this-> is needed because the local item holds an id and hides the fixture's lookup of the
    // same name.
    EXPECT_EQ(this->item(item).InvoiceCode, 0);
    EXPECT_EQ(tab.list().rows().size(), 0u);
    EXPECT_EQ(tab.invoiceTotalLabel()->text(), QStringLiteral("$0.00"));
    expectTotalsMatchSQL(job);
}

} // namespace
} // namespace zarn::test
