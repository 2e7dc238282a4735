#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "billing/receipts/windows/ReceiptWindows.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Matter.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/bank/BankEntries.h"
#include "ledger/bank/EditAccountReconciliation.h"
#include "ledger/receive/EditReceiveMoney.h"
#include "matters/MatterWindows.h"
#include "matters/SelectMatter.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "framework/windows/SignedOnUser.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/StationUser.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/ledger/EntryChoosers.h"
#include "tests/ledger/receive/ReceiveFixture.h"

namespace zarn::test {
namespace {

class MoneyInWindowsTest : public MoneyInFixture {
protected:
    void SetUp() override
    {
        QFile::remove(paths::iniFile());
        LedgerFixture::SetUp();
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerReceiveMoneyWindow(*tm);
        registerReconciliationWindow(*tm);
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        tm.reset();
        GlobalSecurity().SetUser(0, {}, {}, {});
        LedgerFixture::TearDown();
    }

    template <typename W>
    W* open(const char* name, const QVariantList& args)
    {
        EXPECT_EQ(tm->StartProcedureByName(QString::fromLatin1(name), args), StartResult::Opened);
        settle();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<W*>(top))
                return w;
        return nullptr;
    }

    EditReceiveMoney* receiveMoney(const QVariantList& args)
    {
        auto* w = open<EditReceiveMoney>("EditReceiveMoney", args);
        if (w)
            w->list().finishLoading();
        return w;
    }

    // A general receipt typed as a user types it, not yet saved.
    void typeGeneralReceipt(EditReceiveMoney* w, const QString& total, const QString& payor)
    {
        w->newButton()->click();
        ASSERT_TRUE(w->list().isEditing());
        w->totalField()->setText(total);
        w->totalAccepted();
        w->incomeField()->setText(QStringLiteral("4-1000"));
        w->noteField()->setPlainText(QStringLiteral("Seminar fee"));
        prompts().answer(Button::No); // not a new payor contact
        w->payorField()->setCurrentText(payor);
    }
    int64_t incomes() { return sql(QStringLiteral("SELECT COUNT(*) FROM \"Income\"")); }

    std::unique_ptr<AppThreadManagerClass> tm;
};

TEST_F(MoneyInWindowsTest, IncomeIsEnteredInPlaceAndMovesTheBalances)
{
    const int32_t today = DateTime::today();
    EditReceiveMoney* w = receiveMoney({QString(), 0, 0});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QLatin1String("Receive Money"));
    EXPECT_EQ(w->startDate(), today - 29);
    EXPECT_EQ(w->endDate(), today);
    EXPECT_EQ(w->classFilter()->currentText(), QLatin1String("All"));
    w->setShowWhat(2);
    EXPECT_EQ(w->startDate(), today - 6);
    w->setShowWhat(4);
    EXPECT_EQ(w->startDate(), today - 90);

    w->newButton()->click();
    ASSERT_TRUE(w->list().isEditing());
    EXPECT_EQ(w->classField()->currentText(), QLatin1String("Income"));
    EXPECT_EQ(w->bankField()->text(), QLatin1String("1-1100"));
    EXPECT_EQ(w->incomeField()->text(), QString()); // room for the label the user types
    EXPECT_EQ(w->dateField()->date(), today);
    w->totalField()->setText(QStringLiteral("110.00"));
    w->totalAccepted();
    EXPECT_EQ(w->gstField()->value(), money(1000));
    EXPECT_EQ(w->amountField()->value(), money(10000));
    w->incomeField()->setText(QStringLiteral("4-1000"));
    w->noteField()->setPlainText(QStringLiteral("Lecture fee"));
    prompts().answer(Button::No); // not a new payor contact
    w->payorField()->setCurrentText(QStringLiteral("College of Law"));
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());
    ASSERT_EQ(w->list().rows().size(), 1u);
    EXPECT_EQ(balance(kBank), money(11000));
    EXPECT_EQ(w->incomeTotal()->text(), QLatin1String("$110.00"));
    expectBalancesMatchSQL();

    // "GST Refund" fills in GST payable and folds the GST into the amount.
    w->newButton()->click();
    ASSERT_TRUE(w->list().isEditing());
    w->totalField()->setText(QStringLiteral("55.00"));
    w->totalAccepted();
    w->classField()->setCurrentText(QStringLiteral("GST Refund"));
    w->applyClassRule(true);
    EXPECT_EQ(w->incomeField()->text(), QLatin1String("2-1400"));
    EXPECT_EQ(w->incomePrompt()->text(), QLatin1String("GST a/c"));
    EXPECT_FALSE(w->gstField()->isEnabled());
    EXPECT_EQ(w->amountField()->value(), money(5500));
    EXPECT_EQ(w->gstField()->value(), money(0));
    w->noteField()->setPlainText(QStringLiteral("BAS refund"));
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());
    EXPECT_EQ(balance(kBank), money(16500));
    expectBalancesMatchSQL();
}

