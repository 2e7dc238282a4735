#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "dictionary/tables/Income.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/bank/BankEntries.h"
#include "ledger/bank/EditAccountReconciliation.h"
#include "ledger/receive/EditReceiveMoney.h"
#include "matters/FormFields.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WindowTestSupport.h"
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
}

} // namespace
} // namespace zarn::test
