/*
 * Tests the task rules and two task windows against a temporary data file: one window lists a
 * single matter's tasks and the other lists tasks across matters. The fixture sets up a thread
 * manager with both window sets registered, a visible MDI area, a signed-on user with every right,
 * and a diary clock fixed at noon on kToday. It also counts reminder reloads instead of running
 * them. Tests insert matters and tasks directly through a ThreadContext, open a window by
 * procedure name, and read its rows back through column() and rowOf(). TearDown undoes the setup
 * in reverse order, so the global hooks, the user and the table names are cleared before the next
 * test.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include "diary/tasks/TaskRules.h"
#include "diary/tasks/TaskWindows.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/Tasks.h"
#include "frame/settings/NavigationRules.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/MatterWindows.h"
#include "matters/SelectMatter.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

// The one date every test treats as today; the colour cases and the date-range filters below are
// written as offsets from it.
const int32_t kToday = DateTime::fromYmd(2024, 5, 15); // a Wednesday
// Noon, so a reminder one minute either side, or at 11:00 or 13:00, falls clearly in the past or
// the future.
const int32_t kNow = DateTime::fromHms(12, 0);

class TaskWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The data file is made first, and SetTableNames points the tables at its path before any
        // manager, window or context opens them.
        file.emplace(TempDataFile::withDefaults());
        SetTableNames(true, file->path());
        tm = std::make_unique<AppThreadManagerClass>();
        // Installed globally before the task and matter windows are registered, so the tests can
        // start both kinds by name through tm.
        installAppThreadManager(tm.get());
        registerTaskWindows(*tm);
        registerMatterWindows(*tm);
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 900);
        area->show();
        tm->setMdiArea(area.get());
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
        // Pins the diary clock, so due-date colours, the reminder check and a new general task's
        // due date do not depend on the real date.
        setDiaryClock([] { return DiaryMoment{kToday, kNow}; });
        // The hook only counts calls; the save test expects exactly one reload after one
        // successful save.
        navigationServices().LoadReminders = [this](bool) { ++reminderLoads; };
    }
    void TearDown() override
    {
        // The windows go before the manager: the area is destroyed and its pending events settled
        // while tm still exists.
        area.reset();
        settle();
        tm.reset();
        // The hook captures this fixture, so it is cleared here; otherwise a later call would
        // reach a destroyed object.
        navigationServices().LoadReminders = nullptr;
        setDiaryClock(nullptr);
        SetTableNames(false, QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
        file.reset();
    }

    // Inserts an active matter whose full name is the short name plus " v State" (Smith gives
    // "Smith v State", the name the window titles use). Returns JobCode as it stands after the
    // insert.
    int32_t addMatter(const QString& shortName)
    {
        ThreadContext c;
        Matter m = c.file<Matter>().prime();
        m.ShortName = shortName;
        m.Matter = shortName + QStringLiteral(" v State");
        m.Active = 1;
        EXPECT_TRUE(c.file<Matter>().insert(m).isOk());
        return m.JobCode;
    }
    // Inserts a task for the given matter code, where 0 is used for a general task. Returns its
    // TaskCode as it stands after the insert; a failed insert is reported without stopping the
    // test.
    int32_t addTask(int32_t job, int32_t due, const QString& status, const QString& text = QStringLiteral("Do it"))
    {
        ThreadContext c;
        Tasks t = c.file<Tasks>().prime();
        t.JobCode = job;
        t.DueDate = due;
        t.Status = status;
        t.Description = text;
        EXPECT_TRUE(c.file<Tasks>().insert(t).isOk());
        return t.TaskCode;
    }
    // Expects the named procedure to open a new window, then takes the active subwindow's widget
    // as W. It returns null if there is none or it is of another type. The list's loading is
    // finished and events are settled, so its rows are complete before the test reads them.
    template <class W>
    W* open(const QString& name, const QVariantList& args = {})
    {
        EXPECT_EQ(tm->StartProcedureByName(name, args), StartResult::Opened);
        settle();
        auto* sub = area->activeSubWindow();
        auto* w = sub ? qobject_cast<W*>(sub->widget()) : nullptr;
        if (w) {
            w->list().finishLoading();
            settle();
        }
        return w;
    }
    // Gathers the trimmed display text of one column, taking only the first line of each
    // non-header row, so a task shown on several lines counts once.
    static QStringList column(TaskWindow& w, int listColumn)
    {
        QStringList out;
        for (const DisplayRow& r : w.list().rows())
            if (!r.header && r.lineNo == 1)
                out << w.list().cellData(r, listColumn, Qt::DisplayRole).toString().trimmed();
        return out;
    }
    // Returns the first line of the row whose record is the given code, or null when that task is
    // not listed.
    static const DisplayRow* rowOf(TaskWindow& w, int32_t code)
    {
        for (const DisplayRow& r : w.list().rows())
            if (r.recordId == code && r.lineNo == 1)
                return &r;
        return nullptr;
    }

    // Held in an optional so SetUp can build it and TearDown can destroy it after everything that
    // uses its path.
    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
    // Incremented by the LoadReminders hook installed in SetUp.
    int reminderLoads = 0;
};

TEST(TaskRulesTest, ColoursAndChecks)
{
    // Overdue means due before today or with no due date (0). Due this week runs from today to
    // today + 6, and normal starts at today + 7. A completed task is normal however late it is.
    struct Case {
        int32_t due;
        const char* status;
        TaskColour colour;
    } cases[] = {
        {kToday - 1, "In Progress", TaskColour::Overdue}, {0, "Not Started", TaskColour::Overdue},
        {kToday, "Deferred", TaskColour::DueThisWeek},    {kToday + 6, "Not Started", TaskColour::DueThisWeek},
        {kToday + 7, "Not Started", TaskColour::Normal},  {kToday - 10, "Completed", TaskColour::Normal},
    };
    for (const Case& c : cases) {
        // Traces the offset from today; for example, the first Normal case prints 7.
        SCOPED_TRACE(c.due - kToday);
        EXPECT_EQ(taskColour(c.due, QString::fromLatin1(c.status), kToday), c.colour);
    }

    // A reminder set one minute before now on a task with no due date: both checks fail, and the
    // due date is reported.
    Tasks t;
    t.REMINDER = 1;
    t.REMINDERDATE = kToday;
    t.REMINDERTIME = kNow - DateTime::kMinute;
    // The due date is checked before the reminder.
    ASSERT_TRUE(checkTask(t, kToday, kNow));
    EXPECT_EQ(checkTask(t, kToday, kNow)->message, "You need to set a due date");
    t.DueDate = kToday;
    ASSERT_TRUE(checkTask(t, kToday, kNow));
    EXPECT_EQ(checkTask(t, kToday, kNow)->message, "The reminder cannot be in the past");
    // One minute after now is accepted once the due date is set.
    t.REMINDERTIME = kNow + DateTime::kMinute;
    EXPECT_FALSE(checkTask(t, kToday, kNow));
    // With the reminder turned off, a reminder date in the past is no longer checked.
    t.REMINDERDATE = kToday - 1;
    t.REMINDER = 0;
    EXPECT_FALSE(checkTask(t, kToday, kNow));

    EXPECT_EQ(taskStatusText(TaskStatus::Waiting), "Waiting on someone else");
    // Priority 2 reads "High", and 3 has no text at all.
    EXPECT_EQ(taskPriorityText(2), "High");
    EXPECT_EQ(taskPriorityText(3), "");
}

TEST_F(TaskWindowsTest, FiltersOfBothWindows)
{
    const int32_t smith = addMatter(QStringLiteral("Smith"));
    const int32_t jones = addMatter(QStringLiteral("Jones"));
    // Smith gets one task for each status text, described by that same text; of the five, only one
    // is Completed.
    for (const QString& s : taskStatusTexts())
        addTask(smith, kToday + 10, s, s);
    addTask(jones, kToday + 20, QStringLiteral("In Progress"), QStringLiteral("Jones work"));
    addTask(0, kToday + 30, QStringLiteral("Not Started"), QStringLiteral("General work"));

    auto* one = open<EditMatterTasks>(QStringLiteral("EditMatterTasks"), {QString::number(smith)});
    ASSERT_NE(one, nullptr);
    struct Case {
        const char* status;
        int rows;
    } oneCases[] = {{"Incomplete", 4}, {"All", 5}, {"Completed", 1}, {"Waiting on someone else", 1}};
    for (const Case& c : oneCases) {
        SCOPED_TRACE(c.status);
        one->statusFilter()->setCurrentText(QString::fromLatin1(c.status));
        // Changing the filter takes effect only when the list is reset and loaded again.
        one->list().Reset(true);
        one->list().finishLoading();
        EXPECT_EQ(column(*one, 2).size(), c.rows);
    }
    one->statusFilter()->setCurrentText(QStringLiteral("Incomplete"));
    // The title names the filter and the matter's full name.
    EXPECT_TRUE(one->list().GetTitle().startsWith("Incomplete Tasks for Smith v State"));
    EXPECT_FALSE(column(*one, 2).contains("Completed"));

    auto* all = open<EditTasksAll>(QStringLiteral("EditTasksAll"));
    ASSERT_NE(all, nullptr);
    // The default options: every task not completed, general ones included, whatever its due date.
    EXPECT_EQ(column(*all, 2).size(), 6);
    // The six rows are Smith's four incomplete tasks, the Jones task and the general task. Column
    // 2 of this window holds the matter, shown as "General Task" for a task with no matter.
    EXPECT_TRUE(column(*all, 2).contains("General Task"));
    struct Range {
        int32_t start, end;
        int rows;
    } ranges[] = {{kToday + 15, 0, 2}, {0, kToday + 20, 5}, {kToday + 15, kToday + 25, 1}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.rows);
        all->rangeStart()->setDate(r.start);
        all->rangeEnd()->setDate(r.end);
        all->list().Reset(true);
        all->list().finishLoading();
        EXPECT_EQ(column(*all, 2).size(), r.rows);
    }
    all->rangeStart()->setDate(0);
    all->rangeEnd()->setDate(0);
    // Clearing "all matters" and choosing Jones limits the list to that matter, which also leaves
    // out the general task.
    all->allMattersBox()->setChecked(false);
    all->matterChooser()->setCurrentIndex(all->matterChooser()->findText(QStringLiteral("Jones")));
    all->list().Reset(true);
    all->list().finishLoading();
    EXPECT_EQ(column(*all, 2), QStringList{"Jones"});
}

TEST_F(TaskWindowsTest, RowsShowColoursAndExpandedMacros)
{
    const int32_t job = addMatter(QStringLiteral("Smith"));
    {
        // A macro CRT on this matter that expands to "Supreme Court".
        ThreadContext c;
        Macro m;
        m.JobCode = job;
        m.MACROCODE = QStringLiteral("CRT");
        m.TEXT = QStringLiteral("Supreme Court");
        ASSERT_TRUE(c.file<Macro>().insert(m).isOk());
    }
    // Due yesterday, in six days and in seven days: one task in each of the three colour bands.
    const int32_t late = addTask(job, kToday - 1, QStringLiteral("In Progress"), QStringLiteral("File in {CRT}"));
    const int32_t soon = addTask(job, kToday + 6, QStringLiteral("Not Started"));
    const int32_t later = addTask(job, kToday + 7, QStringLiteral("Not Started"));
    auto* w = open<EditMatterTasks>(QStringLiteral("EditMatterTasks"), {QString::number(job)});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rowOf(*w, late)->normalFg, kOverdueColour);
    EXPECT_EQ(rowOf(*w, soon)->normalFg, kDueThisWeekColour);
    // The task due in a week has neither highlight colour.
    EXPECT_NE(rowOf(*w, later)->normalFg, kOverdueColour);
    EXPECT_NE(rowOf(*w, later)->normalFg, kDueThisWeekColour);
    EXPECT_EQ(rowOf(*w, late)->text, "File in Supreme Court");
    ThreadContext c;
    // The expansion happens only on display: the stored description still holds {CRT}.
    EXPECT_EQ(fetched(c.file<Tasks>(), Tasks::TaskKey, {late})->Description, "File in {CRT}");
}

TEST_F(TaskWindowsTest, SaveChecksInOrderThenWritesAndReloadsReminders)
{
    ScopedPromptRecorder prompts;
    const int32_t job = addMatter(QStringLiteral("Smith"));
    auto* w = open<EditMatterTasks>(QStringLiteral("EditMatterTasks"), {QString::number(job)});
    ASSERT_NE(w, nullptr);
    // Starts a new task; it begins with no due date and the status Not Started.
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    // A new task of one matter has no due date until the user sets one.
    EXPECT_EQ(w->dueDateField()->date(), 0);
    w->descriptionField()->setPlainText(QStringLiteral("Brief counsel"));
    w->reminderBox()->setChecked(true);
    w->reminderDateField()->setDate(kToday);
    w->reminderTimeField()->setTime(QTime(11, 0));
    // The first save fails on the missing due date. After the due date is set, the second fails
    // because 11:00 is before the pinned noon. Each failure shows one prompt titled Tasks, and
    // nothing is written.
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    w->dueDateField()->setDate(kToday + 3);
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts->shown(),
              (QStringList{"Tasks|You need to set a due date", "Tasks|The reminder cannot be in the past"}));
    // 13:00 is after noon, so the save goes through and triggers exactly one reminder reload.
    w->reminderTimeField()->setTime(QTime(13, 0));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    EXPECT_EQ(reminderLoads, 1);
    ThreadContext c;
    const std::vector<Tasks> stored = rowsOf(c.file<Tasks>(), Tasks::MatterDateKey, {job});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Description, "Brief counsel");
    EXPECT_EQ(stored[0].Status, "Not Started");
    EXPECT_EQ(stored[0].REMINDERTIME, DateTime::fromHms(13, 0));

    // Edited in place, then completed: it leaves the "Incomplete" list at
    // once, and stays out after a reload.
    w->list().finishLoading();
    w->list().SelectRow(1);
    ASSERT_EQ(w->list().Change(), Level::Done);
    w->statusField()->setCurrentText(QStringLiteral("In Progress"));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    // In Progress still counts as incomplete, so the row stays under the "Incomplete" filter.
    EXPECT_EQ(column(*w, 1).size(), 1);
    w->list().SelectRow(1);
    ASSERT_EQ(w->list().Change(), Level::Done);
    w->statusField()->setCurrentText(QStringLiteral("Completed"));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    EXPECT_EQ(fetched(c.file<Tasks>(), Tasks::TaskKey, {stored[0].TaskCode})->Status, "Completed");
    // Saving as Completed removes the row from the list without a reload.
    EXPECT_TRUE(column(*w, 1).isEmpty());
    w->list().Reset(true);
    w->list().finishLoading();
    EXPECT_TRUE(column(*w, 1).isEmpty());
}

// Another station deletes the matter (below the highest number there is)
// while a new task of it is typed: Save names the matter as the window shows
// it, writes nothing and keeps the task in the edit, and Cancel does not
// offer to save it again but asks before it drops it; a task that keeps its
// matter is not asked about.
TEST_F(TaskWindowsTest, ANewTaskOnAMatterDeletedMeanwhileNamesIt)
{
    ScopedPromptRecorder prompts;
    const int32_t job = addMatter(QStringLiteral("Smith"));
    // A second matter is added, so Smith's code is not the highest one, as the scenario above
    // describes.
    addMatter(QStringLiteral("Jones"));
    auto* w = open<EditMatterTasks>(QStringLiteral("EditMatterTasks"), {QString::number(job)});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    w->dueDateField()->setDate(kToday + 3);
    w->descriptionField()->setPlainText(QStringLiteral("Brief counsel"));
    {
        // A separate context acts as the other station; it deletes the matter and closes before
        // this window saves.
        ThreadContext other;
        const Status s = other.relate<Matter>().remove(*fetched(other.file<Matter>(), Matter::CodeKey, {job}));
        ASSERT_TRUE(s) << s.message.toStdString();
    }
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    const QString refusal = QStringLiteral("The matter Smith has been deleted by another station. Nothing was saved.");
    EXPECT_EQ(prompts->shown(), QStringList{QStringLiteral("Matter Not Found|") + refusal});
    EXPECT_TRUE(w->list().isEditing());
    EXPECT_EQ(w->descriptionField()->toPlainText(), QStringLiteral("Brief counsel"));
    // No answers the discard question, so Cancel fails and the edit stays open; the queued Yes
    // then lets the next Cancel drop it.
    prompts->answer(Button::No);
    EXPECT_EQ(w->list().CancelEdit(), Level::Failed);
    EXPECT_EQ(prompts->shown().back(),
              QStringLiteral("Record Not Saved|") + refusal
                  + QStringLiteral("|This record cannot be saved as it is. Do you want to discard your changes?"));
    EXPECT_TRUE(w->list().isEditing());
    prompts->answer(Button::Yes);
    EXPECT_EQ(w->list().CancelEdit(), Level::Done);
    EXPECT_FALSE(w->list().isEditing());
    // Three prompts in all: the refusal on Save and the two discard questions. Save is never
    // offered again.
    EXPECT_EQ(prompts->shown().size(), 3);
    ThreadContext c;
    EXPECT_TRUE(rowsOf(c.file<Tasks>(), Tasks::TaskKey, {}).empty());
}

// A description holding a non-breaking space, which the editor shows as a
// plain one: a save that changed only the status keeps it as it was.
TEST_F(TaskWindowsTest, ADescriptionLeftAloneIsSavedAsItWasGiven)
{
    ScopedPromptRecorder prompts;
    const int32_t job = addMatter(QStringLiteral("Smith"));
    const QString text = QStringLiteral("Ring the clerk at 10\u00a0am");
    const int32_t code = addTask(job, kToday + 3, QStringLiteral("Not Started"), text);
    auto* w = open<EditMatterTasks>(QStringLiteral("EditMatterTasks"), {QString::number(job)});
    ASSERT_NE(w, nullptr);
    w->list().finishLoading();
    w->list().SelectRow(1);
    ASSERT_EQ(w->list().Change(), Level::Done);
    // Only the status is changed; the description field is never touched.
    w->statusField()->setCurrentText(QStringLiteral("In Progress"));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    ThreadContext c;
    const std::optional<Tasks> stored = fetched(c.file<Tasks>(), Tasks::TaskKey, {code});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Status, "In Progress");
    // Compared with the original string, so the non-breaking space must have survived the save.
    EXPECT_EQ(stored->Description, text);
}

TEST_F(TaskWindowsTest, NewTaskInAllMattersAsksItsKind)
{
    const int32_t job = addMatter(QStringLiteral("Smith"));
    auto* w = open<EditTasksAll>(QStringLiteral("EditTasksAll"));
    ASSERT_NE(w, nullptr);
    ThreadContext c;

    // "Matter Task", then the matter lookup cancelled: nothing is added.
    whenShown<QMenu>([](QMenu& menu) {
        // The handler runs when the kind menu appears: it highlights "Matter Task", queues a
        // cancel for the matter lookup that choice opens, and presses Return.
        for (QAction* a : menu.actions())
            if (a->text() == QLatin1String("Matter Task"))
                menu.setActiveAction(a);
        whenShown<SelectMatter>([](SelectMatter& s) { s.TakeCancelled(); });
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&menu, &enter);
    });
    // With the lookup cancelled, Insert fails, no edit starts and no task is written.
    EXPECT_EQ(w->list().Insert(false), Level::Failed);
    EXPECT_FALSE(w->list().isEditing());
    EXPECT_TRUE(rowsOf(c.file<Tasks>(), Tasks::TaskKey, {}).empty());

    // A general task made here is due today and shows as such.
    ASSERT_EQ(w->newTask(TaskWindow::NewKind::General), Level::Done);
    EXPECT_EQ(w->dueDateField()->date(), kToday);
    EXPECT_EQ(w->editMatterName()->text(), "General Task");
    w->descriptionField()->setPlainText(QStringLiteral("Renew certificate"));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    const std::vector<Tasks> stored = rowsOf(c.file<Tasks>(), Tasks::TaskKey, {});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].JobCode, 0);
    EXPECT_EQ(stored[0].DueDate, kToday);
    (void)job;
}

TEST_F(TaskWindowsTest, SaveInOneWindowRefreshesTheOtherOnFocus)
{
    const int32_t job = addMatter(QStringLiteral("Smith"));
    auto* one = open<EditMatterTasks>(QStringLiteral("EditMatterTasks"), {QString::number(job)});
    auto* all = open<EditTasksAll>(QStringLiteral("EditTasksAll"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(all, nullptr);
    // Opening the same matter's tasks again brings the first window forward.
    EXPECT_NE(tm->StartProcedureByName(QStringLiteral("EditMatterTasks"), {QString::number(job)}), StartResult::Opened);

    // A general task saved in the all-matters window still flags the single-matter window for a
    // refresh.
    ASSERT_EQ(all->newTask(TaskWindow::NewKind::General), Level::Done);
    all->descriptionField()->setPlainText(QStringLiteral("General"));
    ASSERT_EQ(all->list().SaveEdit(), Level::Done);
    // TakeRefresh reports that a refresh was queued for the given window's context, thread name
    // and sub-thread.
    EXPECT_TRUE(tm->TakeRefresh(one->context(), one->threadName(), one->subThreadId()));

    ASSERT_EQ(one->list().Insert(false), Level::Done);
    one->dueDateField()->setDate(kToday + 1);
    one->descriptionField()->setPlainText(QStringLiteral("Matter work"));
    ASSERT_EQ(one->list().SaveEdit(), Level::Done);
    // A matter task saved in the single-matter window likewise flags the all-matters window.
    EXPECT_TRUE(tm->TakeRefresh(all->context(), all->threadName(), all->subThreadId()));
    // The refresh is taken by hand here, so the list is reset and reloaded; the general task, due
    // today, comes before Smith's, due tomorrow.
    all->list().Reset(true);
    all->list().finishLoading();
    EXPECT_EQ(column(*all, 2), (QStringList{"General Task", "Smith"}));
}

} // namespace
} // namespace zarn::test