// Receive Money reaches the matter chooser and the receipt form by their
// registered names, as the program registers them.
TEST_F(MoneyInWindowsTest, AMatterReceiptOpensTheChosenMattersReceiptFormByName)
{
    Contact firm = ctx->file<Contact>().prime();
    firm.ContactCode = 7;
    firm.ContactName = QStringLiteral("Brown Holdings");
    ASSERT_TRUE(ctx->file<Contact>().insert(firm).isOk());
    Matter m = ctx->file<Matter>().prime();
    m.JobCode = 3;
    m.FirmCode = 7;
    m.ShortName = QStringLiteral("BROWN");
    m.Active = 1;
    ASSERT_TRUE(ctx->file<Matter>().insert(m).isOk());
    registerMatterWindows(*tm);
    registerReceiptWindows(*tm);

    EditReceiveMoney* w = receiveMoney({QString(), 0, 0});
    ASSERT_NE(w, nullptr);
    whenShown<SelectMatter>([](SelectMatter& s) {
        EXPECT_TRUE(s.highlight(3));
        s.selectHighlighted();
    });
    int32_t formMatter = 0;
    whenShown<UpdateReceiptWindow>([&formMatter](UpdateReceiptWindow& r) {
        formMatter = r.draft().matter.JobCode;
        r.TakeCancelled();
    });
    w->matterReceiptButton()->click();
    settle();
    EXPECT_EQ(formMatter, 3);
    EXPECT_FALSE(w->list().isEditing());
}

TEST_F(MoneyInWindowsTest, SnapShotOfOtherIncomeHidesReceipts)
{
    const int32_t today = DateTime::today();
    for (const char* cls : {"Receipt", "Write Off", "Capital"}) {
        Income i = ctx->file<Income>().prime();
        i.IncomeClass = QString::fromLatin1(cls);
        i.IncomeDate = today;
        ASSERT_TRUE(ctx->file<Income>().insert(i).isOk());
    }
    EditReceiveMoney* w = receiveMoney({QStringLiteral("Non Receipt"), today - 5, today});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QLatin1String("Snap Shot - Other Income"));
    EXPECT_FALSE(w->classFilter()->isEnabled());
    EXPECT_FALSE(w->showWhatBox()->isEnabled());
    EXPECT_EQ(w->list().rows().size(), 1u);
    w->close();
    settle();
    EditReceiveMoney* all = receiveMoney({QString(), 0, 0});
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->list().rows().size(), 3u);
}

