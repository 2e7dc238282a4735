/*
 * Tests the general journal browse window and its model. Rows are filtered by the origin check
 * boxes, listed as a heading row per entry followed by its items, and shaded entry by entry. A
 * long range loads in chunks. The buttons depend on the entry's origin and the user's rights, and
 * the entry form asks before it gives up lines typed into it. The open helper registers the
 * windows, starts one by name, sets the date range and finishes loading, so each test reads
 * complete rows.
 */
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "dictionary/Connection.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "framework/windows/FormFields.h"
#include "ledger/journal/CloseYearAccounts.h"
#include "ledger/journal/EditGeneralJournal.h"
#include "ledger/journal/JournalWindows.h"
#include "ledger/journal/UpdateGeneralJournalEntry.h"
#include "ledger/posting/MakeJournalEntry.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/ledger/journal/JournalFixture.h"

namespace zarn::test {
namespace {

class EditGeneralJournalTest : public JournalFixture {
protected:
    // Registers the windows and starts this one by name. It sets the date range, then forces every
    // chunk to load before returning. It records a failure and returns nullptr if no window
    // appeared.
    EditGeneralJournal* open(int32_t from, int32_t to)
    {
        registerJournalWindows(*tm);
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditGeneralJournal")), StartResult::Opened);
        settle();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<EditGeneralJournal*>(top)) {
                w->setRange(from, to);
                w->model().finishLoading();
                return w;
            }
        ADD_FAILURE() << "no General Journal window";
        return nullptr;
    }
    // Posts one two-item entry of 1000 cents. A zero code is replaced by date + linkType, so
    // entries of different types on one day get different link codes.
    int32_t entry(uint8_t linkType, int32_t date, int32_t code = 0)
    {
        return post({{kTelephone, money(1000)}}, {{kBank, money(1000)}}, date, linkType, code ? code : date + linkType);
    }
    // Finishes loading after a filter change before it counts rows. It collects the link type of
    // every row, headings and items alike.
    static std::set<int> linkTypesShown(EditGeneralJournal& w)
    {
        w.model().finishLoading();
        std::set<int> out;
        for (int r = 0; r < w.model().rowCount(); ++r)
            out.insert(w.model().row(r).LINKTYPE);
        return out;
    }
};

TEST_F(EditGeneralJournalTest, TheOriginSwitchesFilterByLinkType)
{
    // One entry of each link type from 1 to 8. No check box covers type 8, so it stays listed even
    // when every box is cleared.
    for (uint8_t type = 1; type <= 8; ++type)
        entry(type, day);
    EditGeneralJournal* w = open(day, day);
    ASSERT_TRUE(w);
    struct Case {
        QCheckBox* box;
        std::set<int> hidden;
    } cases[] = {
        {w->showInvoices(), {1}},       {w->showReceipts(), {2}},          {w->showIncome(), {4}},
        {w->showExpenditure(), {3, 5}}, {w->showGeneralJournal(), {6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->text().toStdString());
        // Clears one box, checks that exactly its types disappear, then ticks it again so the next
        // case starts from the full list.
        c.box->setChecked(false);
        std::set<int> expected{1, 2, 3, 4, 5, 6, 7, 8};
        for (int t : c.hidden)
            expected.erase(t);
        EXPECT_EQ(linkTypesShown(*w), expected);
        c.box->setChecked(true);
    }
    for (const Case& c : cases)
        c.box->setChecked(false);
    EXPECT_EQ(linkTypesShown(*w), std::set<int>{8});
}

TEST_F(EditGeneralJournalTest, EntriesAreOrderedAndShadedWithTheirItemsBelow)
{
    const int32_t later = entry(6, day + 1);
    // Three entries on two dates. first is posted after later but sorts ahead of it by date.
    // Within one date, first comes before second.
    const int32_t first = post({{kTelephone, money(2500)}, {kInsurance, money(500)}}, {{kBank, money(3000)}}, day);
    const int32_t second = entry(6, day);
    // An item whose side is neither debit nor credit, as a damaged file may hold
    // (the table's own check refuses to write one).
    Connection* c = ctx->connection(nullptr);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->exec(
                  QStringLiteral(
                      R"(UPDATE "JournalItem" SET "DebitCredit" = 'XX' WHERE "JournalId" = %1 AND "AccountCode" = %2)")
                      .arg(second)
                      .arg(kBank)
                      .toUtf8()
                      .constData()),
              0);
    EditGeneralJournal* w = open(0, 0); // an open range
    ASSERT_TRUE(w);
    GeneralJournalModel& m = w->model();
    struct Row {
        int32_t journal;
        bool heading;
        QString account;
        bool shaded;
    };
    // Each entry has a heading row, then its items in account-number order. Shading alternates by
    // entry (first shaded, second not, later shaded), and only heading rows carry a font.
    const std::vector<Row> expected{
        {first, true, {}, true},          {first, false, "1-1100", true}, {first, false, "5-8100", true},
        {first, false, "5-8300", true},   {second, true, {}, false},      {second, false, "1-1100", false},
        {second, false, "5-8100", false}, {later, true, {}, true},        {later, false, "1-1100", true},
        {later, false, "5-8100", true},
    };
    ASSERT_EQ(m.rowCount(), int(expected.size()));
    for (int r = 0; r < m.rowCount(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(m.row(r).JOURNALID, expected[std::size_t(r)].journal);
        EXPECT_EQ(m.row(r).heading, expected[std::size_t(r)].heading);
        EXPECT_EQ(m.row(r).ACCOUNTNUMBER, expected[std::size_t(r)].account);
        EXPECT_EQ(m.shaded(r), expected[std::size_t(r)].shaded);
        EXPECT_EQ(m.data(m.index(r, 0), Qt::FontRole).isValid(), expected[std::size_t(r)].heading);
    }
    // Row 5 is second's bank item. With an unknown side, it is flagged as a bad item and shows no
    // debit or credit.
    EXPECT_TRUE(m.row(5).DESCRIPTION.startsWith(QStringLiteral("*BAD ITEM*     1-1100")));
    EXPECT_EQ(m.row(5).DEBITAMOUNT, money(0));
    EXPECT_EQ(m.row(5).CREDITAMOUNT, money(0));
    EXPECT_EQ(m.row(1).CREDITAMOUNT, money(3000));
    EXPECT_EQ(m.row(2).DEBITAMOUNT, money(2500));
}

TEST_F(EditGeneralJournalTest, ALongRangeShowsItsFirstChunkAndLoadsTheRestLater)
{
    // Ten entries past two chunks. Each entry takes three rows: a heading and two items.
    const int entries = GeneralJournalModel::kChunkEntries * 2 + 10;
    {
        WriteTransaction tx(*ctx);
        // One transaction holds every entry, and the dates cycle over 30 days so all of them fall
        // inside the open range.
        for (int i = 0; i < entries; ++i)
            ASSERT_NE(MakeJournalEntry(*ctx, QStringLiteral("GJ;"), 6, 0, day + i % 30, {{kTelephone, money(100)}},
                                       {{kBank, money(100)}}),
                      0);
        ASSERT_TRUE(tx.commit());
    }
    EditGeneralJournal* w = open(0, 0);
    ASSERT_TRUE(w);
    JournalChunkQuery q;
    // Right after a reload only the first chunk is present: kChunkEntries entries, three rows
    // each. The rest arrive as events are processed.
    ASSERT_TRUE(w->model().reload(q));
    EXPECT_EQ(w->model().rowCount(), GeneralJournalModel::kChunkEntries * 3);
    EXPECT_FALSE(w->model().isLoaded());
    settle();
    // Lets the event loop run up to 20 more times for the remaining chunks before checking that
    // loading finished.
    for (int i = 0; i < 20 && !w->model().isLoaded(); ++i)
        settle();
    EXPECT_TRUE(w->model().isLoaded());
    EXPECT_EQ(w->model().rowCount(), entries * 3);
}

TEST_F(EditGeneralJournalTest, ButtonsFollowTheOriginAndOpenTheRecordBehind)
{
    QStringList started;
    // Records the names of procedures started that this window does not know, such as printing,
    // and reports them as opened.
    tm->setUnknownProcedure([&started](const QString& name, const QVariantList&) {
        started << name;
        return StartResult::Opened;
    });
    entry(1, day, 901); // an invoice that does not exist
    const int32_t manual = entry(6, day);
    EditGeneralJournal* w = open(day, day);
    ASSERT_TRUE(w);
    // Row 0 is the heading of the invoice entry. Entries of another origin show View Details,
    // cannot be deleted, and open the form with save disabled.
    w->selectRow(0);
    EXPECT_EQ(w->editButton()->text(), QStringLiteral("&View Details"));
    EXPECT_FALSE(w->deleteButton()->isEnabled());
    bool shown = false;
    whenShown<UpdateGeneralJournalEntry>([&shown](UpdateGeneralJournalEntry& f) {
        shown = true;
        EXPECT_FALSE(f.saveButton()->isEnabled());
        f.cancelButton()->click();
    });
    prompts().clear();
    w->editEntry();
    EXPECT_TRUE(shown);
    // Viewing details also tries to show the invoice behind the entry. With no invoice 901, it
    // reports that the invoice could not be found.
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("Show Invoice|The associated Invoice could not be found")});

