// Typed work is never thrown away unasked: a new contact given up by Escape,
// a time entry open in place when the data file closes or its window does.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "diary/tasks/TaskRules.h"
#include "diary/timeentries/EditDiaryEntries.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "frame/ClosingDataFile.h"
#include "frame/ZarnMain.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/bank/EditAccountReconciliation.h"
#include "matters/MatterContactsList.h"
#include "matters/SelectContact.h"
#include "matters/UpdateContact.h"
#include "matters/UpdateMatter.h"
#include "matters/lists/EditContacts.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/journeys/JourneyFixture.h"

namespace zarn::test {
namespace {

// Each constant is one prompt as prompts().shown() reports it, its parts joined by '|'; tests
// compare whole lists of these, so the wording must match exactly.
const QString kChangesLost = QStringLiteral("Changes will be lost!|Are you sure you want to cancel?");
const QString kRecordChanged = QStringLiteral("Record Changed|This record has changed.|Do you want to save the record");
const QString kEditedRowsLost =
    QStringLiteral("Close|Do you want to close the window?||You have made changes since the last time the data was "
                   "loaded. These changes will be lost if you close the window!");

// Each test gets a fresh tiny practice, opened in the program before the test body runs; the
// tests' sql() checks read that same file by path.
class TypedWork : public Journey {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the practice is made and opened only once the
        // fixture's own setup is done.
        Journey::SetUp();
        // Kept in an optional because it can only be made here, in SetUp; it then lives as long as
        // the fixture, so its path stays usable for sql() in every test.
        practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        open(practice->path());
    }
    int64_t sql(const QString& query, std::initializer_list<int64_t> binds = {}) const
    {
        // The query runs against the practice file by path, outside the program's open windows.
        // Tests use it for counts taken before and after an action, to show that nothing reached
        // the file.
        return sqlNumber(practice->path(), query, binds);
    }
    // Whether the navigation toolbox is among the registered windows.
    static bool toolboxOpen()
    {
        ThreadManagerClass& tm = AppThreadManager();
        bool found = false;
        // The whole walk is done under the thread manager's lock. The loop has no early exit, so
        // Unlock is always reached even after a match.
        tm.Lock();
        // Entries are visited while NextThread answers Level::Done. Once found is true it stays
        // true, and the remaining entries are still walked.
        while (tm.NextThread() == Level::Done)
            found = found || tm.GetThreadId().trimmed() == QLatin1String("Navigation");
        tm.Unlock();
        return found;
    }

    // The Time and Billing window of the first matter, with a new time entry begun.
    EditMatterTimeAndBilling* newTimeEntry()
    {
        // The lowest matter code stands for "the first matter". EXPECT rather than ASSERT, because
        // this helper returns a pointer; callers ASSERT on that pointer.
        const int64_t job = sql(QStringLiteral("SELECT MIN(JobCode) FROM Matter"));
        EXPECT_GT(job, 0);
        // Started by procedure name with the matter code as text and an empty second argument, the
        // same way the tests below start this window.
        EXPECT_EQ(AppThreadManager().StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"),
                                                          {QString::number(job), QString()}),
                  StartResult::Opened);
        settle();
        auto* work = window<EditMatterTimeAndBilling>();
        // A null return tells the caller the window never appeared.
        if (!work)
            return nullptr;
        // The list must finish loading before New Time Entry is clicked. Only then is the check
        // below, that the list is editing, meaningful.
        work->list().finishLoading();
        clickButton(work, QStringLiteral("New Time Entry"));
        settle();
        EXPECT_TRUE(work->list().isEditing());
        return work;
    }
    // Gives up the entry being edited in `work` and closes the window.
    void dropEntry(EditMatterTimeAndBilling* work)
    {
        // The answer is given before the close that raises the record-changed question. No gives
        // the entry up, so the window closes without saving.
        prompts().answer(Button::No);
        // The window's parent is the sub-window that holds it in the MDI area; closing that parent
        // is what the close button does.
        QPointer<QWidget> sub = work->parentWidget();
        sub->close();
        settle();
    }

