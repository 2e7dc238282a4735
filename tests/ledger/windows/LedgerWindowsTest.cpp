/*
 * Drives the ledger windows through the thread manager in a headless Qt session and checks what
 * each one shows or stores: the chart of accounts, the account form, the account picker, the
 * T-account view and the GST calculator. A test posts journal entries through the fixture's post
 * helper, then starts a window by procedure name or calls its entry function directly. Any window
 * that opens during a call is scripted with whenShown, registered before that call, so the
 * callback fills it in and closes it when it appears. Prompts are recorded rather than shown, so a
 * test clears them, acts, reads the messages and queues answers. SetUp and TearDown give every
 * test a fresh thread manager, a user with every right and no open windows.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/posting/AccountCodes.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "ledger/windows/EditChartOfAccounts.h"
#include "ledger/windows/GSTCalculator.h"
#include "ledger/windows/LedgerWindows.h"
#include "ledger/windows/SelectAccount.h"
#include "ledger/windows/ShowTAccount.h"
#include "ledger/windows/UpdateAccount.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {
namespace {

class LedgerWindowsTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        // Removing the ini file first keeps settings written by an earlier run from changing how
        // the windows open.
        QFile::remove(paths::iniFile());
        LedgerFixture::SetUp();
        // The manager is installed before the ledger windows are registered on it, so
        // StartProcedureByName can resolve names such as "EditChartOfAccounts".
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerLedgerWindows(*tm);
        // A user holding every right means button states depend only on the account rules tested
        // here, not on access rights.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    }
    void TearDown() override
    {
        // Windows are closed and pending events settled before the manager is destroyed, so no
        // window outlives the manager it was started under.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        tm.reset();
        // Clearing the user keeps the next test from inheriting this login.
        GlobalSecurity().SetUser(0, {}, {}, {});
        LedgerFixture::TearDown();
    }

    EditChartOfAccounts* openChart()
    {
        // The start call returns no window pointer, so the chart is found afterwards among the
        // top-level widgets.
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditChartOfAccounts")), StartResult::Opened);
        settle();
        // A failed start leaves no top-level widget, so this yields nullptr instead of searching,
        // and each caller ASSERTs on the result.
        auto* chart = QApplication::topLevelWidgets().isEmpty() ? nullptr : findWindow<EditChartOfAccounts>();
        // Loading is completed before any test reads the list's columns.
        if (chart)
            chart->list().finishLoading();
        return chart;
    }

    // Returns the first top-level widget of type W, or else the first descendant of that type
    // inside a top-level widget, so windows hosted in a frame are found too; nullptr when there is
    // none.
    template <class W>
    W* findWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* w = qobject_cast<W*>(top))
                return w;
            if (auto* w = top->findChild<W*>())
                return w;
        }
        return nullptr;
    }

    std::unique_ptr<AppThreadManagerClass> tm;
};

// A balance on the side an account does not normally hold reads as such:
// an asset in credit and a liability in debit, not two plain amounts.
TEST_F(LedgerWindowsTest, TheChartShowsEachBalanceWithItsSide)
{
    // money takes cents: 6632800 is $66,328.00 debited to GST payable, balanced by credits of
    // $1,836.00 to the bank and $64,492.00 to consultancy income. The bank, an asset, ends in
    // credit and GST payable, a liability, in debit.
    ASSERT_NE(post({{kGSTPayable, money(6632800)}}, {{kBank, money(183600)}, {kConsultancy, money(6449200)}}), 0);
    EditChartOfAccounts* chart = openChart();
    ASSERT_NE(chart, nullptr);
    const QStringList descs = chart->list().columnTexts(QStringLiteral("LOC:AccDesc"));
    const QStringList balances = chart->list().columnTexts(QStringLiteral("ACC:OpeningBalance"));
    const std::pair<const char*, const char*> cases[] = {{"1-1100", "$1,836.00 CR"},
                                                         {"2-1400", "$66,328.00 DR"},
                                                         {"4-1000", "$64,492.00 CR"}};
    for (const auto& [account, shown] : cases) {
        SCOPED_TRACE(account);
        // QStringList::indexOf with a regular expression needs the whole text to match, so the
        // pattern is the account number, a space, then anything.
        const qsizetype row = descs.indexOf(QRegularExpression(QLatin1String(account) + QStringLiteral(" .*")));
        ASSERT_GE(row, 0);
        // value() returns an empty string for an index past the end, so a short balance column
        // fails the comparison instead of reading out of range.
        EXPECT_EQ(balances.value(row), QLatin1String(shown));
    }
}

TEST_F(LedgerWindowsTest, TheChartShowsEveryAccountUnderItsHeaderWithItsRunningBalance)
{
    // One balanced posting of $1,234.56: a debit to the bank and a credit to consultancy income.
    ASSERT_NE(post({{kBank, money(123456)}}, {{kConsultancy, money(123456)}}), 0);
    EditChartOfAccounts* chart = openChart();
    ASSERT_NE(chart, nullptr);
    const QStringList descs = chart->list().columnTexts(QStringLiteral("LOC:AccDesc"));
    // More than 50 rows shows the whole chart is listed, including accounts that have no balance.
    ASSERT_GT(descs.size(), 50);
    EXPECT_EQ(descs.front(), QStringLiteral("1-0000    Assets"));
    // A child follows its header: 1-1000 "Current assets" then its bank account.
    const qsizetype current = descs.indexOf(QStringLiteral("1-1000    Current assets"));
    ASSERT_GE(current, 0);
    EXPECT_EQ(descs.value(current + 1), QStringLiteral("1-1100    General Cheque Account"));
    const QStringList balances = chart->list().columnTexts(QStringLiteral("ACC:OpeningBalance"));
    // Although the column is named for the opening balance, it holds the balance after the
    // posting.
    EXPECT_EQ(balances.value(current + 1), QStringLiteral("$1,234.56 DR"));
    // A header counts its descendants' balances, on their side: every header
    // above the bank and the income account shows the amount, the others nothing.
    const std::pair<const char*, const char*> headers[] = {{"1-0000    Assets", "$1,234.56 DR"},
                                                           {"1-1000    Current assets", "$1,234.56 DR"},
                                                           {"4-0000    Income", "$1,234.56 CR"},
                                                           {"5-0000    Expenses", "$0.00 DR"}};
    for (const auto& [header, shown] : headers) {
        SCOPED_TRACE(header);
        ASSERT_TRUE(descs.contains(QLatin1String(header)));
        EXPECT_EQ(balances.value(descs.indexOf(QLatin1String(header))), QLatin1String(shown));
    }

    // One class, still as a tree.
    chart->setShowWhat(4);
    const QStringList income = chart->list().columnTexts(QStringLiteral("LOC:AccDesc"));
    ASSERT_FALSE(income.isEmpty());
    for (const QString& d : income)
        EXPECT_TRUE(d.startsWith(QLatin1Char('4'))) << d.toStdString();
    chart->setShowWhat(0);

    // The top header of a class is neither changed nor deleted; reconcile is for bank accounts.
    ASSERT_TRUE(chart->list().highlight(kAssets));
    EXPECT_FALSE(chart->changeButton()->isEnabled());
    EXPECT_FALSE(chart->deleteButton()->isEnabled());
    EXPECT_TRUE(chart->tAccountButton()->isEnabled());
    EXPECT_FALSE(chart->reconcileButton()->isEnabled());
    ASSERT_TRUE(chart->list().highlight(kBank));
    EXPECT_TRUE(chart->changeButton()->isEnabled());
    EXPECT_TRUE(chart->reconcileButton()->isEnabled());

    // A posting from another window marks the chart for a reload.
    {
        // A separate ThreadContext with its own committed transaction acts as another window
        // posting to the ledger.
        ThreadContext other;
        WriteTransaction tx(other);
        ASSERT_NE(MakeJournalEntry(other, QStringLiteral("x"), JournalLink::GeneralJournal, 0, day,
                                   {{kBank, money(100)}}, {{kConsultancy, money(100)}}),
                  0);
        ASSERT_TRUE(tx.commit().isOk());
    }
    // TakeRefresh returns true only if the commit marked the chart's context and title for a
    // reload.
    EXPECT_TRUE(tm->TakeRefresh(chart->context(), QStringLiteral("Chart of Accounts"), QString()));
}

TEST_F(LedgerWindowsTest, ANewAccountFromTheChartFallsUnderItsHeader)
{
    EditChartOfAccounts* chart = openChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->list().highlight(kTelephone)); // class 5 selected: the new account is an expense
    // The callback runs when the form appears during editAccount below, so it checks the form,
    // fills it in and saves before editAccount returns.
    whenShown<UpdateAccount>([](UpdateAccount& form) {
        // The class is preset from the highlighted account's class and can still be changed for a
        // new account.
        EXPECT_EQ(form.classBox()->currentData().toString(), QStringLiteral("5"));
        EXPECT_TRUE(form.classBox()->isEnabled());
        form.numberEdit()->setText(QStringLiteral("8150"));
        form.nameEdit()->setText(QStringLiteral("Internet"));
        form.saveButton()->click();
    });
    chart->editAccount(Request::Insert);
    // Looks the new account up by class and number, "5" and "8150".
    const auto made =
        test::fetched(ctx->file<Account>(), Account::AccountNumberKey, {QStringLiteral("5"), QStringLiteral("8150")});
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->PARENTCODE, 91); // 5-8000 Office Running Expenses
    EXPECT_EQ(made->AccountType, 2);
    const QStringList descs = chart->list().columnTexts(QStringLiteral("LOC:AccDesc"));
    const qsizetype telephone = descs.indexOf(QStringLiteral("5-8100    Telephone"));
    // The new number sorts straight after 5-8100 under the same header.
    EXPECT_EQ(descs.value(telephone + 1), QStringLiteral("5-8150    Internet"));
    // After the save, the chart highlights the account it has just made.
    EXPECT_EQ(chart->list().selectedCode(), made->AccountCode);

    // A number in use is refused and the form stays open.
    whenShown<UpdateAccount>([](UpdateAccount& form) {
        form.numberEdit()->setText(QStringLiteral("8100"));
        form.nameEdit()->setText(QStringLiteral("Again"));
        prompts().clear();
        form.saveButton()->click();
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Account"));
        EXPECT_EQ(prompts().messages()[0].text,
                  QStringLiteral("This account number is already in use, please enter a different account number"));
        prompts().answer(Button::Yes); // the typed changes are given up
        form.cancelButton()->click();
    });
    // This opens the form handled by the second callback; because it is cancelled, no second
    // account is written.
    chart->editAccount(Request::Insert);
}

TEST_F(LedgerWindowsTest, ChangesAndDeletesKeepToTheRules)
{
    // A $1.00 posting gives telephone journal entries, which sets every rule checked below.
    ASSERT_NE(post({{kTelephone, money(100)}}, {{kBank, money(100)}}), 0);
    EditChartOfAccounts* chart = openChart();
    ASSERT_NE(chart, nullptr);

    // An account with postings cannot be deleted, nor become a header.
    ASSERT_TRUE(chart->list().highlight(kTelephone));
    prompts().clear();
    // The refusal comes as a message straight away, with no form opened.
    chart->editAccount(Request::Delete);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Delete Account"));
    EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("This account has journal entires so it cannot be deleted"));
    whenShown<UpdateAccount>([](UpdateAccount& form) {
        // The header type is withheld and the class is locked because the account has entries;
        // type 3 is still offered.
        EXPECT_FALSE(form.typeOffered(1));
        EXPECT_TRUE(form.typeOffered(3));
        EXPECT_FALSE(form.classBox()->isEnabled());
        form.nameEdit()->setText(QStringLiteral("Telephone and Internet"));
        form.saveButton()->click();
    });
    chart->editAccount(Request::Change);
    EXPECT_EQ(account(kTelephone).AccountName, QStringLiteral("Telephone and Internet"));
    // Renaming leaves the parent header, 91, unchanged.
    EXPECT_EQ(account(kTelephone).PARENTCODE, 91);

    // A header with accounts below it cannot become a detail account, nor be deleted.
    ASSERT_TRUE(chart->list().highlight(91));
    whenShown<UpdateAccount>([](UpdateAccount& form) {
        EXPECT_FALSE(form.typeOffered(2));
        form.cancelButton()->click();
    });
    chart->editAccount(Request::Change);
    prompts().clear();
    chart->editAccount(Request::Delete);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("This account has child accounts so it cannot be deleted"));

    // An account with neither goes.
    ASSERT_TRUE(chart->list().highlight(kInsurance));
    // For a delete the form opens too, and its save button confirms the removal.
    whenShown<UpdateAccount>([](UpdateAccount& form) { form.saveButton()->click(); });
    chart->editAccount(Request::Delete);
    // The record is gone from the file and its row from the chart.
    EXPECT_FALSE(test::fetched(ctx->file<Account>(), Account::AccountKey, {kInsurance}).has_value());
    EXPECT_FALSE(
        chart->list().columnTexts(QStringLiteral("LOC:AccDesc")).contains(QStringLiteral("5-8300    Insurance")));
}

TEST_F(LedgerWindowsTest, AnAccountChangedElsewhereWhileItsFormIsOpenIsNotOverwritten)
{
    EditChartOfAccounts* chart = openChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->list().highlight(kTelephone));
    // The posting is committed after the form has loaded the account and before it saves, so the
    // saved copy is out of date.
    whenShown<UpdateAccount>([this](UpdateAccount& form) {
        {
            // Another window posts to the account meanwhile.
            ThreadContext other;
            WriteTransaction tx(other);
            ASSERT_NE(MakeJournalEntry(other, QStringLiteral("x"), JournalLink::GeneralJournal, 0, day,
                                       {{kTelephone, money(4400)}}, {{kBank, money(4400)}}),
                      0);
            ASSERT_TRUE(tx.commit().isOk());
        }
        form.nameEdit()->setText(QStringLiteral("Phones"));
        prompts().clear();
        // The save finds the record changed since the form read it and reports this instead of
        // writing.
        form.saveButton()->click();
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_TRUE(prompts().messages()[0].text.contains(QStringLiteral("changed by another station")))
            << prompts().messages()[0].text.toStdString();
        prompts().answer(Button::Yes); // the typed name is given up
        form.cancelButton()->click();
    });
    chart->editAccount(Request::Change);
    // The old name and the other window's $44.00 both survive, so the stale form overwrote
    // nothing.
    EXPECT_EQ(account(kTelephone).AccountName, QStringLiteral("Telephone"));
    EXPECT_EQ(balance(kTelephone), money(4400));
}

TEST_F(LedgerWindowsTest, ThePickerListsAccountsByMaskAndAnswersTheChoice)
{
    struct Case {
        int mask;
        QStringList labels; // the first few, in class and number order
    };
    for (const Case& c :
         {Case{32, {"1-1100", "2-1310", "2-1320"}}, Case{8, {"4-1000", "4-2000", "4-3000", "4-4000"}}}) {
        SCOPED_TRACE(c.mask);
        whenShown<SelectAccount>([c](SelectAccount& picker) {
            EXPECT_EQ(picker.list().columnTexts(QStringLiteral("LOC:Label")), c.labels);
            // With mask 32 the caller passes 45 as the current account and the picker starts on
            // it; with mask 8 it passes 0 and the first row, code 14, is selected.
            EXPECT_EQ(picker.list().selectedCode(), c.mask == 32 ? 45 : 14); // on the current account, else the first
            picker.selectHighlighted();
        });
        QWidget caller;
        // The picker writes its answer into the caller's AccountCode property; the manager is a
        // child of the stack widget, so each loop pass frees it.
        auto* window = new AppWindowManager(QStringLiteral("Caller"), *ctx, &caller);
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("SelectAccount"),
                                           {QVariant::fromValue<QObject*>(window), c.mask, c.mask == 32 ? 45 : 0}),
                  StartResult::Opened);
        EXPECT_EQ(window->property("AccountCode").toInt(), c.mask == 32 ? 45 : 14);
    }
}

TEST_F(LedgerWindowsTest, TheTAccountListsItemsAsDebitsAndCredits)
{
    // The bank receipt is linked to receipt 77, which no receipt holds, so its details can be
    // asked for but not found.
    ASSERT_NE(post({{kBank, money(11000)}}, {{kConsultancy, money(11000)}}, day, JournalLink::Receipt, 77), 0);
    // The telephone payment is a day later, so it lists second.
    ASSERT_NE(post({{kTelephone, money(2500)}}, {{kBank, money(2500)}}, day + 1), 0);
    whenShown<ShowTAccountWindow>([](ShowTAccountWindow& w) {
        w.list().finishLoading();
        EXPECT_EQ(w.heading(), QStringLiteral("1-1100  General Cheque Account"));
        ASSERT_EQ(w.list().rows().size(), 2u);
        // Rows are selected from 1 here, so row 1 is the receipt posting.
        w.list().SelectRow(1);
        EXPECT_TRUE(w.detailsButton()->isEnabled()); // a receipt
        prompts().clear();
        w.showDetails();
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Show Receipt"));
        EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("The associated Receipt could not be found"));
        w.list().SelectRow(2);
        EXPECT_FALSE(w.detailsButton()->isEnabled()); // a general journal entry
        w.TakeCancelled();
    });
    // An empty QVariant is passed as the caller, followed by the account to show.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("ShowTAccount"), {QVariant(), kBank}), StartResult::Opened);

    prompts().clear();
    // Called directly with a code absent from the chart, it reports the failure with one message.
    ShowTAccount(*ctx, 9999);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("Couldn't locate account"));
}

TEST_F(LedgerWindowsTest, TheCalculatorSplitsAtTheRateAndCancelChangesNothing)
{
    struct Case {
        const char* name;
        int field; // 0 amount, 1 GST, 2 total
        const char* typed;
        const char* amount;
        const char* gst;
        bool ok;
    };
    // At the 10% rate: a total of 110 splits into 100.00 and 10.00; a total of 100.00 gives 90.91
    // and 9.09, which still add up to 100.00; GST of 10 gives an amount of 100.00. The cancelled
    // case types 500, yet the values keep their starting 1.00 and 0.00.
    const Case cases[] = {
        {"total", 2, "110", "100.00", "10.00", true},
        {"total 100", 2, "100.00", "90.91", "9.09", true},
        {"gst", 1, "10", "100.00", "10.00", true},
        {"cancel", 0, "500", "1.00", "0.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whenShown<GSTCalculatorWindow>([c](GSTCalculatorWindow& w) {
            QLineEdit* edit = c.field == 0 ? w.amountEdit() : c.field == 1 ? w.gstEdit() : w.totalEdit();
            edit->clear();
            edit->setText(QString::fromLatin1(c.typed));
            // setText does not emit textEdited, which Qt emits only for user typing, so it is
            // emitted by hand to make the window recalculate.
            Q_EMIT edit->textEdited(edit->text());
            (c.ok ? w.okButton() : w.cancelButton())->click();
        });
        // Two decimal places: the amount starts at 1.00 and GST at 0.00.
        Decimal amount(100, 2), gst(0, 2);
        // GSTCalculator returns true only when OK closes the window, and only then are amount and
        // gst rewritten.
        EXPECT_EQ(GSTCalculator(*ctx, amount, gst), c.ok);
        EXPECT_EQ(amount.toText(), QString::fromLatin1(c.amount));
        EXPECT_EQ(gst.toText(), QString::fromLatin1(c.gst));
    }
}

} // namespace
} // namespace zarn::test