    // Rows 0–2 belong to the invoice entry, so row 3 is the manual entry's heading. After Yes
    // deletes it, only the invoice entry's three rows remain.
    w->selectRow(3);
    ASSERT_EQ(w->model().row(3).JOURNALID, manual);
    EXPECT_EQ(w->editButton()->text(), QStringLiteral("&Edit GJ Entry"));
    EXPECT_TRUE(w->deleteButton()->isEnabled());
    prompts().answer(Button::Yes);
    w->deleteEntry();
    EXPECT_FALSE(test::fetched(ctx->file<Journal>(), Journal::JournalKey, {manual}));
    EXPECT_EQ(w->model().rowCount(), 3);

    w->printButton()->click();
    EXPECT_EQ(started, QStringList{QStringLiteral("PrintGeneralJournal")});
}

TEST_F(EditGeneralJournalTest, PrintingFollowsTheReportsRight)
{
    auto rights = allRights();
    // Rights are indexed by area minus one. Reports get no rights, and the general journal gets
    // access and edit.
    rights[std::size_t(Area::Reports) - 1] = 0;
    rights[std::size_t(Area::GeneralJournal) - 1] = Right::Access | Right::Edit;
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), rights);
    entry(6, day);
    EditGeneralJournal* w = open(day, day);
    ASSERT_TRUE(w);
    w->selectRow(0);
    // Without report rights, print is disabled. New and delete are also disabled under these
    // rights, while edit stays enabled.
    EXPECT_FALSE(w->printButton()->isEnabled());
    EXPECT_FALSE(w->newButton()->isEnabled());
    EXPECT_FALSE(w->deleteButton()->isEnabled());
    EXPECT_TRUE(w->editButton()->isEnabled());
}

