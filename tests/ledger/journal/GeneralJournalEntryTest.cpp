/*
 * Tests the general journal entry rules and the form that edits them. It covers the balance check,
 * the amount and side proposed for a new line, the checks on each line, and the form's insert,
 * change and delete flows, including an entry from another origin and a station signed off
 * elsewhere. It also tests saveGeneralJournalEntry refusing incomplete or closed-period work
 * without writing. runForm sets the context's GlobalRequest and registers the steps before
 * starting the form, and the form's response comes back when it closes.
 */
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "framework/windows/FormFields.h"
#include "ledger/journal/UpdateGeneralJournalEntry.h"
#include "ledger/posting/GeneralJournalEntry.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/ledger/journal/JournalFixture.h"

namespace zarn::test {
namespace {

class GeneralJournalEntryTest : public JournalFixture {
protected:
    // Returns an empty optional once the entry has been removed or replaced.
    std::optional<Journal> journal(int32_t id)
    {
        return test::fetched(ctx->file<Journal>(), Journal::JournalKey, {id});
    }

    // Runs the form with `request` on `j`, doing `steps` once it shows.
    Response runForm(Request request, Journal& j, std::function<void(UpdateGeneralJournalEntry&)> steps = {})
    {
        // The steps must be registered before the form starts, because
        // runUpdateGeneralJournalEntry returns only after the form has closed.
        if (steps)
            whenShown<UpdateGeneralJournalEntry>(std::move(steps));
        ctx->GlobalRequest = request;
        return runUpdateGeneralJournalEntry(*ctx, j);
    }

