/*
 * Holds the diary's task rules with no window attached. They cover status and priority texts, the
 * list filters built from the status choice, date range and matter, the overdue and due-this-week
 * colouring, and the checks run before a task is saved. diaryNow gives the date and time that the
 * colouring and checks are measured against, through a clock that tests can replace with
 * setDiaryClock.
 */
#include "diary/tasks/TaskRules.h"

#include "datafile/PracticeSession.h"
#include "platform/DateTime.h"

namespace zarn {

namespace {

std::function<DiaryMoment()>& clockSlot()
{
    // A function-local static, shared by every caller. While it is empty, diaryNow falls back to
    // the system clock.
    static std::function<DiaryMoment()> clock;
    return clock;
}

} // namespace

const QStringList& taskStatusTexts()
{
    static const QStringList texts{QStringLiteral("Not Started"), QStringLiteral("In Progress"),
                                   QStringLiteral("Completed"), QStringLiteral("Waiting on someone else"),
                                   QStringLiteral("Deferred")};
    return texts;
}

QString taskStatusText(TaskStatus status)
{
    // An index outside the list returns an empty QString rather than failing.
    return taskStatusTexts().value(int(status));
}

std::optional<TaskStatus> taskStatusOf(const QString& text)
{
    // The match is case-sensitive and exact after trimming, so "completed" gives no status.
    const int i = taskStatusTexts().indexOf(text.trimmed());
    if (i < 0)
        return std::nullopt;
    return TaskStatus(i);
}

const QStringList& taskStatusFilterChoices()
{
    static const QStringList choices =
        QStringList{QStringLiteral("All"), QStringLiteral("Incomplete")} + taskStatusTexts();
    return choices;
}

QString taskPriorityText(uint8_t priority)
{
    switch (priority) {
    case 0: return QStringLiteral("Low");
    case 1: return QStringLiteral("Medium");
    case 2: return QStringLiteral("High");
    default: return {};
    }
}

Filter taskStatusFilter(const QString& choice)
{
    const QString c = choice.trimmed();
    // A blank choice is treated like "All": no status condition is added.
    if (c.isEmpty() || c == QLatin1String("All"))
        return {};
    if (c == QLatin1String("Incomplete"))
        return Filter::ne(QStringLiteral("Status"), taskStatusText(TaskStatus::Completed));
    // Any other text is matched as given, so a choice that is not one of the five statuses selects
    // nothing.
    return Filter::eq(QStringLiteral("Status"), c);
}

Filter matterTasksFilter(int32_t jobCode, const QString& statusChoice)
{
    Filter f = Filter::eq(QStringLiteral("JobCode"), jobCode);
    if (Filter s = taskStatusFilter(statusChoice); !s.isEmpty())
        f = f && s;
    return f;
}

Filter allTasksFilter(const QString& statusChoice, int32_t start, int32_t end, bool allMatters, int32_t jobCode)
{
    // The start bound is always applied. A start of 0 still keeps every task, since dates are not
    // negative.
    Filter f = Filter::ge(QStringLiteral("DueDate"), start);
    if (end > 0)
        f = f && Filter::le(QStringLiteral("DueDate"), end);
    if (Filter s = taskStatusFilter(statusChoice); !s.isEmpty())
        f = f && s;
    if (!allMatters)
        f = f && Filter::eq(QStringLiteral("JobCode"), jobCode);
    return f;
}

TaskColour taskColour(int32_t dueDate, const QString& status, int32_t today)
{
    if (status.trimmed() == taskStatusText(TaskStatus::Completed))
        return TaskColour::Normal;
    if (dueDate < today)
        return TaskColour::Overdue;
    // With today at 1000: due 999 gives Overdue, due 1006 gives DueThisWeek and due 1007 gives
    // Normal. Completed tasks are Normal whatever their date.
    if (dueDate <= today + 6)
        return TaskColour::DueThisWeek;
    return TaskColour::Normal;
}

std::optional<TaskCheck> checkTask(const Tasks& task, int32_t today, int32_t now)
{
    // The due-date check comes first, so a task failing both checks reports only the due date.
    if (task.DueDate == 0)
        return TaskCheck{TaskCheck::Field::DueDate, QStringLiteral("You need to set a due date")};
    // A reminder exactly at the current time passes; only one strictly earlier fails. A reminder
    // that is off is not checked at all.
    if (task.REMINDER != 0 && (task.REMINDERDATE < today || (task.REMINDERDATE == today && task.REMINDERTIME < now)))
        return TaskCheck{TaskCheck::Field::Reminder, QStringLiteral("The reminder cannot be in the past")};
    return std::nullopt;
}

DiaryMoment diaryNow()
{
    if (const auto& clock = clockSlot())
        return clock();
    return {DateTime::today(), DateTime::clockNow()};
}

void setDiaryClock(std::function<DiaryMoment()> clock)
{
    clockSlot() = std::move(clock);
}

int32_t diaryUserCode()
{
    // A marker that is not a number gives user 0.
    return practiceSession().DataFileOpenText.trimmed().toInt();
}

} // namespace zarn