TEST_F(EditGeneralJournalTest, TheRepairAndRebuildRunByNameUnderTheirProgressWindow)
{
    registerJournalWindows(*tm);
    entry(6, day);
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("RepairJournal")), StartResult::Opened);
    prompts().clear();
    // The rebuild is refused while the journal holds general journal entries. It shows one prompt
    // and leaves the single entry in place.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("UpdateJournal")), StartResult::Refused);
    ASSERT_EQ(prompts().shown().size(), 1);
    EXPECT_TRUE(prompts().shown()[0].startsWith(QStringLiteral("Update Journal|The journal holds general journal")));
    EXPECT_EQ(journals(), 1);
}

// The lines of an entry live in the form until "Save GJ": a line saved,
// changed or deleted is typed work that Escape and Cancel ask about.
TEST_F(EditGeneralJournalTest, LinesHeldByTheEntryFormAreAskedAboutBeforeTheyAreGivenUp)
{
    const QString changesLost = QStringLiteral("Changes will be lost!|Are you sure you want to cancel?");
    const int32_t stored = post({{kTelephone, money(1000)}}, {{kBank, money(1000)}}, day, 6, 0);
    EditGeneralJournal* w = open(day, day);
    ASSERT_TRUE(w);
    const int64_t before = journals();

    // A new entry: one line typed and saved, then Escape.
    bool stayed = false;
    size_t linesKept = 0;
    whenShown<UpdateGeneralJournalEntry>([&](UpdateGeneralJournalEntry& f) {
        QTest::mouseClick(f.newItemButton(), Qt::LeftButton);
        f.setLineAccount(kTelephone);
        f.amountField()->selectAll();
        QTest::keyClicks(f.amountField(), QStringLiteral("100.00"));
        QTest::mouseClick(f.saveItemButton(), Qt::LeftButton);
        ASSERT_EQ(f.lines().size(), 1u);
        // No to the Escape question must keep the form open with its saved line. The Yes answer
        // then lets Cancel close it.
        prompts().answer(Button::No);
        QTest::keyClick(f.lineList(), Qt::Key_Escape);
        stayed = f.isVisible();
        linesKept = f.lines().size();
        prompts().answer(Button::Yes);
        QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
    });
    prompts().clear();
    QTest::mouseClick(w->newButton(), Qt::LeftButton);
    settle();
    // One question for Escape and one for Cancel. Nothing is posted, because the typed line never
    // reached "Save GJ".
    EXPECT_EQ(prompts().shown(), (QStringList{changesLost, changesLost}));
    EXPECT_TRUE(stayed) << "No closed the form";
    EXPECT_EQ(linesKept, 1u);
    EXPECT_EQ(journals(), before);

    // A stored entry: a line deleted, then Cancel.
    w->model().finishLoading();
    int row = -1;
    for (int r = 0; r < w->model().rowCount() && row < 0; ++r)
        if (w->model().row(r).JOURNALID == stored)
            row = r;
    ASSERT_GE(row, 0);
    w->selectRow(row);
    whenShown<UpdateGeneralJournalEntry>([&](UpdateGeneralJournalEntry& f) {
        ASSERT_EQ(f.lines().size(), 2u);
        f.lineList()->selectRow(0);
        // Deleting a line only changes the form's copy. Cancel asks once, and the stored entry is
        // still in the file afterwards.
        QTest::mouseClick(f.deleteItemButton(), Qt::LeftButton);
        ASSERT_EQ(f.lines().size(), 1u);
        prompts().answer(Button::Yes);
        QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
    });
    prompts().clear();
    QTest::mouseClick(w->editButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(prompts().shown(), QStringList{changesLost});
    EXPECT_TRUE(test::fetched(ctx->file<Journal>(), Journal::JournalKey, {stored}));
}

} // namespace
} // namespace zarn::test
