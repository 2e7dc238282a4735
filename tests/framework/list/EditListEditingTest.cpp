#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Users.h"
#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

using EditListEditingTest = ListFixture;

std::vector<Chronology> chronology()
{
    ThreadContext c;
    return test::rowsOf(c.file<Chronology>(), Chronology::ChronologyDateKey);
}

TEST_F(EditListEditingTest, AFormInsertShowsTheNewRecordAndACancelledOneWritesNothing)
{
    addMatter(QStringLiteral("B"));
    MatterWindow* w = open(true);

    w->list.onForm = [](MatterForm& f) { f.cancel->click(); };
    EXPECT_EQ(w->list.Insert(false), Level::Failed);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(shortNames(w->list), QStringList{"B"});

    w->list.onForm = [](MatterForm& f) {
        f.shortName->setText(QStringLiteral("A"));
        f.ok->click();
    };
    ASSERT_EQ(w->list.Insert(false), Level::Done);
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(shortNames(w->list), (QStringList{"A", "B"}));
    EXPECT_EQ(w->list.selectedRecord(), stored().back().JobCode);
    EXPECT_EQ(tm->GetModalThread(), 0);

    w->list.onForm = [](MatterForm& f) {
        f.matter->setText(QStringLiteral("Changed"));
        f.ok->click();
    };
    ASSERT_EQ(w->list.Change(), Level::Done);
    EXPECT_EQ(stored().back().Matter, QStringLiteral("Changed"));
    EXPECT_EQ(w->list.model()->index(0, 1).data().toString(), QStringLiteral("Changed"));
}

// A load that reads the table after a new record was written lists it
// already: the insert's own update of the rows must not list it again. The
// load is either the rest of a chunked load, read through when the insert
// updates the rows, or a reload a notice starts while the form is open.
TEST_F(EditListEditingTest, ARecordInsertedWhileALoadRunsIsListedOnce)
{
    addMatter(QStringLiteral("B"));
    addMatter(QStringLiteral("C"));

    // In place, while the rows still come in one by one.
    auto* inPlace = new MatterWindow(false, QStringLiteral("in place"));
    inPlace->list.setChunkRows(1);
    ASSERT_EQ(tm->startWindow(inPlace), StartResult::Opened);
    ASSERT_TRUE(inPlace->list.isLoading());
    ASSERT_EQ(inPlace->list.Insert(false), Level::Done);
    // The first rows' selection, queued by the load, leaves the new record alone.
    QCoreApplication::sendPostedEvents(&inPlace->list, QEvent::MetaCall);
    inPlace->shortNameEdit->setText(QStringLiteral("A"));
    ASSERT_EQ(inPlace->list.SaveEdit(), Level::Done);
    EXPECT_FALSE(inPlace->list.isLoading());
    EXPECT_EQ(shortNames(inPlace->list), (QStringList{"A", "B", "C"}));
    const int32_t a = stored().back().JobCode;
    EXPECT_EQ(inPlace->list.selectedRecord(), a);

    // Through the form, the list reloaded once the form has saved.
    MatterWindow* form = open(true, QStringLiteral("form"));
    ASSERT_EQ(shortNames(form->list), (QStringList{"A", "B", "C"}));
    form->list.onForm = [form](MatterForm& f) {
        f.shortName->setText(QStringLiteral("D"));
        f.ok->click();
        form->list.Reset(true);
    };
    ASSERT_EQ(form->list.Insert(false), Level::Done);
    EXPECT_EQ(shortNames(form->list), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(form->list.selectedRecord(), stored().back().JobCode);
}

// A save writes the record and what AfterWrite adds in one transaction: when
// AfterWrite fails nothing is written and the edit stays open to try again.
TEST_F(EditListEditingTest, AnInPlaceSaveCommitsOrRollsBackAsAWhole)
{
    MatterWindow* w = open(false);
    bool failOnce = true;
    w->list.afterWrite = [&](EditListClass::WriteCode code) {
        EXPECT_EQ(code, EditListClass::WriteCode::Insert);
        Chronology c = w->context().file<Chronology>().prime();
        c.JobCode = w->list.record<Matter>().JobCode;
        EXPECT_NE(c.JobCode, 0) << "the new record's number is known here";
        if (!w->context().file<Chronology>().insert(c).isOk())
            return Level::Failed;
        if (failOnce) {
            failOnce = false;
            return Level::Failed;
        }
        return Level::Done;
    };

    ASSERT_EQ(w->list.Insert(false), Level::Done);
    EXPECT_EQ(w->list.GetMode(), EditListClass::Mode::Insert);
    EXPECT_NE(tm->GetModalThread(), 0) << "busy while editing";
    w->shortNameEdit->setText(QStringLiteral("New"));
    EXPECT_EQ(w->list.SaveEdit(), Level::Failed);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(chronology().empty());
    EXPECT_TRUE(w->list.isEditing());
    EXPECT_EQ(w->list.record<Matter>().JobCode, 0) << "the number of the undone insert is not kept";

    ASSERT_EQ(w->list.SaveEdit(), Level::Done);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].ShortName, QStringLiteral("New"));
    ASSERT_EQ(chronology().size(), 1u);
    EXPECT_EQ(chronology()[0].JobCode, stored()[0].JobCode);
    EXPECT_FALSE(w->list.isEditing());
    EXPECT_EQ(w->list.GetMode(), EditListClass::Mode::View);
    EXPECT_EQ(tm->GetModalThread(), 0);
    EXPECT_EQ(shortNames(w->list), QStringList{"New"});
    EXPECT_TRUE(prompts().messages().empty());
}

