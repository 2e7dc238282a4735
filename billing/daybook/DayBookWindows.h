#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers "EditDayBook" (start date, end date; 0 and 0 from the menu) and
// "UpdateWorkItemTimer" (matter code, work item code; "0" for a new entry),
// numbers as texts or numbers.
void registerDayBookWindows(ThreadManagerClass& tm);

} // namespace zarn
