#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "billing/invoices/windows/AllocateCreditsToInvoice.h"
#include "billing/receipts/windows/MatterReceiptsTab.h"
#include "billing/receipts/windows/PrintReceipt.h"
#include "billing/receipts/windows/ReceiptWindows.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "dictionary/tables/Contact.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"
#include "tests/billing/MatterTabWindow.h"
#include "tests/billing/receipts/ReceiptFixture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/StationUser.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

class ReceiptWindowsTest : public ReceiptFixture {
protected:
    void SetUp() override
    {
        ReceiptFixture::SetUp();
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerReceiptWindows(*tm);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        installAppThreadManager(nullptr);
        tm.reset();
        ReceiptFixture::TearDown();
    }

    StartResult start(Request request, int32_t code)
    {
        return tm->StartProcedureByName(QStringLiteral("UpdateReceipt"),
                                        {QVariant::fromValue<QObject*>(nullptr), int(request), code});
    }
    // A firm named `name`, added through `on` (the test's own station or another).
    static Contact addFirm(ThreadContext& on, const QString& name)
    {
        Contact f = on.file<Contact>().prime();
        f.ContactType = 1;
        f.ContactName = name;
        EXPECT_TRUE(on.file<Contact>().insert(f));
        return f;
    }
    // Another station gives matter `job` to a new firm named `name`.
    Contact giveToNewFirm(int32_t job, const QString& name)
    {
        ThreadContext other;
        const Contact firm = addFirm(other, name);
        Matter m = matter(job);
        m.FirmCode = firm.ContactCode;
        EXPECT_TRUE(other.file<Matter>().update(m));
        return firm;
    }

    std::unique_ptr<AppThreadManagerClass> tm;
};

TEST_F(ReceiptWindowsTest, ANewReceiptStartedByNameIsSavedPrintedViewedAndRemoved)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t first = addInvoice(job, 10000, 1000);
    const int32_t second = addInvoice(job, 20000, 2000);
    whenShown<UpdateReceiptWindow>([](UpdateReceiptWindow& w) {
        EXPECT_TRUE(w.matterOption()->isChecked());
        EXPECT_EQ(w.list()->rowCount(), 2);
        w.amountField()->setValue(cents(40000));
        w.amountAccepted();
        EXPECT_EQ(w.list()->item(0, 3)->text(), QStringLiteral("$110.00"));
        EXPECT_EQ(w.list()->item(1, 3)->text(), QStringLiteral("$220.00"));
        EXPECT_EQ(w.unallocatedLabel()->text(), QStringLiteral("$70.00"));
        EXPECT_EQ(w.gstLabel()->text(), QStringLiteral("$36.36")); // 10.00 + 20.00 + 70.00 at 10%
        // More than remains on the selected invoice is refused.
        w.list()->selectRow(0);
        w.appliedField()->setValue(cents(20000));
        w.appliedAccepted();
        EXPECT_TRUE(prompts().shown().contains(QStringLiteral("Advanced Allocation|") + kOverAllocate));
        prompts().answer(Button::Yes); // keep the rest as a credit
        prompts().answer(2);           // of the firm
        prompts().answer(Button::Yes); // print it
        w.save();
    });
    ASSERT_EQ(start(Request::Insert, job), StartResult::Opened);
    settle();
    EXPECT_EQ(invoice(first).AmountOutstanding, cents(0));
    EXPECT_EQ(invoice(second).AmountOutstanding, cents(0));
    EXPECT_NE(lastReceiptPreview(), nullptr);
    expectReceivedMatchesSQL(job);
    const int32_t receipt = int32_t(sql(QStringLiteral("SELECT MAX(\"IncomeCode\") FROM \"Income\"")));

    whenShown<UpdateReceiptWindow>([](UpdateReceiptWindow& w) {
        EXPECT_TRUE(w.numberField()->isReadOnly());
        EXPECT_FALSE(w.saveButton()->isVisible());
        EXPECT_EQ(w.list()->rowCount(), 3); // the credit, then both invoices
        EXPECT_EQ(w.list()->item(0, 0)->text(), QStringLiteral("Credit"));
        EXPECT_EQ(w.list()->item(0, 4)->text(), QStringLiteral("Firm: Hale & Partners"));
        w.TakeCancelled();
    });
    EXPECT_EQ(start(Request::View, receipt), StartResult::Opened);
    settle();

    // A change is refused; removal asks first.
    prompts().clear();
    EXPECT_EQ(start(Request::Change, receipt), StartResult::Refused);
    SCOPED_TRACE(prompts().shown().join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(prompts().shown().value(0).startsWith(
        QStringLiteral("Invalid Request|This form cannot be used to update a record")));
    prompts().answer(Button::Yes);
    EXPECT_EQ(start(Request::Delete, receipt), StartResult::Opened);
    EXPECT_EQ(invoice(first).AmountOutstanding, cents(11000));
    expectReceivedMatchesSQL(job);

    // Without the right to receive money nothing opens.
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), {});
    prompts().clear();
    EXPECT_EQ(start(Request::Insert, job), StartResult::Refused);
    EXPECT_EQ(prompts().messages().size(), 1u);
}