// A row changed by another window since it was read is refused with the
// record-changed message; the edit stays open until the user gives it up.
TEST_F(EditListEditingTest, AnInPlaceChangeOfARecordChangedElsewhereIsRefused)
{
    const int32_t code = addMatter(QStringLiteral("Original"));
    MatterWindow* w = open(false);
    ASSERT_EQ(w->list.Change(), Level::Done);
    {
        ThreadContext other;
        Matter theirs = *test::fetched(other.file<Matter>(), Matter::CodeKey, {code});
        theirs.Matter = QStringLiteral("theirs");
        ASSERT_TRUE(other.file<Matter>().update(theirs).isOk());
    }
    w->shortNameEdit->setText(QStringLiteral("Mine"));
    EXPECT_EQ(w->list.SaveEdit(), Level::Failed);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].icon, Icon::Exclamation);
    EXPECT_TRUE(w->list.isEditing());

    prompts().answer(Button::No);
    EXPECT_EQ(w->list.CancelEdit(), Level::Done);
    EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Record Changed"));
    EXPECT_FALSE(w->list.isEditing());
    EXPECT_EQ(stored()[0].ShortName, QStringLiteral("Original"));
    EXPECT_EQ(stored()[0].Matter, QStringLiteral("theirs"));
}

TEST_F(EditListEditingTest, SavingAnUnchangedRecordCancelsTheEditWithoutAWord)
{
    addMatter(QStringLiteral("Same"));
    MatterWindow* w = open(false);
    ASSERT_EQ(w->list.Change(), Level::Done);
    EXPECT_EQ(w->list.SaveEdit(), Level::Failed);
    EXPECT_FALSE(w->list.isEditing());
    ASSERT_EQ(w->list.Insert(false), Level::Done);
    EXPECT_EQ(w->list.CancelEdit(), Level::Done) << "an unchanged insert asks nothing";
    EXPECT_TRUE(prompts().messages().empty());
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(EditListEditingTest, DeleteAsksAndDeletesOnlyWhatTheRulesAllow)
{
    const int32_t a = addMatter(QStringLiteral("A"), {}, QStringLiteral("text of A"));
    addMatter(QStringLiteral("B"));
    const int32_t c = addMatter(QStringLiteral("C"));
    {
        ThreadContext other;
        Chronology ch = other.file<Chronology>().prime();
        ch.JobCode = c;
        ASSERT_TRUE(other.file<Chronology>().insert(ch).isOk());
    }
    MatterWindow* w = open(false);
    w->view->setFocus();
    w->list.SelectRow(1);

    prompts().answer(Button::No);
    EXPECT_EQ(w->list.Delete(), Level::Done);
    const PromptMessage& question = prompts().messages().back();
    EXPECT_EQ(question.title, QStringLiteral("Delete Record"));
    EXPECT_EQ(question.text, QStringLiteral("You have selected to delete the record starting with :|text of A|"
                                            "Are you sure you want to delete this record?"));
    EXPECT_EQ(question.defaultButton, Button::No);
    EXPECT_EQ(stored().size(), 3u);
    EXPECT_EQ(shortNames(w->list), (QStringList{"A", "B", "C"}));

    // A matter with a chronology may not go: nothing changes.
    w->list.SelectRow(3);
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->list.Delete(), Level::Done);
    EXPECT_EQ(stored().size(), 3u);
    EXPECT_EQ(shortNames(w->list), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(prompts().messages().size(), 3u) << "the question and the refusal";

    w->list.SelectRow(2);
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->list.Delete(), Level::Done);
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(shortNames(w->list), (QStringList{"A", "C"}));
    EXPECT_EQ(w->list.selectedRecord(), a) << "the record above the deleted one";
    EXPECT_FALSE(w->list.isEditing());
    EXPECT_EQ(tm->GetModalThread(), 0);

    // Without the focus on the list or the delete button, Delete does nothing.
    w->insertButton->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->insertButton);
    EXPECT_EQ(w->list.Delete(), Level::Failed);
    EXPECT_EQ(stored().size(), 2u);
}