TEST_F(MoneyInWindowsTest, ReconciliationFromItsRegisteredName)
{
    const int32_t today = DateTime::today();
    post({{kBank, money(10000)}}, {{kConsultancy, money(10000)}}, today);
    post({{kBank, money(5000)}}, {{kConsultancy, money(5000)}}, today);
    post({{kTelephone, money(3000)}}, {{kBank, money(3000)}}, today);
    auto* w = open<EditAccountReconciliation>("EditAccountReconciliation", {QString::number(kBank)});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rows().size(), 3u);
    EXPECT_EQ(w->calculated(), money(12000));
    w->setTagged(1, false);
    EXPECT_EQ(w->calculated(), money(7000));
    w->setClosingBalance(money(12000));
    EXPECT_EQ(w->outOfBalance(), money(5000));
    EXPECT_FALSE(w->reconcile());
    EXPECT_EQ(prompts().messages().back().title, QLatin1String("Reconcile Account"));
    w->setTagged(1, true);
    prompts().answer(Button::Yes);
    EXPECT_TRUE(w->reconcile());
    EXPECT_TRUE(w->rows().empty());
    EXPECT_EQ(account(kBank).LASTRECONCILEDBALANCE, money(12000));
    // The old reconciliation is shown read-only.
    w->setOldReconciliation(true);
    EXPECT_EQ(w->rows().size(), 3u);
    EXPECT_FALSE(w->reconcileButton()->isEnabled());
    EXPECT_FALSE(w->feeButton()->isEnabled());
    w->setTagged(0, true);
    EXPECT_FALSE(w->tags()[0]);
    expectBalancesMatchSQL();
}

// Money posted from another window shows in an open reconciliation when it
// is next activated, with the user's tags and typed balance kept; a list made
// stale by another user's reconciliation is refused whole.
TEST_F(MoneyInWindowsTest, TheReconciliationFollowsPostingsFromOtherWindows)
{
    const int32_t today = DateTime::today();
    const int32_t deposit = post({{kBank, money(10000)}}, {{kConsultancy, money(10000)}}, today);
    post({{kTelephone, money(3000)}}, {{kBank, money(3000)}}, today);
    auto* w = open<EditAccountReconciliation>("EditAccountReconciliation", {QString::number(kBank)});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rows().size(), 2u);
    w->setTagged(1, false); // the withdrawal is not on the statement
    EXPECT_EQ(w->calculated(), money(10000));
    EXPECT_FALSE(w->lastBalanceField()->isReadOnly());
    w->lastBalanceField()->setText(QStringLiteral("50.00"));
    Q_EMIT w->lastBalanceField()->editingFinished();
    EXPECT_EQ(w->calculated(), money(15000));

    // Receive Money, on its own context, posts $110.
    post({{kBank, money(11000)}}, {{kConsultancy, money(11000)}}, today);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w->window(), &activate);
    ASSERT_EQ(w->rows().size(), 3u);
    EXPECT_EQ(w->calculated(), money(26000)); // 50.00 typed + 100.00 + 110.00, the withdrawal still untagged
    EXPECT_EQ(w->calculatedField()->text(), QStringLiteral("$260.00"));

    // Another user reconciles the first deposit meanwhile: this list is stale.
    ASSERT_TRUE(reconcileAccount(*ctx, kBank, today, money(10000), std::vector<int32_t>{deposit}).isOk());
    w->setClosingBalance(w->calculated());
    prompts().clear();
    prompts().answer(Button::Yes);
    EXPECT_FALSE(w->reconcile());
    EXPECT_TRUE(prompts().shown().back().contains(QStringLiteral("has been reconciled or changed")))
        << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"JournalItem\" WHERE \"ReconciledDate\" <> 0")), 1);
    EXPECT_EQ(account(kBank).LASTRECONCILEDBALANCE, money(10000));
    // The window now shows the list as it stands, from the other reconciliation.
    EXPECT_EQ(w->rows().size(), 2u);
    EXPECT_EQ(w->calculated(), money(21000));
    // The reconciliation under way asks before it closes with the test.
    prompts().answer(Button::Yes);
}