// A matter's New Receipt form saved after another station deleted the user
// signed on here writes no receipt: the station is told and signed off, and
// the form stays open with what was typed.
TEST_F(ReceiptWindowsTest, ANewReceiptOfAUserDeletedElsewhereWritesNothing)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t billed = addInvoice(job, 10000, 1000);
    const Users clerk = signOnStationUser(*ctx, QStringLiteral("Clerk"));
    const auto count = [this](const char* table) {
        return sql(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)));
    };
    const int64_t incomes = count("Income");
    const int64_t journals = count("Journal");
    whenShown<UpdateReceiptWindow>([&](UpdateReceiptWindow& w) {
        w.amountField()->setValue(cents(11000));
        w.amountAccepted();
        deleteUserElsewhere(*ctx, clerk);
        prompts().clear();
        w.save();
        const QStringList shown = prompts().shown();
        SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(shown.filter(QStringLiteral("|Clerk is no longer a user of this data file")).size(), 1);
        EXPECT_EQ(shown.filter(QStringLiteral("|Your changes were not saved: this station is signed off.")).size(), 1);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.amountField()->value(), cents(11000));
        prompts().answer(Button::Yes); // the typed receipt is given up
        w.TakeCancelled();
    });
    start(Request::Insert, job);
    settle();
    EXPECT_EQ(count("Income"), incomes);
    EXPECT_EQ(count("Journal"), journals);
    EXPECT_EQ(invoice(billed).AmountOutstanding, cents(11000));
    EXPECT_TRUE(GlobalSecurity().SignedOff());
}

// Another station gives the matter another firm and deletes the one the
// form shows while a receipt is typed: Save names the change and keeps the
// form open on the firm the matter has now, and the next Save keeps the
// receipt's credit for that firm.
TEST_F(ReceiptWindowsTest, AFirmChangedAndDeletedMeanwhileIsShownAndTheNextSaveUsesIt)
{
    const int32_t job = addMatter(GST::Exclusive);
    const Contact opened = addFirm(*ctx, QStringLiteral("Credit Firm Pty"));
    Matter m = matter(job);
    m.FirmCode = opened.ContactCode;
    ASSERT_TRUE(ctx->file<Matter>().update(m));
    int32_t now = 0;
    whenShown<UpdateReceiptWindow>([&](UpdateReceiptWindow& w) {
        EXPECT_TRUE(w.firmOption()->text().endsWith(QStringLiteral("Credit Firm Pty")));
        w.amountField()->setValue(cents(75000));
        w.amountAccepted();
        {
            ThreadContext other;
            now = addFirm(other, QStringLiteral("Other Firm Pty")).ContactCode;
            Matter theirs = matter(job);
            theirs.FirmCode = now;
            EXPECT_TRUE(other.file<Matter>().update(theirs));
            EXPECT_TRUE(other.relate<Contact>().remove(opened));
        }
        prompts().clear();
        prompts().answer(Button::Yes); // keep it as a credit
        prompts().answer(2);           // of the firm
        w.save();
        EXPECT_TRUE(prompts().shown().filter(QStringLiteral("Firm Changed|")).size() == 1)
            << prompts().shown().join(u'\n').toStdString();
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.firmOption()->text().endsWith(QStringLiteral("Other Firm Pty")));
        EXPECT_EQ(w.amountField()->value(), cents(75000));
        prompts().answer(Button::Yes);
        prompts().answer(2);
        prompts().answer(Button::No); // no print
        w.save();
        if (w.isVisible()) {
            ADD_FAILURE() << "the second Save was refused: " << prompts().shown().join(u'\n').toStdString();
            prompts().answer(Button::Yes); // the typed receipt is given up
            w.TakeCancelled();
        }
    });
    ASSERT_EQ(start(Request::Insert, job), StartResult::Opened);
    settle();
    const int64_t receipt = sql(QStringLiteral("SELECT MAX(\"IncomeCode\") FROM \"Income\""));
    EXPECT_EQ(sql(QStringLiteral("SELECT \"FirmCode\" FROM \"Income\" WHERE \"IncomeCode\" = ?1"), receipt), now);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                 "\"FirmCode\" = %1")
                      .arg(now),
                  receipt),
              75000);
}