// A list open before another station deleted the user signed on here deletes
// nothing: the delete is refused as it starts, before its question, names
// the user gone and says the record stays.
TEST_F(EditListEditingTest, AListWhoseUserWasDeletedElsewhereDeletesNothing)
{
    addMatter(QStringLiteral("A"));
    ThreadContext here;
    Users clerk = here.file<Users>().prime();
    clerk.UserName = QStringLiteral("Clerk");
    ASSERT_TRUE(here.file<Users>().insert(clerk).isOk());
    GlobalSecurity().SetUser(clerk.USERCODE, clerk.UserName, clerk.USERID, allRights(), clerk.zRow.id);
    MatterWindow* w = open(false);
    {
        ThreadContext other;
        ASSERT_TRUE(other.file<Users>().remove(clerk).isOk());
    }
    w->view->setFocus();
    w->list.SelectRow(1);
    prompts().clear();
    prompts().answer(Button::Yes);
    w->list.Delete();
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(shortNames(w->list), QStringList{"A"});
    ASSERT_EQ(prompts().messages().size(), 2u) << "the user gone and the record kept";
    EXPECT_TRUE(prompts().messages()[0].text.startsWith(QStringLiteral("Clerk is no longer a user")));
    EXPECT_EQ(prompts().messages()[1].text, QStringLiteral("The record was not deleted: this station is signed off."));
}

// Another writer holding the file past the wait: the list says so and stays as it was.
TEST_F(EditListEditingTest, AFileLockedByAnotherWriterIsReportedAfterABoundedWait)
{
    setBusyTimeout(50);
    addMatter(QStringLiteral("A"));
    MatterWindow* w = open(false);
    {
        ThreadContext other;
        WriteTransaction hold(other);
        ASSERT_TRUE(hold.status().isOk());
        EXPECT_EQ(w->list.Insert(false), Level::Failed);
    }
    // The other writer is on this thread here: what is said waits for its
    // transaction to end, as every message does.
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Unable to create record"));
    EXPECT_EQ(prompts().messages()[0].text,
              QStringLiteral("Unable to create the record as someone else may be editing this type of record "
                             "already.||Wait until they have finished editing the record and then try again.||"
                             "Couldn't start transaction"));
    EXPECT_FALSE(w->list.isEditing());
    EXPECT_EQ(w->list.GetMode(), EditListClass::Mode::View);
}

TEST_F(EditListEditingTest, CommittingWithoutATransactionIsRefused)
{
    MatterWindow* w = open(false);
    EXPECT_EQ(w->list.CommitTransaction(), Level::Failed);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Complete Transaction"));
    EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("No Transaction active"));
}

// A write in one window reaches the other window's list when it next gains focus.
TEST_F(EditListEditingTest, AnotherWindowShowsTheChangeWhenItGainsFocus)
{
    addMatter(QStringLiteral("A"));
    MatterWindow* writer = open(true, QStringLiteral("writer"));
    MatterWindow* reader = open(true, QStringLiteral("reader"));
    activate(writer);

    writer->list.onForm = [](MatterForm& f) {
        f.shortName->setText(QStringLiteral("B"));
        f.ok->click();
    };
    ASSERT_EQ(writer->list.Insert(false), Level::Done);
    EXPECT_EQ(shortNames(reader->list), QStringList{"A"});

    activate(reader);
    waitLoaded(reader->list);
    EXPECT_EQ(shortNames(reader->list), (QStringList{"A", "B"}));
}

} // namespace
} // namespace zarn::test