    // Adds a line in the form's own order: new item, account, amount, side, then save item.
    static void addLine(UpdateGeneralJournalEntry& f, int32_t account, int64_t cents, bool credit)
    {
        f.newItem();
        f.setLineAccount(account);
        f.amountField()->setValue(money(cents));
        (credit ? f.creditButton() : f.debitButton())->setChecked(true);
        f.saveItem();
    }
};

// Builds lines with account numbers "5-1", "5-2" and so on, and codes counting from 1. Each pair
// gives the debit and credit in cents.
std::vector<GeneralJournalLine> lines(std::initializer_list<std::pair<int64_t, int64_t>> amounts)
{
    std::vector<GeneralJournalLine> out;
    int32_t code = 1;
    for (auto [dr, cr] : amounts)
        out.push_back({QStringLiteral("5-%1").arg(code), {}, money(dr), money(cr), code++});
    return out;
}

TEST_F(GeneralJournalEntryTest, BalanceRuleAndTheBalancingPreset)
{
    struct Case {
        std::vector<GeneralJournalLine> lines;
        bool balanced;
        const char* side;
        int64_t preset;
    } cases[] = {
        {{}, false, "DR", 0},
        {lines({{10000, 0}}), false, "CR", 10000},
        {lines({{0, 2500}}), false, "DR", 2500},
        {lines({{10000, 0}, {0, 4000}}), false, "CR", 6000},
        {lines({{10000, 0}, {0, 10000}}), true, "DR", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.size());
        EXPECT_EQ(generalJournalBalanced(c.lines), c.balanced);
        const GeneralJournalPreset p = newGeneralJournalLine(c.lines);
        EXPECT_EQ(p.side, QLatin1String(c.side));
        EXPECT_EQ(p.amount, money(c.preset));
    }
}

TEST_F(GeneralJournalEntryTest, LineChecksRefuseWithTheirMessages)
{
    // The existing line has account code 1, so case 1 is the duplicate-account case.
    const auto existing = lines({{10000, 0}});
    struct Case {
        int32_t account;
        int64_t cents;
        GeneralJournalField focus;
        // A refused line returns the field to focus and shows the listed message. An accepted line
        // returns None and shows nothing.
        const char* shown;
    } cases[] = {
        {kBank, 0, GeneralJournalField::Amount, "General Journal|You must enter a value for the entry"},
        {kBank, -500, GeneralJournalField::Amount, "General Journal|You must enter a value for the entry"},
        {0, 500, GeneralJournalField::Account, "General Journal|You must select an account for the entry"},
        {1, 500, GeneralJournalField::Account,
         "Account already exists|This account is already in this journal entry.||An account cannot be used multiple "
         "times in a single journal Entry!"},
        {kBank, 500, GeneralJournalField::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown ? c.shown : "accepted");
        prompts().clear();
        EXPECT_EQ(checkGeneralJournalLine(existing, c.account, money(c.cents)), c.focus);
        EXPECT_EQ(prompts().shown(), c.shown ? QStringList{QString::fromLatin1(c.shown)} : QStringList{});
    }
}

TEST_F(GeneralJournalEntryTest, TheFormMakesChangesAndDeletesABalancedEntry)
{
    Journal j;
    const Response made = runForm(Request::Insert, j, [](UpdateGeneralJournalEntry& f) {
        EXPECT_EQ(f.descriptionField()->text(), QStringLiteral("GJ;"));
        // The form starts with the "GJ;" description and refuses to save until debits equal
        // credits and are not zero.
        EXPECT_FALSE(f.saveButton()->isEnabled()); // 0 = 0 is no entry
        addLine(f, kTelephone, 10000, false);
        EXPECT_FALSE(f.saveButton()->isEnabled());
        // After a 10000 debit, a new line proposes a 10000 credit, so only its account needs
        // choosing.
        f.newItem(); // proposes the balancing credit
        EXPECT_TRUE(f.creditButton()->isChecked());
        EXPECT_EQ(f.amountField()->value(), money(10000));
        f.setLineAccount(kBank);
        f.saveItem();
        EXPECT_EQ(f.debitTotal()->text(), f.creditTotal()->text());
        ASSERT_TRUE(f.saveButton()->isEnabled());
        f.saveButton()->click();
    });
    ASSERT_EQ(made, Response::Completed);
    const auto stored = journal(j.JournalId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->LinkType, 6);
    // A manual entry is stored as link type 6, linked to its own id.
    EXPECT_EQ(stored->LINKCODE, stored->JournalId);
    EXPECT_EQ(balance(kTelephone), money(10000));
    EXPECT_EQ(balance(kBank), money(-10000));

    // A change replaces the entry by a new one.
    const int32_t first = j.JournalId;
    // A change deletes the old entry and posts a new one with a new id. The bank line (1-1100)
    // lists first, so row 1 is the telephone line.
    ASSERT_EQ(runForm(Request::Change, j,
                      [](UpdateGeneralJournalEntry& f) {
                          ASSERT_EQ(f.lineList()->rowCount(), 2);
                          EXPECT_EQ(f.lineList()->item(0, 0)->text(), QStringLiteral("1-1100"));
                          f.lineList()->selectRow(1);
                          f.deleteItem(); // the telephone line
                          addLine(f, kInsurance, 10000, false);
                          f.saveButton()->click();
                      }),
              Response::Completed);
    EXPECT_NE(j.JournalId, first);
    EXPECT_FALSE(journal(first));
    EXPECT_EQ(balance(kTelephone), money(0));
    EXPECT_EQ(balance(kInsurance), money(10000));

    // Delete asks; No keeps the entry, Yes removes it.
    prompts().answer(Button::No);
    EXPECT_EQ(runForm(Request::Delete, j), Response::Completed);
    EXPECT_TRUE(journal(j.JournalId));
    prompts().answer(Button::Yes);
    EXPECT_EQ(runForm(Request::Delete, j), Response::Completed);
    EXPECT_FALSE(journal(j.JournalId));
    EXPECT_EQ(balance(kInsurance), money(0));
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().back().text,
              QStringLiteral(
                  "Are you sure you wish to remove this General Journal entry permanently?|It cannot be undone!"));
}

// A balanced entry saved after another station deleted the user signed on
// here posts nothing: the station is told and signed off, and the form
// stays open with its lines.
TEST_F(GeneralJournalEntryTest, AnEntryOfAUserDeletedElsewherePostsNothing)
{
    // Signs on a station user who is then deleted by another station while the form is open.
    const Users clerk = signOnStationUser(*ctx, QStringLiteral("Clerk"));
    const int64_t before = journals();
    Journal j;
    const Response r = runForm(Request::Insert, j, [&](UpdateGeneralJournalEntry& f) {
        addLine(f, kTelephone, 10000, false);
        addLine(f, kBank, 10000, true);
        ASSERT_TRUE(f.saveButton()->isEnabled());
        deleteUserElsewhere(*ctx, clerk);
        prompts().clear();
        f.saveButton()->click();
        const QStringList shown = prompts().shown();
        SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
        // Each message appears exactly once. The form stays open with both lines, and the Yes
        // answer and TakeCancelled then give it up.
        EXPECT_EQ(shown.filter(QStringLiteral("|Clerk is no longer a user of this data file")).size(), 1);
        EXPECT_EQ(shown.filter(QStringLiteral("|Your changes were not saved: this station is signed off.")).size(), 1);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.lineList()->rowCount(), 2);
        prompts().answer(Button::Yes); // the typed entry is given up
        f.TakeCancelled();
    });
    EXPECT_EQ(r, Response::Cancelled);
    EXPECT_EQ(journals(), before);
    EXPECT_EQ(balance(kTelephone), money(0));
    EXPECT_EQ(balance(kBank), money(0));
}

