/*
 * Drives the Spend Money window end to end through the application's thread manager. Each test
 * starts the "EditSpendMoney" procedure by name with three string arguments, finds the window that
 * opened, and works it through its fields and buttons, with prompt answers queued before the click
 * that asks them. As these tests use the arguments, the first two bound a snapshot period and the
 * third names a matter. SetUp registers the spend and matter windows and signs on a user with all
 * rights. TearDown closes and settles every top-level window before the manager is reset, so no
 * window outlives the manager that started it.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/spend/EditSpendMoney.h"
#include "matters/MatterWindows.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/ledger/EntryChoosers.h"
#include "tests/ledger/spend/SpendFixture.h"

namespace zarn::test {
namespace {

class EditSpendMoneyTest : public SpendFixture {
protected:
    void SetUp() override
    {
        // Each test starts without an ini file that an earlier test may have written.
        QFile::remove(paths::iniFile());
        LedgerFixture::SetUp();
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerSpendMoneyWindow(*tm);
        // The payee offer after a save is the matters' window, started by name.
        registerMatterWindows(*tm);
        // User 1 gets allRights so that no access check refuses the window. TearDown signs on user
        // 0 with empty rights to undo this.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    }
    void TearDown() override
    {
        // The windows are closed and their events settled before tm is reset, because the windows
        // were started through that manager.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        tm.reset();
        GlobalSecurity().SetUser(0, {}, {}, {});
        LedgerFixture::TearDown();
    }

    // Returns the first top-level EditSpendMoney after the start has settled, with its list fully
    // loaded so that rows and editing state can be checked at once. It returns nullptr when no
    // such window appeared, and every caller asserts against that.
    EditSpendMoney* open(const QVariantList& args)
    {
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditSpendMoney"), args), StartResult::Opened);
        settle();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<EditSpendMoney*>(top)) {
                w->list().finishLoading();
                return w;
            }
        return nullptr;
    }

    // A payment of 110.00 with its GST, typed into the new entry.
    static void typeFilingFee(EditSpendMoney* w)
    {
        // totalAccepted is called right after setText. The callers then expect the 110.00 total to
        // be split into 100.00 plus 10.00 GST.
        w->totalField()->setText(QStringLiteral("110.00"));
        w->totalAccepted();
        w->expenseField()->setText(QStringLiteral("5-7000"));
        w->noteField()->setPlainText(QStringLiteral("Filing fee"));
        // "Court Registry" is not added as a contact in these tests, which is why callers answer
        // No before saving.
        w->payeeField()->setCurrentText(QStringLiteral("Court Registry"));
    }

    std::unique_ptr<AppThreadManagerClass> tm;
};

// The payee box offers the active contacts by name, in the order of their
// key (letter case aside, equal names in the order they were added), trimmed.
TEST_F(EditSpendMoneyTest, ThePayeeBoxOffersTheActiveContactsInTheirKeysOrder)
{
    // There are five contacts. "Aardvark" is inactive, "Alpha  " carries trailing blanks, and
    // "alpha" differs from it only in letter case and is added after it.
    for (const auto& [name, active] :
         {std::pair{"beta", 1}, {"Alpha  ", 1}, {"Aardvark", 0}, {"alpha", 1}, {"Gamma", 1}}) {
        Contact c = ctx->file<Contact>().prime();
        c.ContactName = QString::fromLatin1(name);
        c.Active = uint8_t(active);
        ASSERT_TRUE(ctx->file<Contact>().insert(c).isOk());
    }
    QStringList expected;
    // The expected order is read from ActiveKey itself with the names trimmed, so the test does
    // not fix any collation by hand.
    for (const Contact& c : test::rowsOf(ctx->file<Contact>(), Contact::ActiveKey, {1}))
        expected << c.ContactName.trimmed();
    // This guards against both lists being empty, which would make the equality below pass
    // trivially.
    ASSERT_TRUE(expected.contains(QStringLiteral("Gamma")));
    EditSpendMoney* w = open({QString(), QString(), QString()});
    ASSERT_NE(w, nullptr);
    QStringList offered;
    for (int i = 0; i < w->payeeField()->count(); ++i)
        offered << w->payeeField()->itemText(i);
    EXPECT_EQ(offered, expected);
    EXPECT_FALSE(offered.contains(QStringLiteral("Aardvark")));
    // "Alpha  " trims to "Alpha" and was inserted before "alpha", so it must come first among the
    // equal names.
    EXPECT_LT(offered.indexOf(QStringLiteral("Alpha")), offered.indexOf(QStringLiteral("alpha")));
}

TEST_F(EditSpendMoneyTest, AMatterExpenseIsRecordedChangedAndDeletedInPlace)
{
    const int32_t job = addMatter();
    const int32_t today = DateTime::today();
    EditSpendMoney* w = open({QString(), QString(), QString::number(job)});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QLatin1String("Spend Money"));
    // Started with a matter: a new matter expense of it is open at once.
    ASSERT_TRUE(w->list().isEditing());
    EXPECT_EQ(w->classField()->currentText(), QLatin1String("Matter Expense"));
    EXPECT_EQ(w->matterCode(), job);
    EXPECT_TRUE(w->matterButton()->isEnabled());
    EXPECT_EQ(w->bankField()->text(), QLatin1String("1-1100"));
    EXPECT_EQ(w->dateField()->date(), today);

    typeFilingFee(w);
    // money takes cents: 1000 is 10.00, which is the GST inside the 110.00 total.
    EXPECT_EQ(w->gstField()->value(), money(1000));
    EXPECT_EQ(w->amountField()->value(), money(10000));
    prompts().answer(Button::No); // not a new payee contact
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());
    ASSERT_EQ(w->list().rows().size(), 1u);
    // The table holds exactly one Expenditure here. A nonzero WORKITEMCODE shows that the save
    // made a disbursement for the matter.
    const Expenditure e = *test::allRows(ctx->file<Expenditure>()).begin();
    ASSERT_NE(e.WORKITEMCODE, 0);
    // The bank is credited with the full 110.00 including GST, and the matter's unbilled value
    // carries the same 110.00.
    EXPECT_EQ(balance(kBank), money(-11000));
    EXPECT_EQ(test::fetched(ctx->file<Matter>(), Matter::CodeKey, {job})->UNBILLEDVALUE, money(11000));
    EXPECT_EQ(w->spendTotal()->text(), QLatin1String("$110.00"));

    // Read again as a whole list: the row names the disbursement's matter,
    // and the payment of an invoiced disbursement cannot be changed.
    const auto reloaded = [&] {
        // Reloads every row from the file and returns the text of column 7, which these checks
        // expect to be the matter's short name.
        w->list().UpdateQueue(0, 0, EditListClass::QueueAction::ReloadAll);
        w->list().finishLoading();
        EXPECT_EQ(w->list().rows().size(), 1u);
        return w->list().model()->index(0, 7).data().toString();
    };
    EXPECT_EQ(reloaded(), QLatin1String("Smith"));
    EXPECT_TRUE(w->list().rows()[0].editable);
    WorkItems item = *test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {e.WORKITEMCODE});
    // An InvoiceCode of 7 makes the row read-only after a reload. The code is set back to 0 and
    // reloaded so that the edit below is allowed.
    item.InvoiceCode = 7;
    ASSERT_TRUE(ctx->file<WorkItems>().update(item).isOk());
    EXPECT_EQ(reloaded(), QLatin1String("Smith"));
    EXPECT_FALSE(w->list().rows()[0].editable);
    item.InvoiceCode = 0;
    ASSERT_TRUE(ctx->file<WorkItems>().update(item).isOk());
    reloaded();

    // A new amount re-posts the entry and moves the disbursement.
    w->list().SelectRow(1);
    w->editButton()->click();
    ASSERT_TRUE(w->list().isEditing());
    w->totalField()->setText(QStringLiteral("220.00"));
    w->totalAccepted();
    prompts().answer(Button::No);
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());
    EXPECT_EQ(balance(kBank), money(-22000));
    EXPECT_EQ(test::fetched(ctx->file<WorkItems>(), WorkItems::CodeKey, {e.WORKITEMCODE})->PriceIncGST, money(22000));
    // The journal count stays at one, because the new amount re-posts the existing entry rather
    // than adding a second one.
    EXPECT_EQ(journals(), 1);

    // Delete takes the record, its entry and its disbursement.
    w->list().SelectRow(1);
    w->deleteButton()->setFocus();
    prompts().answer(Button::Yes);
    w->deleteButton()->click();
    settle();
    EXPECT_EQ(test::counted(ctx->file<Expenditure>()), 0);
    EXPECT_EQ(test::counted(ctx->file<WorkItems>()), 0);
    EXPECT_EQ(journals(), 0);
    EXPECT_EQ(balance(kBank), money(0));
    EXPECT_TRUE(w->list().rows().empty());
}

// A delete answered Yes after another station deleted the user signed on
// here removes nothing, and says the payment stays rather than that changes
// were not saved.
TEST_F(EditSpendMoneyTest, ADeleteOfAUserGoneElsewhereSaysThePaymentStays)
{
    const Users clerk = signOnStationUser(*ctx, QStringLiteral("Clerk"));
    EditSpendMoney* w = open({QString(), QString(), QString::number(addMatter())});
    ASSERT_NE(w, nullptr);
    typeFilingFee(w);
    prompts().answer(Button::No); // not a new payee contact
    w->saveButton()->click();
    settle();
    ASSERT_EQ(test::counted(ctx->file<Expenditure>()), 1) << prompts().shown().join(QLatin1Char('\n')).toStdString();

    w->list().SelectRow(1);
    w->deleteButton()->setFocus();
    // The prompts are cleared so that the filters below count only what the delete showed.
    prompts().clear();
    // The clerk is deleted while the confirmation is up, which puts the change between the Yes
    // answer and the delete itself.
    prompts().whileAsked(QStringLiteral("Are you sure"), [&] { deleteUserElsewhere(*ctx, clerk); });
    prompts().answer(Button::Yes);
    w->deleteButton()->click();
    settle();
    EXPECT_EQ(test::counted(ctx->file<Expenditure>()), 1);
    EXPECT_EQ(journals(), 1);
    EXPECT_EQ(balance(kBank), money(-11000));
    const QStringList shown = prompts().shown();
    SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
    // Each message must appear exactly once, and the generic "not saved" text must not appear at
    // all.
    EXPECT_EQ(shown.filter(QStringLiteral("|Clerk is no longer a user of this data file")).size(), 1);
    EXPECT_EQ(shown.filter(QStringLiteral("|The record was not deleted: this station is signed off.")).size(), 1);
    EXPECT_TRUE(shown.filter(QStringLiteral("Your changes were not saved")).isEmpty());
    EXPECT_TRUE(GlobalSecurity().SignedOff());
}

TEST_F(EditSpendMoneyTest, TheClassRuleSetsPromptsAndFoldsGST)
{
    EditSpendMoney* w = open({QString(), QString(), QString()});
    ASSERT_NE(w, nullptr);
    // A new entry in a window opened without a matter starts as a plain Expense, with the matter
    // button off.
    w->newButton()->click();
    ASSERT_TRUE(w->list().isEditing());
    EXPECT_EQ(w->classField()->currentText(), QLatin1String("Expense"));
    EXPECT_FALSE(w->matterButton()->isEnabled());
    w->totalField()->setText(QStringLiteral("110.00"));
    w->totalAccepted();
    w->classField()->setCurrentText(QStringLiteral("Pay GST"));
    w->applyClassRule(true);
    EXPECT_FALSE(w->gstField()->isEnabled());
    EXPECT_EQ(w->expensePrompt()->text(), QLatin1String("GST a/c"));
    EXPECT_EQ(w->expenseField()->text(), QLatin1String("2-1400"));
    // With Pay GST, the 110.00 total goes wholly to the amount and the GST becomes zero.
    EXPECT_EQ(w->amountField()->value(), money(11000));
    EXPECT_EQ(w->gstField()->value(), money(0));
    w->classField()->setCurrentText(QStringLiteral("Depreciation"));
    w->applyClassRule(true);
    EXPECT_EQ(w->bankPrompt()->text(), QLatin1String("Asset a/c"));
    // Cancelling an edited entry asks whether to save it, and No discards the entry.
    prompts().answer(Button::No); // leave it unsaved
    w->cancelButton()->click();
    EXPECT_FALSE(w->list().isEditing());

    // A snapshot shows a fixed period under its own caption.
    w->close();
    settle();
    // The start date is day - 10 and the end date is day. The test expects the period to be fixed,
    // with the show-what box disabled.
    EditSpendMoney* snap = open({QString::number(day - 10), QString::number(day), QString()});
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->windowTitle(), QLatin1String("Snap Shot - Spend Money"));
    EXPECT_FALSE(snap->showWhatBox()->isEnabled());
    EXPECT_EQ(snap->startDate(), day - 10);
    snap->close();
    settle();

    // A matter that does not exist still starts a matter expense, without a matter.
    EditSpendMoney* unknown = open({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("9999")});
    ASSERT_NE(unknown, nullptr);
    ASSERT_TRUE(unknown->list().isEditing());
    EXPECT_EQ(unknown->classField()->currentText(), QLatin1String("Matter Expense"));
    EXPECT_EQ(unknown->matterCode(), 0);
}

// Moving into an account field opens its picker, into the description the long-text editor.
TEST_F(EditSpendMoneyTest, TheAccountsAndTheDescriptionOpenTheirChoosersOnEntry)
{
    EditSpendMoney* w = open({QString(), QString(), QString::number(addMatter())});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->list().isEditing());
    // The counter is shared so that the picker hook can record each time it was opened. Exactly
    // one opening is expected when the field is entered by Tab.
    auto picked = std::make_shared<int>(0);
    pickAccount(kTelephone, picked);
    enterByTab(w->expenseField());
    EXPECT_EQ(*picked, 1);
    EXPECT_EQ(w->expenseField()->text(), QLatin1String("5-8100"));
    EXPECT_FALSE(w->expenseField()->hasFocus());
    // The hook supplies the text and records the editor's window title for the check below.
    auto title = std::make_shared<QString>();
    editLongText(QStringLiteral("Courier to chambers"), title);
    enterByTab(w->noteField());
    EXPECT_EQ(*title, QLatin1String("Spend Money Description"));
    EXPECT_EQ(w->noteField()->toPlainText(), QLatin1String("Courier to chambers"));
    prompts().answer(Button::No); // leave it unsaved
    w->cancelButton()->click();
    EXPECT_FALSE(w->list().isEditing());
}

} // namespace
} // namespace zarn::test