// "Untag All" and "Tag All" reach every row, its tick and the balance; the
// rows the user untagged stay so when another window posts, new items come tagged.
TEST_F(MoneyInWindowsTest, TagAllAndUntagAllReachEveryRowAndStayAfterAPosting)
{
    const int32_t today = DateTime::today();
    const int32_t first = post({{kBank, money(10000)}}, {{kConsultancy, money(10000)}}, today);
    post({{kBank, money(5000)}}, {{kConsultancy, money(5000)}}, today);
    post({{kTelephone, money(3000)}}, {{kBank, money(3000)}}, today);
    auto* w = open<EditAccountReconciliation>("EditAccountReconciliation", {QString::number(kBank)});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rows().size(), 3u);
    const auto ticked = [w](int32_t journal) {
        for (size_t i = 0; i < w->rows().size(); ++i)
            if (w->rows()[i].journalId == journal)
                return w->table()->model()->index(int(i), 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        ADD_FAILURE() << "journal " << journal << " is not listed";
        return false;
    };
    const auto tickedRows = [w] {
        int n = 0;
        for (int r = 0; r < w->table()->model()->rowCount(); ++r)
            n += w->table()->model()->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return n;
    };
    EXPECT_EQ(tickedRows(), 3);

    w->untagAllButton()->click();
    EXPECT_EQ(tickedRows(), 0);
    EXPECT_EQ(w->calculated(), money(0));
    EXPECT_EQ(w->calculatedField()->text(), QStringLiteral("$0.00"));
    w->setTagged(0, true);
    ASSERT_EQ(w->rows()[0].journalId, first);

    const int32_t later = post({{kBank, money(11000)}}, {{kConsultancy, money(11000)}}, today);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w->window(), &activate);
    ASSERT_EQ(w->rows().size(), 4u);
    EXPECT_EQ(tickedRows(), 2);
    EXPECT_TRUE(ticked(first));
    EXPECT_TRUE(ticked(later));
    EXPECT_EQ(w->calculated(), money(21000));

    w->tagAllButton()->click();
    EXPECT_EQ(tickedRows(), 4);
    EXPECT_EQ(w->calculated(), money(23000));
    EXPECT_EQ(w->calculatedField()->text(), QStringLiteral("$230.00"));
    // Short of the statement's closing balance: the sign leads the amount.
    EXPECT_EQ(w->outOfBalanceField()->text(), QLatin1String("-$230.00"));
}