// With every invoice of the firm shown, 90.20 is allocated by hand to an
// invoice of another matter of the firm; another station then gives the
// matter another firm. Save names the allocation it takes off, by amount and
// invoice, and the next Save asks about the amount left over instead of
// keeping it as a credit unasked. A second change (back to the first firm,
// the interim one deleted) is worded by the firm the form showed.
TEST_F(ReceiptWindowsTest, AnAllocationTheFirmsChangeTakesOffIsNamedWithItsAmountAndInvoice)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t sibling = addMatter(GST::Exclusive);
    const int32_t owed = addInvoice(sibling, 8200, 820); // 90.20
    const int32_t firstFirm = matter(job).FirmCode;
    ASSERT_EQ(matter(sibling).FirmCode, firstFirm);
    const QString firstName = test::fetched(ctx->file<Contact>(), Contact::CodeKey, {firstFirm})->ContactName.trimmed();
    const QString invoiceText = QStringLiteral("%1").arg(owed, 8, 10, QLatin1Char('0'));
    const int64_t incomes = sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\""));
    whenShown<UpdateReceiptWindow>([&](UpdateReceiptWindow& w) {
        w.firmOption()->click();
        ASSERT_EQ(w.list()->rowCount(), 1);
        w.amountField()->setValue(cents(9020));
        w.amountAccepted();
        w.clearAllocations();
        w.list()->selectRow(0);
        w.appliedField()->setValue(cents(9020));
        w.appliedAccepted();
        ASSERT_EQ(w.unallocatedLabel()->text(), QStringLiteral("$0.00"));
        const Contact interim = giveToNewFirm(job, QStringLiteral("Interim Firm Pty"));
        prompts().clear();
        w.save();
        QString told = prompts().shown().join(u'\n');
        EXPECT_TRUE(told.startsWith(QStringLiteral("Firm Changed|"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("$90.20 on invoice %1 (").arg(invoiceText))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("taken off"))) << told.toStdString();
        EXPECT_EQ(w.list()->rowCount(), 0);
        EXPECT_EQ(w.unallocatedLabel()->text(), QStringLiteral("$90.20"));

        // The next Save asks about what is left over; No writes nothing.
        prompts().clear();
        prompts().answer(Button::No);
        w.save();
        EXPECT_TRUE(prompts().shown().value(0).contains(
            QStringLiteral("You have not allocated all the receipt amount to invoices by $90.20!")))
            << prompts().shown().join(u'\n').toStdString();
        EXPECT_TRUE(w.isVisible());

        {
            ThreadContext other;
            Matter theirs = matter(job);
            theirs.FirmCode = firstFirm;
            EXPECT_TRUE(other.file<Matter>().update(theirs));
            EXPECT_TRUE(other.relate<Contact>().remove(interim));
        }
        prompts().clear();
        prompts().answer(Button::Yes); // keep it as a credit
        prompts().answer(1);           // of the matter
        w.save();
        told = prompts().shown().join(u'\n');
        EXPECT_TRUE(told.contains(QStringLiteral("Another station deleted \"Interim Firm Pty\", the firm of matter "
                                                 "%1 that this form showed; the matter's firm is now \"%2\".")
                                      .arg(matter(job).ShortName.trimmed(), firstName)))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("begun"))) << told.toStdString();
        EXPECT_EQ(w.list()->rowCount(), 1);
        prompts().answer(Button::Yes); // the typed receipt is given up
        w.TakeCancelled();
    });
    start(Request::Insert, job);
    settle();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\"")), incomes);
    EXPECT_EQ(invoice(owed).AmountOutstanding, cents(9020));
}

