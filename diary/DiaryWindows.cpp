/*
 * Registers the procedures that open the diary list and the appointment form. runAppointmentForm
 * reads its arguments by position and loads the stored appointment when an id is given. It then
 * fills the form's call, runs the form and answers whether it completed.
 */
#include "diary/DiaryWindows.h"

#include "diary/DiaryOccurrenceList.h"
#include "diary/UpdateAppointment.h"
#include "dictionary/ThreadContext.h"
#include "framework/windows/FormCall.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

StartResult runAppointmentForm(const QVariantList& args)
{
    const FormCall call(args);
    const Request request = requestOf(call.number(0));
    // Only insert, change, delete and view requests are accepted.
    if (request != Request::Insert && request != Request::Change && request != Request::Delete
        && request != Request::View)
        return StartResult::Refused;
    ThreadContext& ctx = call.context();
    Appointment record;
    // Id 0 opens the form on an empty record. A fetch that fails shows the file error, while an id
    // that is not found refuses silently.
    if (const int32_t id = call.number(1); id != 0) {
        auto& fm = ctx.file<Appointment>();
        std::optional<Appointment> stored;
        if (Status s = fm.fetch(stored, Appointment::AppointmentKey, {id}); !s || !stored) {
            if (!s)
                showFileError(s);
            return StartResult::Refused;
        }
        record = *stored;
    }
    UpdateAppointment::Call c;
    c.user = call.number(2);
    c.date = call.number(3);
    c.occurrenceDate = call.number(4);
    c.start = call.number(5);
    c.copy = call.number(6) != 0;
    c.duration = call.number(7);
    const bool completed = runUpdateAppointment(ctx, request, record, c, call.parent()) == Response::Completed;
    return call.answer(completed);
}

} // namespace

void registerDiaryWindows(ThreadManagerClass& tm)
{
    // Started by the View menu and the toolbox with a text and the user as text.
    tm.registerProcedure(QStringLiteral("Diary"), [&tm](const QVariantList& args) {
        // Argument 1 carries the user as text; text that is not a number gives 0, which the window
        // turns into user 1.
        return tm.startWindow(new DiaryOccurrenceList(args.value(1).toString().trimmed().toInt()));
    });
    tm.registerProcedure(QStringLiteral("UpdateAppointment"), runAppointmentForm);
}

} // namespace zarn