// Insert by key or menu asks which receipt; moving into an account field opens
// its picker and into the notes the long-text editor; typed labels are
// checked as they are accepted; the same account twice reopens the picker.
TEST_F(MoneyInWindowsTest, AGeneralReceiptsFieldsOpenTheirChoosersAndCheckWhatIsTyped)
{
    EditReceiveMoney* w = receiveMoney({QString(), 0, 0});
    ASSERT_NE(w, nullptr);
    QAction* insert = w->list().editMenuItem(EditListClass::InsertItem);
    ASSERT_NE(insert, nullptr);
    auto items = std::make_shared<QStringList>();
    answerPopup(0, items);
    insert->trigger();
    settle();
    EXPECT_EQ(*items, (QStringList{QStringLiteral("Matter\\Solicitor Receipt"), QStringLiteral("General Receipt")}));
    EXPECT_FALSE(w->list().isEditing()); // no choice, no insert
    answerPopup(2, items);
    insert->trigger();
    settle();
    ASSERT_TRUE(w->list().isEditing());
    w->cancelButton()->click();
    w->newButton()->click(); // the button asks nothing
    ASSERT_TRUE(w->list().isEditing());

    // The picker opens on entering the field; a chosen account moves the focus on,
    // a cancelled picker leaves it in the field for a typed label.
    auto picked = std::make_shared<int>(0);
    pickAccount(kConsultancy, picked);
    enterByTab(w->incomeField());
    EXPECT_EQ(*picked, 1);
    EXPECT_EQ(w->incomeField()->text(), QLatin1String("4-1000"));
    EXPECT_FALSE(w->incomeField()->hasFocus());
    pickAccount(0, picked);
    enterByTab(w->bankField());
    EXPECT_EQ(*picked, 2);
    EXPECT_EQ(w->bankField()->text(), QLatin1String("1-1100"));
    // Focus set by the program opens nothing.
    w->bankField()->setFocus();
    settle();
    EXPECT_EQ(*picked, 2);

    // A typed label is checked when it is accepted.
    struct Typed {
        QLineEdit* field;
        const char* label;
        const char* refusal; // null: taken
    };
    const Typed typed[] = {
        {w->bankField(), "9-9999", "You have not selected a valid account for the Income to be paid from."},
        {w->bankField(), "4-1000",
         "The account from which the Income was paid needs to be either an asset or a liability account."},
        {w->bankField(), "1-1100", nullptr},
        {w->incomeField(), "9-9999", "You have not selected a valid account for the Income to be allocated to."},
        {w->incomeField(), "1-1100",
         "You are entering an Income, but you have not selected an appropriate Income account to allocate it to. "
         "It must be an Income."},
        {w->incomeField(), "4-1000", nullptr},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.label);
        prompts().clear();
        t.field->setText(QString::fromLatin1(t.label));
        Q_EMIT t.field->editingFinished();
        if (t.refusal) {
            ASSERT_EQ(prompts().messages().size(), 1u);
            EXPECT_EQ(prompts().messages().front().title, QLatin1String("Select Account"));
            EXPECT_EQ(prompts().messages().front().text, QString::fromLatin1(t.refusal));
        } else {
            EXPECT_TRUE(prompts().messages().empty());
        }
    }

    // The notes go through the long-text editor.
    auto title = std::make_shared<QString>();
    editLongText(QStringLiteral("Seminar fee"), title);
    enterByTab(w->noteField());
    EXPECT_EQ(*title, QLatin1String("Receive Money Description"));
    EXPECT_EQ(w->noteField()->toPlainText(), QLatin1String("Seminar fee"));

    // "Other" paid into and allocated to one account: refused, and the picker opens.
    w->classField()->setCurrentText(QStringLiteral("Other"));
    w->applyClassRule(true);
    w->totalField()->setText(QStringLiteral("50.00"));
    w->totalAccepted();
    w->incomeField()->setText(QStringLiteral("1-1100"));
    prompts().clear();
    pickAccount(kConsultancy, picked);
    w->saveButton()->click();
    settle();
    EXPECT_TRUE(prompts().shown().contains(
        QStringLiteral("Select Account|You cannot use the same account as both the source account and the income "
                       "account.")));
    EXPECT_EQ(*picked, 3);
    EXPECT_EQ(w->incomeField()->text(), QLatin1String("4-1000"));
    EXPECT_TRUE(w->list().isEditing());
    prompts().answer(2); // the GST question: make it zero
    w->saveButton()->click();
    settle();
    EXPECT_FALSE(w->list().isEditing());
    EXPECT_EQ(balance(kBank), money(5000));
    expectBalancesMatchSQL();
}

// Receive Money open before another station deleted the user signed on
// here: Save writes neither the receipt nor its journal entry, the station
// is told and signed off, and the entry stays as typed.
TEST_F(MoneyInWindowsTest, AGeneralReceiptOfAUserDeletedElsewhereWritesNothing)
{
    const Users clerk = signOnStationUser(*ctx, QStringLiteral("Clerk"));
    EditReceiveMoney* w = receiveMoney({QString(), 0, 0});
    ASSERT_NE(w, nullptr);
    typeGeneralReceipt(w, QStringLiteral("123.45"), QStringLiteral("Ghost Payor"));
    deleteUserElsewhere(*ctx, clerk);
    const int64_t journalsBefore = journals();

    prompts().clear();
    w->saveButton()->click();
    settle();
    EXPECT_EQ(incomes(), 0);
    EXPECT_EQ(journals(), journalsBefore);
    EXPECT_EQ(balance(kBank), money(0));
    ASSERT_EQ(prompts().messages().size(), 2u) << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompts().messages()[0].text.startsWith(QStringLiteral("Clerk is no longer a user")));
    EXPECT_EQ(prompts().messages()[1].text, QStringLiteral("Your changes were not saved: this station is signed off."));
    EXPECT_TRUE(GlobalSecurity().SignedOff());
    EXPECT_TRUE(w->list().isEditing());
    EXPECT_EQ(w->payorField()->currentText(), QStringLiteral("Ghost Payor"));
    EXPECT_EQ(w->incomeField()->text(), QStringLiteral("4-1000"));
    prompts().answer(Button::No); // the typed entry is given up as the window closes
}