// Every invoice of the firm shown, 30.00 typed on an invoice of the
// receipt's matter and 50.00 on one of another matter of the firm; another
// station then gives that other matter a firm of its own. Save names the
// change and the allocation it takes off and writes nothing; the 30.00 stays,
// and the next Save asks about the 50.00 left over before keeping it.
TEST_F(ReceiptWindowsTest, ATypedAllocationWhoseInvoicesMatterChangedFirmIsNamedAtSave)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t moving = addMatter(GST::Exclusive);
    const int32_t own = addInvoice(job, 2727, 273);       // 30.00
    const int32_t theirs = addInvoice(moving, 4545, 455); // 50.00
    const QString movingName = matter(moving).ShortName.trimmed();
    const QString firmName =
        test::fetched(ctx->file<Contact>(), Contact::CodeKey, {contactCode})->ContactName.trimmed();
    const int64_t incomes = sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\""));
    whenShown<UpdateReceiptWindow>([&](UpdateReceiptWindow& w) {
        w.firmOption()->click();
        ASSERT_EQ(w.list()->rowCount(), 2);
        w.amountField()->setValue(cents(8000));
        w.amountAccepted();
        w.clearAllocations();
        for (const auto& [row, amount] : {std::pair{0, 3000}, std::pair{1, 5000}}) {
            w.list()->selectRow(row);
            w.appliedField()->setValue(cents(amount));
            w.appliedAccepted();
        }
        ASSERT_EQ(w.unallocatedLabel()->text(), QStringLiteral("$0.00"));
        giveToNewFirm(moving, QStringLiteral("Chen Legal"));
        prompts().clear();
        w.save();
        EXPECT_EQ(prompts().shown(),
                  QStringList{
                      QStringLiteral("Firm Changed|Another station changed the firm of matter %1 from \"%2\" "
                                     "to \"Chen Legal\".|These amounts you allocated were taken off, as the "
                                     "form lists their invoices no more; they are unallocated now:|$50.00 on "
                                     "invoice %3 (%1)|Nothing was saved. The receipt stays in the form "
                                     "without them; check it and Save again.")
                          .arg(movingName, firmName, QStringLiteral("%1").arg(theirs, 8, 10, QLatin1Char('0')))});
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.amountField()->value(), cents(8000));
        ASSERT_EQ(w.list()->rowCount(), 1);
        EXPECT_EQ(w.list()->item(0, 3)->text(), QStringLiteral("$30.00"));
        EXPECT_EQ(w.unallocatedLabel()->text(), QStringLiteral("$50.00"));

        prompts().clear();
        prompts().answer(Button::Yes); // keep the 50.00 as a credit
        prompts().answer(1);           // of the matter
        prompts().answer(Button::No);  // no copy
        w.save();
        EXPECT_TRUE(prompts().shown().value(0).contains(
            QStringLiteral("You have not allocated all the receipt amount to invoices by $50.00!")))
            << prompts().shown().join(u'\n').toStdString();
        if (w.isVisible()) {
            ADD_FAILURE() << "the second Save was refused: " << prompts().shown().join(u'\n').toStdString();
            prompts().answer(Button::Yes); // the typed receipt is given up
            w.TakeCancelled();
        }
    });
    ASSERT_EQ(start(Request::Insert, job), StartResult::Opened);
    settle();
    ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\"")), incomes + 1);
    const int64_t receipt = sql(QStringLiteral("SELECT MAX(\"IncomeCode\") FROM \"Income\""));
    EXPECT_EQ(sql(QStringLiteral("SELECT \"FirmCode\" FROM \"Income\" WHERE \"IncomeCode\" = ?1"), receipt),
              contactCode);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1"), receipt), 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                 "\"InvoiceCode\" = %1")
                      .arg(own),
                  receipt),
              3000);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                 "\"InvoiceCode\" = 0 AND \"JobCode\" = %1")
                      .arg(job),
                  receipt),
              5000);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\" WHERE \"InvoiceCode\" = ?1"), theirs), 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"AmountPaid\" FROM \"Invoice\" WHERE \"InvoiceCode\" = ?1"), theirs), 0);
    expectReceivedMatchesSQL(job);
}

