#pragma once

namespace zarn {

// Makes the diary's calendars readable by screen readers: the schedule
// tells its days, its appointments (time and text) and the selected slot,
// the month calendar each day with its lines. Installed once; the widgets
// call it when made.
void installCalendarAccessibility();

} // namespace zarn