// A station told at another window that it is signed off has no rights left
// in a window already open: Save, Delete Receipt, Edit and New are refused
// with the signed-off message and nothing is written or removed.
TEST_F(MoneyInWindowsTest, AStationAlreadySignedOffSavesAndDeletesNothing)
{
    const Users clerk = signOnStationUser(*ctx, QStringLiteral("Clerk"));
    EditReceiveMoney* w = receiveMoney({QString(), 0, 0});
    ASSERT_NE(w, nullptr);
    typeGeneralReceipt(w, QStringLiteral("50.00"), QStringLiteral("First Payor"));
    w->saveButton()->click();
    settle();
    ASSERT_FALSE(w->list().isEditing());
    ASSERT_EQ(incomes(), 1);
    const int64_t journalsBefore = journals();
    typeGeneralReceipt(w, QStringLiteral("123.45"), QStringLiteral("Ghost Payor"));

    deleteUserElsewhere(*ctx, clerk);
    {
        ThreadContext elsewhere; // as Change Password finds it
        EXPECT_FALSE(ConfirmSignedOnUser(elsewhere));
    }
    ASSERT_TRUE(GlobalSecurity().SignedOff());

    prompts().clear();
    w->saveButton()->click();
    settle();
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("Your changes were not saved: this station is signed off."));
    EXPECT_TRUE(w->list().isEditing());
    EXPECT_EQ(w->payorField()->currentText(), QStringLiteral("Ghost Payor"));
    prompts().answer(Button::No); // the typed entry is given up
    w->cancelButton()->click();
    settle();

    w->list().SelectRow(1);
    w->list().TakeNewSelection(1);
    w->deleteButton()->setFocus();
    prompts().clear();
    w->deleteButton()->click();
    settle();
    // Refused: the button is disabled by the window's security, or says so.
    EXPECT_TRUE(!w->deleteButton()->isEnabled()
                || prompts().shown().join(QLatin1Char('\n')).contains(
                    QStringLiteral("The record was not deleted: this station is signed off.")));
    for (QPushButton* b : {w->newButton(), w->editButton()}) {
        prompts().clear();
        b->click();
        settle();
        EXPECT_FALSE(w->list().isEditing());
        EXPECT_TRUE(!b->isEnabled() || prompts().messages().size() == 1u);
    }
    EXPECT_EQ(incomes(), 1);
    EXPECT_EQ(journals(), journalsBefore);
    EXPECT_EQ(balance(kBank), money(5000));
}

// The bank fee and interest forms, opened from the reconciliation: the account
// field opens its picker and the notes the long-text editor under the form's title.
TEST_F(MoneyInWindowsTest, BankFeeAndInterestOpenTheirChoosersOnEntry)
{
    auto* rec = open<EditAccountReconciliation>("EditAccountReconciliation", {QString::number(kBank)});
    ASSERT_NE(rec, nullptr);
    struct Case {
        QPushButton* button;
        int32_t account;
        const char* label;
        const char* noteTitle;
    };
    const Case cases[] = {{rec->feeButton(), kTelephone, "5-8100", "Expense Description"},
                          {rec->interestButton(), kConsultancy, "4-1000", "Income Description"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noteTitle);
        auto picked = std::make_shared<int>(0);
        auto title = std::make_shared<QString>();
        QString label, note;
        whenShown<UpdateBankEntry>([&, picked, title](UpdateBankEntry& f) {
            pickAccount(c.account, picked);
            enterByTab(f.accountField());
            label = f.accountField()->text();
            editLongText(QStringLiteral("Statement item"), title);
            enterByTab(f.noteField());
            note = f.noteField()->toPlainText();
            prompts().answer(Button::Yes); // the typed changes are given up
            f.TakeCancelled();
        });
        c.button->click();
        settle();
        EXPECT_EQ(*picked, 1);
        EXPECT_EQ(label, QString::fromLatin1(c.label));
        EXPECT_EQ(*title, QString::fromLatin1(c.noteTitle));
        EXPECT_EQ(note, QLatin1String("Statement item"));
    }
}

} // namespace
} // namespace zarn::test
