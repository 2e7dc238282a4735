#pragma once

namespace zarn {

struct LifecycleServices;
struct Services;

// Hands the diary's lists to the layers below: the table hooks of
// Appointment and AptmntExc keep them in step with this process's writes,
// the navigation timer refreshes them, and opening a data file makes the next
// refresh reload them. They reach the lists through appointmentQueues(), so
// the set the program installs is the one kept current.
void installDiaryServices(Services& services, LifecycleServices& lifecycle);

} // namespace zarn
