#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the diary's windows: "Diary" (the occurrences of the next 30
// days, with the arguments the View menu and the toolbox pass: a text and the
// user as text) and "UpdateAppointment" (caller; request 1 insert, 2 change,
// 3 delete, 6 view; the appointment's id; user; date; occurrence date; start;
// copy; duration).
void registerDiaryWindows(ThreadManagerClass& tm);

} // namespace zarn