    std::optional<TempDataFile> practice;
};

TEST_F(TypedWork, ANewContactGivenUpByEscapeAsksFirst)
{
    // Count before, so the check at the end shows that no contact row was added.
    const int64_t contacts = sql(QStringLiteral("SELECT COUNT(*) FROM Firm"));
    menuItem(QStringLiteral("View>Contacts"))->trigger();
    settle();
    auto* list = window<EditContacts>();
    ASSERT_TRUE(list);

    QString keptName;
    QString keptEmail;
    bool stayed = false;
    // The handler runs once the new-contact form appears, inside the click below. Everything the
    // user does in the form happens there.
    whenShown<UpdateContact>([&](UpdateContact& f) {
        typeInto(f.nameEdit(), QStringLiteral("Brisbane Legal"));
        typeInto(f.field(QStringLiteral("Email")), QStringLiteral("desk@brisbane.example"));
        // The first Escape is answered No. The form should stay open with both typed fields
        // intact, and these are read right after.
        prompts().answer(Button::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        stayed = f.window()->isVisible();
        keptName = f.nameEdit()->toPlainText();
        keptEmail = f.field(QStringLiteral("Email"))->text();
        // The second Escape is answered Yes, which gives the form up and ends the handler's work.
        prompts().answer(Button::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    clickButton(list, QStringLiteral("New Contact"));
    settle();

    // Two questions, one for each Escape, and each is the "changes will be lost" question.
    EXPECT_EQ(prompts().shown(), (QStringList{kChangesLost, kChangesLost}));
    EXPECT_TRUE(stayed) << "No closed the form";
    EXPECT_EQ(keptName, QStringLiteral("Brisbane Legal"));
    EXPECT_EQ(keptEmail, QStringLiteral("desk@brisbane.example"));
    // Both counts stay as they were: nothing typed was saved, whether No or Yes was answered.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Firm")), contacts);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Firm WHERE ContactName = 'Brisbane Legal'")), 0);
}

TEST_F(TypedWork, ClosingTheFileWithAnUnsavedTimeEntryAsksAndCancelKeepsTheFrameWhole)
{
    const int64_t job = sql(QStringLiteral("SELECT MIN(JobCode) FROM Matter"));
    ASSERT_GT(job, 0);
    const int64_t entries = sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem"));
    // Opening Contacts gives a second window that can be put in front of the time entry.
    menuItem(QStringLiteral("View>Contacts"))->trigger();
    settle();
    auto* contacts = window<EditContacts>();
    ASSERT_TRUE(contacts);
    ASSERT_EQ(AppThreadManager().StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"),
                                                      {QString::number(job), QString()}),
              StartResult::Opened);
    settle();
    auto* work = window<EditMatterTimeAndBilling>();
    ASSERT_TRUE(work);
    work->list().finishLoading();
    prompts().answer(Button::Ok); // told of the hh:mm time format, once
    clickButton(work, QStringLiteral("New Time Entry"));
    settle();
    ASSERT_TRUE(work->list().isEditing());
    // Half an hour in the hh:mm form the quantity field takes.
    typeInto(work->quantityField(), QStringLiteral("0:30"));
    typeLongText(work->textField(), QStringLiteral("Call with Brisbane Legal"));

    // The user clicks on the Contacts window, in front of the entry.
    area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(contacts->parentWidget()));
    settle();
    ASSERT_NE(area()->activeSubWindow(), work->parentWidget());
    ASSERT_TRUE(toolboxOpen());

    // The entry is brought forward and asks; Cancel keeps everything open.
    QString waitedFor;
    // Each time the closing window's remaining set changes, its names label is copied. What is
    // left in waitedFor is the last list it showed.
    whenShown<ClosingDataFile>([&waitedFor](ClosingDataFile& c) {
        QObject::connect(&c, &ClosingDataFile::remainingChanged, &c,
                         [&waitedFor, &c] { waitedFor = c.names()->text(); });
    });
    // Cancel is the answer to the entry's record-changed question raised by closing the file.
    prompts().answer(Button::Cancel);
    menuItem(QStringLiteral("File>Close Data File"))->trigger();
    settle();
    // Only the last prompt is checked, because earlier ones, such as the time format notice, may
    // also be in the list. For example, with two prompts shown, mid(1) keeps just the second.
    EXPECT_EQ(prompts().shown().mid(prompts().shown().size() - 1), QStringList{kRecordChanged});
    EXPECT_TRUE(waitedFor.contains(QStringLiteral("Time and Billing (unsaved entry)"))) << waitedFor.toStdString();
    EXPECT_TRUE(frame->dataFileOpen());
    // The entry that asked must have been brought in front of Contacts.
    EXPECT_EQ(area()->activeSubWindow(), work->parentWidget()) << "the entry was not brought forward";
    EXPECT_TRUE(window<EditContacts>()) << "a window closed before the entry's user kept it";
    EXPECT_TRUE(toolboxOpen()) << "the navigation toolbox did not survive the Cancel";
    ASSERT_TRUE(work->list().isEditing());
    EXPECT_EQ(work->textField()->toPlainText(), QStringLiteral("Call with Brisbane Legal"));

    // The window's own close button asks the same; Cancel keeps it, No gives the entry up.
    prompts().clear();
    prompts().answer(Button::Cancel);
    // close() answers false when the window refuses to close, here because Cancel was answered.
    EXPECT_FALSE(work->parentWidget()->close());
    ASSERT_TRUE(work->list().isEditing());
    prompts().answer(Button::No);
    // Held through a QPointer because closing may delete the sub-window; the check below accepts
    // either a deleted or a hidden window.
    QPointer<QWidget> sub = work->parentWidget();
    EXPECT_TRUE(sub->close());
    settle();
    EXPECT_EQ(prompts().shown(), (QStringList{kRecordChanged, kRecordChanged}));
    EXPECT_TRUE(sub.isNull() || !sub->isVisible());
    // The given-up entry left no WorkItem row behind.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem")), entries);
}

// The long-text editor hands its text back to whatever called it: text typed
// there is never thrown away by Escape, "Exit Editor" or Cancel unasked, and
// No keeps it; untouched, it closes at once.
TEST_F(TypedWork, TextTypedInTheLongTextEditorIsAskedAboutAndUntouchedItClosesAtOnce)
{
    EditMatterTimeAndBilling* work = newTimeEntry();
    ASSERT_TRUE(work);
    // Taken before the editor opens, so the end can show that a cancelled editor changed nothing.
    const QString before = work->textField()->toPlainText();

    QStringList kept;
    bool closed = false;
    whenShown<AdditionalTextEditor>([&](AdditionalTextEditor& e) {
        (void)waitUntil([&e] { return QApplication::activeWindow() == e.window(); },
                        "the long-text editor to become the active window");
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Conference with counsel"));
        prompts().answer(Button::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The text is recorded if the editor is still up, else "(closed)", so a wrongly closed
        // editor shows up in the list compared below.
        kept << (e.isVisible() ? e.textControl()->toPlainText() : QStringLiteral("(closed)"));
        QAction* exit = nullptr;
        // The action is found by its text; if several match, the last one wins.
        for (QAction* a : e.findChildren<QAction*>())
            if (a->text() == QLatin1String("Exit Editor"))
                exit = a;
        if (!exit) {
            // The handler cannot stop the test with an assertion, so it records the failure and
            // returns.
            ADD_FAILURE() << "the editor has no \"Exit Editor\"";
            return;
        }
        prompts().answer(Button::No);
        exit->trigger();
        kept << (e.isVisible() ? e.textControl()->toPlainText() : QStringLiteral("(closed)"));
        prompts().answer(Button::Yes);
        // Yes to Cancel's question closes the editor and drops the text.
        clickButton(&e, QStringLiteral("Cancel"));
        closed = !e.isVisible();
    });
    prompts().clear();
    click(work->textField());
    settle();
    // Three questions, one each for Escape, Exit Editor and Cancel.
    EXPECT_EQ(prompts().shown(), (QStringList{kChangesLost, kChangesLost, kChangesLost}));
    EXPECT_EQ(kept, (QStringList{QStringLiteral("Conference with counsel"), QStringLiteral("Conference with counsel")}))
        << "No did not keep the text typed";
    EXPECT_TRUE(closed) << "Yes did not close the editor";
    EXPECT_EQ(work->textField()->toPlainText(), before) << "a cancelled editor's text reached the entry";

    // Untouched, Escape closes it without a question.
    bool closedAtOnce = false;
    whenShown<AdditionalTextEditor>([&](AdditionalTextEditor& e) {
        (void)waitUntil([&e] { return QApplication::activeWindow() == e.window(); },
                        "the long-text editor to become the active window");
        // Nothing was typed, so this Escape should close the editor with no prompt.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        closedAtOnce = !e.isVisible();
        if (!closedAtOnce)
            e.CloseCancelled();
    });
    prompts().clear();
    // The text field is clicked again, after the quantity field, to open the editor a second time.
    click(work->quantityField());
    click(work->textField());
    settle();
    EXPECT_TRUE(closedAtOnce);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // Leaves no entry in editing; dropEntry answers No for the record-changed question.
    dropEntry(work);
}

// A correspondent added in Edit Matter lives in the form until Save: Escape
// and Cancel ask before giving it up, and No keeps it listed.
TEST_F(TypedWork, ACorrespondentAddedInEditMatterIsAskedAboutBeforeCancel)
{
    // A matter and a person of its firm who is not yet its correspondent.
    const QString free =
        QStringLiteral("FROM Matter m JOIN Firm p ON p.CompanyContactCode = m.FirmCode AND m.FirmCode <> 0 "
                       "WHERE NOT EXISTS (SELECT 1 FROM MatterContact c WHERE c.JobCode = m.JobCode AND c.Type = 0 "
                       "AND c.PERSONCODE = p.ContactCode)");
    // free joins each matter that has a firm (FirmCode not 0) with people of that firm who are not
    // yet its type-0 contact. The lowest such matter is used.
    const int64_t job = sql(QStringLiteral("SELECT MIN(m.JobCode) ") + free);
    ASSERT_GT(job, 0);
    // The person is taken from the same join, narrowed to the chosen matter, so the pair is sure
    // to fit.
    const int64_t person =
        sql(QStringLiteral("SELECT MIN(p.ContactCode) ") + free + QStringLiteral(" AND m.JobCode = ?"), {job});
    ASSERT_GT(person, 0);
    // Link count before, so the end can show the added correspondent was never saved.
    const int64_t links = sql(QStringLiteral("SELECT COUNT(*) FROM MatterContact WHERE JobCode = ?"), {job});
    ASSERT_EQ(AppThreadManager().StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"),
                                                      {QString::number(job), QString()}),
              StartResult::Opened);
    settle();
    auto* work = window<EditMatterTimeAndBilling>();
    ASSERT_TRUE(work);
    QPushButton* change = nullptr;
    // The button is found by its tooltip; if several match, the last one wins.
    for (QPushButton* b : work->findChildren<QPushButton*>())
        if (b->toolTip() == QLatin1String("Change the matter"))
            change = b;
    ASSERT_TRUE(change);

    int shownBefore = -1;
    int shownAfter = -1;
    bool stayed = false;
    whenShown<UpdateMatter>([&](UpdateMatter& f) {
        // The second tab holds the correspondents list; its count is taken before anything is
        // added.
        clickTab(f.sheet(), 1);
        shownBefore = int(f.correspondents()->shownNames().size());
        // The contact picker opened by Add Correspondent gets this handler: it waits for the list,
        // picks the chosen person, and selects.
        whenShown<SelectContact>([person](SelectContact& s) {
            s.list().finishLoading();
            clickRecord(s.list(), int32_t(person));
            clickButton(&s, QStringLiteral("Select"));
        });
        clickButton(f.correspondents(), QStringLiteral("Add Correspondent"));
        // No to the Escape question should keep the form open and the new correspondent listed.
        prompts().answer(Button::No);
        // Escape where the user's last click was.
        QTest::keyClick(f.correspondents()->addButton(), Qt::Key_Escape);
        stayed = f.window()->isVisible();
        shownAfter = int(f.correspondents()->shownNames().size());
        // Yes to Cancel's question gives the form up.
        prompts().answer(Button::Yes);
        click(f.cancelButton());
    });
    prompts().clear();
    click(change);
    settle();
    EXPECT_EQ(prompts().shown(), (QStringList{kChangesLost, kChangesLost}));
    EXPECT_TRUE(stayed) << "No closed the form";
    // One more name than before: the added correspondent was still listed after No.
    EXPECT_EQ(shownAfter, shownBefore + 1) << "the correspondent added is no longer listed";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM MatterContact WHERE JobCode = ?"), {job}), links);
}

// A reconciliation part done is named in the closing window and asked about
// at Exit like a time entry; No keeps the program, the file and the work.
TEST_F(TypedWork, AReconciliationUnderWayIsNamedAndAskedAboutAtExit)
{
    // The bank account is found by its class and number in the practice's chart of accounts.
    const int64_t bank =
        sql(QStringLiteral("SELECT AccountCode FROM Account WHERE AccountClass = '1' AND AccountNumber = '1100'"));
    ASSERT_GT(bank, 0);
    // As the chart of accounts starts it: the account code as text.
    ASSERT_EQ(AppThreadManager().StartProcedureByName(QStringLiteral("EditAccountReconciliation"),
                                                      {QString::number(bank)}),
              StartResult::Opened);
    settle();
    auto* rec = window<EditAccountReconciliation>();
    ASSERT_TRUE(rec);
    // A closing balance typed is the unsaved work.
    typeInto(rec->closingField(), QStringLiteral("1234.50"));

    QString waitedFor;
    whenShown<ClosingDataFile>([&waitedFor](ClosingDataFile& c) {
        QObject::connect(&c, &ClosingDataFile::remainingChanged, &c,
                         [&waitedFor, &c] { waitedFor = c.names()->text(); });
    });
    prompts().clear();
    // No to the question Exit raises keeps the program, the file and the reconciliation.
    prompts().answer(Button::No);
    menuItem(QStringLiteral("File>Exit"))->trigger();
    settle();
    EXPECT_EQ(prompts().shown(), QStringList{kChangesLost});
    EXPECT_TRUE(waitedFor.contains(QStringLiteral("(unsaved reconciliation)"))) << waitedFor.toStdString();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->dataFileOpen());
    ASSERT_EQ(window<EditAccountReconciliation>(), rec) << "the reconciliation closed";
    // Decimal(123450, 2) is 123450 with two decimal places, that is 1234.50, the value typed
    // above.
    EXPECT_EQ(rec->closingField()->value(), Decimal(123450, 2));
    EXPECT_TRUE(toolboxOpen()) << "the navigation toolbox did not survive the No";

    // Its own Close asks the same; Yes gives the work up.
    prompts().clear();
    // Yes to the Close button's question gives the work up.
    prompts().answer(Button::Yes);
    QPointer<QWidget> sub = rec->parentWidget();
    clickButton(rec, QStringLiteral("Close"));
    settle();
    EXPECT_EQ(prompts().shown(), QStringList{kChangesLost});
    EXPECT_TRUE(sub.isNull() || !sub->isVisible());
}

// Rows edited in Create Time Entries from Diary live only in the window:
// its Close asks once the edit is saved into the row, and Exit names the
// window and asks the same; No keeps the window, the file and the row.
TEST_F(TypedWork, RowsEditedInCreateTimeEntriesAreAskedAboutAtCloseAndNamedAtExit)
{
    const int64_t job = sql(QStringLiteral("SELECT MIN(JobCode) FROM Matter"));
    ASSERT_GT(job, 0);
    {
        ThreadContext ctx;
        Appointment a = ctx.file<Appointment>().prime();
        a.USERCODE = diaryUserCode();
        // An appointment dated yesterday, tied to the first matter, becomes the one row the diary
        // window lists.
        a.APPOINTMENTDATE = DateTime::today() - 1;
        a.APPOINTMENTTIME = DateTime::fromHms(10, 0);
        a.DURATION = 60;
        a.SUBJECT = QStringLiteral("Conference with counsel");
        a.CATEGORY = QStringLiteral("Billable");
        a.JOBCODE = int32_t(job);
        a.FREQUENCY = 1;
        ASSERT_TRUE(ctx.file<Appointment>().insert(a).isOk());
    }
    ASSERT_EQ(AppThreadManager().StartProcedureByName(QStringLiteral("EditDiaryEntries"),
                                                      {QString::number(diaryUserCode())}),
              StartResult::Opened);
    settle();
    auto* w = window<EditDiaryEntries>();
    ASSERT_TRUE(w);
    w->list().finishLoading();
    // Exactly the one appointment inserted above; its price is kept to compare after the edit.
    ASSERT_EQ(w->rows().size(), 1u);
    const Decimal hourPrice = w->rows().front().Price;

    clickButton(w, QStringLiteral("Edit Entries"));
    settle();
    w->list().SelectRow(1);
    clickButton(w, QStringLiteral("Edit Time Entry"));
    settle();
    ASSERT_TRUE(w->list().isEditing());
    // A longer time than the appointment's, so a row saved with it shows a higher price.
    typeInto(w->quantityField(), QStringLiteral("1:30"));

    // Close: the row's edit is saved into the row, then the window asks.
    prompts().clear();
    // Two answers, in the order the prompts come. Yes saves the edit into the row, then No to the
    // window's own question keeps the window open.
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    clickButton(w, QStringLiteral("Close"));
    settle();
    EXPECT_EQ(prompts().shown(), (QStringList{kRecordChanged, kEditedRowsLost}));
    ASSERT_EQ(window<EditDiaryEntries>(), w) << "the window closed with its edited row";
    ASSERT_EQ(w->rows().size(), 1u);
    // The higher price shows the edit reached the row, even though the window was never closed.
    EXPECT_GT(w->rows().front().Price, hourPrice) << "the hour and a half is gone";

    QString waitedFor;
    whenShown<ClosingDataFile>([&waitedFor](ClosingDataFile& c) {
        QObject::connect(&c, &ClosingDataFile::remainingChanged, &c,
                         [&waitedFor, &c] { waitedFor = c.names()->text(); });
    });
    prompts().clear();
    prompts().answer(Button::No);
    menuItem(QStringLiteral("File>Exit"))->trigger();
    settle();
    // Only the window's question this time: the row's edit was already saved into the row, so no
    // record-changed prompt comes.
    EXPECT_EQ(prompts().shown(), QStringList{kEditedRowsLost});
    EXPECT_TRUE(waitedFor.contains(QStringLiteral("(unsaved time entries)"))) << waitedFor.toStdString();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->dataFileOpen());
    ASSERT_EQ(window<EditDiaryEntries>(), w);
    // The saved row still holds the longer time after No.
    EXPECT_GT(w->rows().front().Price, hourPrice);

    prompts().clear();
    prompts().answer(Button::Yes);
    QPointer<QWidget> sub = w->parentWidget();
    clickButton(w, QStringLiteral("Close"));
    settle();
    EXPECT_EQ(prompts().shown(), QStringList{kEditedRowsLost});
    EXPECT_TRUE(sub.isNull() || !sub->isVisible());
}

// A new time entry nobody typed into closes at Cancel without a question.
TEST_F(TypedWork, CancelOnAnUntouchedNewTimeEntryAsksNothing)
{
    prompts().answer(Button::Ok); // told of the hh:mm time format, once
    EditMatterTimeAndBilling* work = newTimeEntry();
    ASSERT_TRUE(work);
    // Cleared after setup so only prompts raised by Cancel are counted.
    prompts().clear();
    click(work->cancelButton());
    settle();
    // Nothing was typed, so Cancel closes the entry with no question at all.
    EXPECT_EQ(prompts().shown(), QStringList{});
    EXPECT_FALSE(work->list().isEditing());
}

} // namespace
} // namespace zarn::test