TEST_F(GeneralJournalEntryTest, AnEntryOfAnotherOriginIsReadOnly)
{
    // An invoice-origin entry with date 0 and link code 77. The form shows its lines but allows no
    // new, delete or save.
    const int32_t id = post({{kBank, money(5000)}}, {{kConsultancy, money(5000)}}, 0, JournalLink::Invoice, 77);
    Journal j = *journal(id);
    runForm(Request::Change, j, [](UpdateGeneralJournalEntry& f) {
        EXPECT_EQ(f.lineList()->rowCount(), 2);
        EXPECT_FALSE(f.newItemButton()->isEnabled());
        EXPECT_FALSE(f.deleteItemButton()->isEnabled());
        EXPECT_FALSE(f.saveButton()->isEnabled());
        f.cancelButton()->click();
    });
    EXPECT_TRUE(journal(id));
}

// A refused save writes nothing, so the corrected save commits one entry.
TEST_F(GeneralJournalEntryTest, ARefusedSaveLeavesNothingAndTheRetryPostsOneEntry)
{
    Journal j;
    j.Date = day;
    j.Description = QStringLiteral("GJ; accrual");
    std::vector<GeneralJournalLine> entry;
    // The credit line uses "0-0000", "Not Set" with code 0, so the entry has no valid account and
    // saving it fails.
    addGeneralJournalLine(entry, {QStringLiteral("5-8100"), {}, {}, {}, kTelephone}, money(3000), QStringLiteral("DR"));
    addGeneralJournalLine(entry, {QStringLiteral("0-0000"), QStringLiteral("Not Set"), {}, {}, 0}, money(3000),
                          QStringLiteral("CR"));
    const int64_t before = journals();
    EXPECT_FALSE(saveGeneralJournalEntry(*ctx, j, entry, true));
    EXPECT_EQ(journals(), before);
    // Nothing at all, or one side only, is no entry either.
    for (const std::vector<GeneralJournalLine>& wrong :
         {std::vector<GeneralJournalLine>{}, std::vector<GeneralJournalLine>{entry.back()}})
        EXPECT_FALSE(saveGeneralJournalEntry(*ctx, j, wrong, true));
    EXPECT_EQ(journals(), before);
    EXPECT_EQ(balance(kTelephone), money(0));

    // Dropping the bad line leaves the telephone debit, and the bank credit then balances it at
    // 3000.
    entry.erase(entry.begin()); // "0-0000" sorts first
    addGeneralJournalLine(entry, {QStringLiteral("1-1100"), {}, {}, {}, kBank}, money(3000), QStringLiteral("CR"));
    ASSERT_TRUE(saveGeneralJournalEntry(*ctx, j, entry, true));
    EXPECT_EQ(journals(), before + 1);
    EXPECT_EQ(balance(kTelephone), money(3000));
    EXPECT_EQ(balance(kBank), money(-3000));

    // A change refused by the close date keeps the entry as it was.
    setCloseDate(day + 10);
    const int32_t id = j.JournalId;
    j.Date = day + 5;
    EXPECT_FALSE(saveGeneralJournalEntry(*ctx, j, entry, false));
    EXPECT_TRUE(journal(id));
    EXPECT_EQ(balance(kTelephone), money(3000));
}

} // namespace
} // namespace zarn::test