// The payor box offers every contact, the inactive ones first, in the order
// of their key (letter case aside), trimmed, with nothing typed in it.
TEST_F(ReceiptWindowsTest, ThePayorBoxOffersEveryContactInTheOrderOfItsKey)
{
    const int32_t job = addMatter(GST::Exclusive);
    for (const auto& [name, active] : {std::pair{"beta", 1}, {"Alpha  ", 1}, {"Aardvark", 0}, {"alpha", 1}}) {
        Contact c = ctx->file<Contact>().prime();
        c.ContactName = QString::fromLatin1(name);
        c.Active = uint8_t(active);
        ASSERT_TRUE(ctx->file<Contact>().insert(c).isOk());
    }
    QStringList expected;
    for (const Contact& c : test::rowsOf(ctx->file<Contact>(), Contact::ActiveKey))
        expected << c.ContactName.trimmed();
    ASSERT_TRUE(expected.contains(QStringLiteral("Aardvark")));
    QStringList offered;
    QString typed = QStringLiteral("unread");
    whenShown<UpdateReceiptWindow>([&](UpdateReceiptWindow& w) {
        for (int i = 0; i < w.payorField()->count(); ++i)
            offered << w.payorField()->itemText(i);
        typed = w.payorField()->currentText();
        w.TakeCancelled();
    });
    start(Request::Insert, job);
    settle();
    EXPECT_EQ(offered, expected);
    EXPECT_TRUE(typed.isEmpty());
}

TEST_F(ReceiptWindowsTest, TheTabListsEachReceiptOnceAndTheFirmsCreditsInEveryMatter)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t sibling = addMatter(GST::Exclusive);
    addInvoice(job, 10000, 1000);
    addInvoice(job, 20000, 2000);
    ReceiptDraft d = draft(job, 40000); // both invoices and a matter credit
    prompts().answer(Button::Yes);
    prompts().answer(1);
    const int32_t both = saveReceipt(*ctx, d).receiptCode;
    ReceiptDraft f = draft(sibling, 5000); // a firm credit, from the other matter
    prompts().answer(Button::Yes);
    prompts().answer(2);
    const int32_t firm = saveReceipt(*ctx, f).receiptCode;

    MatterTabWindow<MatterReceiptsTab> w(*ctx, job);
    MatterReceiptsTab& tab = *w.tab;
    ASSERT_EQ(tab.list().rows().size(), 2u);
    EXPECT_TRUE(tab.selectReceipt(both));
    EXPECT_TRUE(tab.selectReceipt(firm));
    EXPECT_EQ(tab.listedTotal(), cents(45000));
    EXPECT_EQ(tab.totalReceiptsLabel()->text(), QStringLiteral("$400.00"));
    EXPECT_TRUE(tab.deleteButton()->isEnabled());
    MatterTabWindow<MatterReceiptsTab> other(*ctx, sibling);
    EXPECT_EQ(other.tab->list().rows().size(), 1u);

    // Removing through the tab asks, reloads and tells the window.
    int signalled = 0;
    QObject::connect(&tab, &MatterReceiptsTab::receiptsChanged, [&signalled] { ++signalled; });
    tab.selectReceipt(both);
    prompts().answer(Button::Yes);
    tab.deleteButton()->click();
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(tab.list().rows().size(), 1u);
    EXPECT_EQ(tab.totalReceiptsLabel()->text(), QStringLiteral("$0.00"));
}

