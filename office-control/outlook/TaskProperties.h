#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// The properties of a task by the names GetTaskProperty and SetTaskProperty
// take, over its iCalendar VTODO. Subject is SUMMARY, Body DESCRIPTION,
// StartDate and DueDate the dates DTSTART and DUE, PercentComplete
// PERCENT-COMPLETE, Priority PRIORITY (low 9, medium 5, high 1), the
// reminder a VALARM with an absolute trigger (Reminder False removes it), and Status STATUS: not started
// NEEDS-ACTION, in progress IN-PROCESS, completed COMPLETED (with the moment
// of completion), and waiting or deferred NEEDS-ACTION with X-ZARN-STATUS
// naming which, so other programs show them as open to-dos.

namespace zarn::office::outlook {

class Item;

// A task's status: read as its number, written by its text.
enum class TaskStatus { NotStarted = 0, InProgress = 1, Completed = 2, Waiting = 3, Deferred = 4 };
QString taskStatusText(TaskStatus s);
// The status of a text, compared exactly; none for another text.
std::optional<TaskStatus> taskStatusOf(const QString& text);

// A task's priority: its number 0, 1, 2 and its text.
enum class TaskPriority { Low = 0, Medium = 1, High = 2 };
QString taskPriorityText(TaskPriority p);

bool isTaskReadName(const QString& name);
bool isTaskWriteName(const QString& name);

// The value of a read name; EntryID and Folder are the control's.
QString taskProperty(const Item& item, const QString& name);

enum class TaskWrite { Done, UnknownStatus };
// Writes a write name; an empty date writes nothing. Throws Failure on a value
// that does not convert.
TaskWrite setTaskProperty(Item& item, const QString& name, const QString& value);

// A date or date and time the program sends, also in its long form
// ("December 7, 2026", "December 7, 2026 9:30AM").
QDateTime parseTaskMoment(const QString& text);

} // namespace zarn::office::outlook
