// A station signed off while a reminder is up is never held there: the
// reminder is answered once, comes no more, and File > Close Data File closes
// the file.

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include "diary/reminders/DiaryReminders.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteCheck.h"
#include "dictionary/tables/Tasks.h"
#include "dictionary/tables/Users.h"
#include "frame/StartWindow.h"
#include "frame/ZarnMain.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/SignedOnUser.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/diary/reminders/ReminderAnswers.h"
#include "tests/journeys/JourneyFixture.h"

namespace zarn::test {
namespace {

class SignedOffStation : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    }

    std::optional<TempDataFile> practice;
};

TEST_F(SignedOffStation, AReminderUpWhenItsUserIsDeletedElsewhereLeavesCloseDataFileWithinReach)
{
    const QString path = practice->path();
    // A task whose reminder came due yesterday, written before this station opens the file.
    Tasks task;
    {
        ThreadContext before(path);
        task = before.file<Tasks>().prime();
        task.Description = QStringLiteral("Call the registry");
        task.Status = QStringLiteral("In Progress");
        task.DueDate = DateTime::today();
        task.REMINDER = 1;
        task.REMINDERDATE = DateTime::today() - 1;
        task.REMINDERTIME = 9 * DateTime::kHour + 1;
        ASSERT_TRUE(before.file<Tasks>().insert(task).isOk());
    }
    open(path);
    const int32_t me = GlobalSecurity().GetUserCode();
    ASSERT_GT(me, 0);

    // While the reminder is up another station adds Admin and deletes the
    // user signed on here; then Dismiss is pressed.
    prompts().clear();
    int shown = 0;
    {
        const auto deleteMine = [&] {
            setWriteCheck(nullptr);
            ThreadContext other(path);
            Users admin = other.file<Users>().prime();
            admin.UserName = QStringLiteral("Admin");
            admin.FullName = QStringLiteral("Admin");
            admin.ACCESSRIGHTS = allRights();
            EXPECT_TRUE(other.file<Users>().insert(admin).isOk());
            const std::optional<Users> mine = fetched(other.file<Users>(), Users::UserKey, {me});
            EXPECT_TRUE(mine && other.file<Users>().remove(*mine).isOk());
            other.close();
            setWriteCheck(&SignedOnWriteCheck);
        };
        ReminderAnswers answering(DiaryReminders(), deleteMine, [](ReminderWindow& w) { w.dismissButton()->click(); });
        DiaryReminders().CheckReminders(); // as the navigation toolbox's timer does
        DiaryReminders().CheckReminders(); // and its next check
        settle();
        shown = answering.shown();
    }
    DiaryReminders().DONTDISPLAYREMINDERS = false;

    EXPECT_EQ(shown, 1) << "the reminder came again after the station was signed off";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(GlobalSecurity().SignedOff());
    const QStringList said = prompts().shown();
    EXPECT_EQ(said.filter(QStringLiteral("is no longer a user of this data file")).size(), 1)
        << said.join(QLatin1Char('\n')).toStdString();

    // The File menu is within reach, and Close Data File closes the file.
    QAction* close = menuItem(QStringLiteral("File>Close Data File"));
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isEnabled());
    whenShown<StartWindow>([](StartWindow& s) { s.exitButton()->click(); });
    close->trigger();
    settle();
    EXPECT_FALSE(frame->dataFileOpen());

    ThreadContext after(path);
    const std::optional<Tasks> stored = fetched(after.file<Tasks>(), Tasks::TaskKey, {task.TaskCode});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->REMINDER, 1);
    EXPECT_EQ(stored->REMINDERDATE, task.REMINDERDATE);
    EXPECT_EQ(stored->REMINDERTIME, task.REMINDERTIME);
}

} // namespace
} // namespace zarn::test