TEST_F(ReceiptWindowsTest, UnusedCreditsShowOnlyWhenThereAreCredits)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t bare = addInvoice(job, 1000, 100);
    AllocateCreditsToInvoice(*ctx, bare, 0); // returns at once: nothing to offer

    ReceiptDraft d = draft(job, 6100); // 11.00 to the invoice, 50.00 kept
    prompts().answer(Button::Yes);
    prompts().answer(1);
    ASSERT_EQ(saveReceipt(*ctx, d).outcome, ReceiptSaveResult::Outcome::Saved);
    const int32_t inv = addInvoice(job, 4000, 400);
    whenShown<UnusedCreditsWindow>([](UnusedCreditsWindow& w) {
        EXPECT_EQ(w.usedLabel()->text(), QStringLiteral("$44.00"));
        prompts().answer(Button::Yes); // 6.00 of credit left unused
        w.save();
    });
    AllocateCreditsToInvoice(*ctx, inv, 0);
    settle();
    EXPECT_EQ(invoice(inv).AmountOutstanding, cents(0)) << prompts().shown().join(QLatin1Char('\n')).toStdString();
    expectReceivedMatchesSQL(job);
}

// The invoice list's Unused Credits on an invoice of a matter whose firm
// another station changes while the form is open: the firm's credit is
// named and taken off, nothing is written, and Save then applies the
// matter's own credit alone.
TEST_F(ReceiptWindowsTest, AFirmsCreditIsNotSpentOnAnInvoiceWhoseMatterChangedFirm)
{
    const int32_t payer = addMatter(GST::Exclusive);
    const int32_t moving = addMatter(GST::Exclusive);
    const auto kept = [this](int32_t job, int64_t amount, int holder) {
        ReceiptDraft d = draft(job, amount);
        prompts().answer(Button::Yes);
        prompts().answer(holder);
        const ReceiptSaveResult r = saveReceipt(*ctx, d);
        EXPECT_EQ(r.outcome, ReceiptSaveResult::Outcome::Saved);
        return r.receiptCode;
    };
    const int32_t firmCredit = kept(payer, 5000, 2);
    const int32_t matterCredit = kept(moving, 2000, 1);
    const int32_t inv = addInvoice(moving, 9091, 909); // 100.00
    const QString movingName = matter(moving).ShortName.trimmed();
    const QString firmName =
        test::fetched(ctx->file<Contact>(), Contact::CodeKey, {contactCode})->ContactName.trimmed();
    bool closed = false;
    whenShown<UnusedCreditsWindow>([&](UnusedCreditsWindow& w) {
        ASSERT_EQ(w.list()->rowCount(), 2);
        EXPECT_EQ(w.usedLabel()->text(), QStringLiteral("$70.00"));
        giveToNewFirm(moving, QStringLiteral("Chen Legal"));
        prompts().clear();
        w.save();
        EXPECT_EQ(prompts().shown(),
                  QStringList{
                      QStringLiteral("Firm Changed|Another station changed the firm of matter %1 from \"%2\" "
                                     "to \"Chen Legal\".|These credits you allocated were taken off, as they "
                                     "are of a firm the matter has no more:|$50.00 of the firm credit of "
                                     "receipt %3|Nothing was saved. The form lists the credits of the matter "
                                     "and its firm as they are now; check them and Save again.")
                          .arg(movingName, firmName, QStringLiteral("%1").arg(firmCredit, 8, 10, QLatin1Char('0')))});
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(w.list()->rowCount(), 1);
        EXPECT_EQ(w.usedLabel()->text(), QStringLiteral("$20.00"));
        w.save();
        closed = !w.isVisible();
        if (!closed)
            w.reject();
    });
    AllocateCreditsToInvoice(*ctx, inv, 1);
    settle();
    EXPECT_TRUE(closed) << prompts().shown().join(u'\n').toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                 "\"InvoiceCode\" = 0 AND \"FirmCode\" = %1")
                      .arg(contactCode),
                  firmCredit),
              5000);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                 "\"InvoiceCode\" <> 0"),
                  firmCredit),
              0);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"Amount\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\" = ?1 AND "
                                 "\"InvoiceCode\" = %1")
                      .arg(inv),
                  matterCredit),
              2000);
    EXPECT_EQ(sql(QStringLiteral("SELECT \"AmountPaid\" FROM \"Invoice\" WHERE \"InvoiceCode\" = ?1"), inv), 2000);
    expectReceivedMatchesSQL(moving);
}

} // namespace
} // namespace zarn::test
