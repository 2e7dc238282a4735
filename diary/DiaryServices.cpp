/*
 * Installs hooks that route table changes, timed refreshes and data-file resets to the program's
 * appointment lists. The lambdas capture nothing and look up appointmentQueues() each time they
 * run.
 */
#include "diary/DiaryServices.h"

#include "datafile/LifecycleServices.h"
#include "diary/AppointmentQueues.h"
#include "dictionary/Services.h"

namespace zarn {

void installDiaryServices(Services& services, LifecycleServices& lifecycle)
{
    services.AppointmentQueueChanged = [](const QueueChange& change, const Appointment& rec) {
        appointmentQueues().appointmentChanged(change, rec);
    };
    services.ExceptionQueueChanged = [](const QueueChange& change, const AptmntExc& rec) {
        appointmentQueues().exceptionChanged(change, rec);
    };
    services.RefreshAppointmentQueues = [](ThreadContext& ctx) {
        return appointmentQueues().RefreshAppointmentQueues(ctx);
    };
    lifecycle.ResetAppointmentQueueStamps = [] { appointmentQueues().ResetAppointmentQueueStamps(); };
}

} // namespace zarn
