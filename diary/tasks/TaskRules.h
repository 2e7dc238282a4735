#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "dictionary/Filter.h"
#include "dictionary/tables/Tasks.h"

namespace zarn {

// The five statuses of a task, stored as their texts.
enum class TaskStatus : uint8_t { NotStarted, InProgress, Completed, Waiting, Deferred };
QString taskStatusText(TaskStatus status);
std::optional<TaskStatus> taskStatusOf(const QString& text);
// The five texts in their order.
const QStringList& taskStatusTexts();
// The status filter's choices: "All", "Incomplete", then the five statuses.
const QStringList& taskStatusFilterChoices();
// "Low", "Medium", "High" for 0 to 2; blank for anything else.
QString taskPriorityText(uint8_t priority);

// The status part of a task filter: none for "All", every status but
// "Completed" for "Incomplete", else the one status chosen.
Filter taskStatusFilter(const QString& choice);
// The tasks of one matter with the status chosen.
Filter matterTasksFilter(int32_t jobCode, const QString& statusChoice);
// The tasks of every matter and the general ones due from `start` (0: no
// start) to `end` (0: no end), with the status chosen; with allMatters
// false only those of `jobCode`.
Filter allTasksFilter(const QString& statusChoice, int32_t start, int32_t end, bool allMatters, int32_t jobCode);

// How a task's row is coloured: overdue (red) when it is due before today
// and not completed, a task without a due date included; due this week
// (orange) when due from today to six days on and not completed.
enum class TaskColour : uint8_t { Normal, Overdue, DueThisWeek };
TaskColour taskColour(int32_t dueDate, const QString& status, int32_t today);
constexpr int32_t kOverdueColour = 255;       // red
constexpr int32_t kDueThisWeekColour = 33023; // orange

// The first check a task fails before it is written, with its message
// (caption "Tasks"); none when it may be saved.
struct TaskCheck {
    enum class Field : uint8_t { DueDate, Reminder } field;
    QString message;
};
std::optional<TaskCheck> checkTask(const Tasks& task, int32_t today, int32_t now);

// Today and the time of day as the diary's tasks and reminders see them.
// Tests set a clock of their own; null goes back to the system's.
struct DiaryMoment {
    int32_t date = 0;
    int32_t time = 0;
};
DiaryMoment diaryNow();
void setDiaryClock(std::function<DiaryMoment()> clock);

// The user whose diary the program keeps, one per data file: the Diary shows
// it, the appointment reminders and the time entries from the diary read it
// (the open data file's marker taken as a number, 1 while a file is open).
int32_t diaryUserCode();

} // namespace zarn
