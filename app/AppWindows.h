#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers every window the program starts by name with the thread manager:
// the windows this program has, then a "not built yet" window under each name
// the frame's menus use that has no window of its own yet. Done once by
// ProgramMain before the frame opens.
void registerAppWindows(ThreadManagerClass& tm);

} // namespace zarn
