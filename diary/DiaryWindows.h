#pragma once

namespace zarn {

class ThreadManagerClass;

// Registers the appointment form "UpdateAppointment" (caller; request
// 1 insert, 2 change, 3 delete, 6 view; the appointment's id; user; date;
// occurrence date; start; copy; duration). The Diary window registers from
// diary/calendar/.
void registerDiaryWindows(ThreadManagerClass& tm);

} // namespace zarn
