/*
 * Declares the AptmntExc table, stored as "ApptCount". Each insert, update and delete stamps
 * "AptmntExc" and, once committed, hands the change and a copy of the record to the
 * ExceptionQueueChanged service. Inserts and updates of an exception that marks its occurrence
 * removed also record that occurrence as a deleted Outlook item of the recurring appointment.
 * Deleting an exception cascades to its replacement appointment through AppointmentKey.
 */
#include "dictionary/tables/AptmntExc.h"

#include <optional>

#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/TableLastChanged.h"

namespace zarn {

namespace {

// As for appointments: stamp "AptmntExc" and hand the committed write to the
// diary lists with the stamp it replaced.
Status stampAndQueue(WriteTransaction& tx, QueueChange::Action action, const AptmntExc& rec)
{
    QueueChange change;
    change.action = action;
    // Works like Appointment's stampAndQueue but with the "AptmntExc" stamp; a failed stamp
    // returns before any callback is queued.
    if (Status s = SetTableLastChanged(tx.context(), QStringLiteral("AptmntExc"), 0, true, 0, true, &change.stored,
                                       &change.written);
        !s)
        return s;
    tx.afterCommit([change, rec] {
        // Looked up when the callback runs after commit; with no ExceptionQueueChanged handler
        // set, nothing is sent.
        if (const auto& queueChanged = services().ExceptionQueueChanged)
            queueChanged(change, rec);
    });
    return Status::ok();
}

// A removed occurrence must also go from Outlook. The recurring appointment
// is read here by the exception's own link, never taken from whatever record
// the caller happened to load last.
Status recordRemovedOccurrence(WriteTransaction& tx, const AptmntExc& r)
{
    // Only the value 1 counts as removed; 0 or any other value writes no Outlook record.
    if (r.APPOINTMENTREMOVED != 1)
        return Status::ok();
    auto& appointments = tx.context().file<Appointment>();
    std::optional<Appointment> recurring;
    // A failed fetch returns its error; a missing recurring appointment returns the ok status and
    // writes nothing.
    if (Status s = appointments.fetch(recurring, Appointment::AppointmentKey, {r.APPOINTMENTID}); !s || !recurring)
        return s;
    // The entry id and user come from the recurring appointment and the occurrence from the
    // exception, so for series 12 removed on date D the record names series 12 and D, as
    // Appointment's delete hook does for a replaced occurrence.
    return RecordDeletedOutlookItem(tx.context(), recurring->OutlookEntryId, QStringLiteral("Appointment"),
                                    recurring->USERCODE, r.APPOINTMENTID, r.ExceptionDate);
}

// No key is auto-numbered, so the caller must set APPOINTMENTID and ExceptionDate.
// ExceptionAppointmentIdKey is unique, which is what lets Appointment's delete hook fetch at most
// one exception by it.
TableDecl<AptmntExc> aptmntExcDeclaration()
{
    return {
        .label = "AptmntExc",
        .stored = "ApptCount",
        .prefix = "AX",
        .fields =
            {
                field(&AptmntExc::APPOINTMENTID, "APPOINTMENTID", Long{}),
                field(&AptmntExc::ExceptionDate, "ExceptionDate", Long{}),
                field(&AptmntExc::APPOINTMENTREMOVED, "APPOINTMENTREMOVED", Byte{}),
                field(&AptmntExc::EXCEPTIONAPPOINTMENTID, "EXCEPTIONAPPOINTMENTID", Long{}),
                field(&AptmntExc::WORKITEMID, "WORKITEMID", Long{}),
                field(&AptmntExc::REMINDERCANCELLED, "REMINDERCANCELLED", Byte{}),
                field(&AptmntExc::REMINDERDATE, "REMINDERDATE", Long{}),
                field(&AptmntExc::REMINDERTIME, "REMINDERTIME", Long{}),
                field(&AptmntExc::USERCODE, "USERCODE", Long{}),
                field(&AptmntExc::DATEMODIFIED, "DATEMODIFIED", Long{}),
                field(&AptmntExc::TIMEMODIFIED, "TIMEMODIFIED", Long{}),
            },
        .keys =
            {
                {.name = "ExceptionKey", .fields = {"APPOINTMENTID", "ExceptionDate"}, .primary = true},
                {.name = "DateModifiedKey", .fields = {"USERCODE", "DATEMODIFIED", "TIMEMODIFIED"}, .opt = true},
                {.name = "ReminderKey", .fields = {"REMINDERCANCELLED", "REMINDERDATE", "REMINDERTIME"}, .opt = true},
                {.name = "WorkItemKey", .fields = {"WORKITEMID"}, .opt = true},
                {.name = "ExceptionAppointmentIdKey", .fields = {"EXCEPTIONAPPOINTMENTID"}, .unique = true, .opt = true},
            },
        // The replacement appointment is deleted through Appointment itself, so
        // its hooks keep the diary lists and Outlook in step.
        .relations =
            {
                {.child = "Appointment",
                 .childKey = "AppointmentKey",
                 .link = {{"EXCEPTIONAPPOINTMENTID", "AppointmentId"}},
                 .onDelete = Rule::Cascade},
            },
        // Exceptions are stamped even while SuppressStamps is set.
        .stamps = {.modifiedDate = "DATEMODIFIED",
                   .modifiedTime = "TIMEMODIFIED",
                   .switchable = false,
                   .modifiedOnInsert = true},
        .notice = "Diary",
        .afterInsert = [](WriteTransaction& tx, const AptmntExc& r) -> Status {
            // The stamp comes before the Outlook record; an exception inserted already removed
            // records the occurrence at once.
            if (Status s = stampAndQueue(tx, QueueChange::Action::Added, r); !s)
                return s;
            return recordRemovedOccurrence(tx, r);
        },
        .afterUpdate = [](WriteTransaction& tx, const AptmntExc&, const AptmntExc& r) -> Status {
            // The old record is ignored, so every update of a removed exception records the
            // occurrence again, not only the update that sets APPOINTMENTREMOVED to 1.
            if (Status s = stampAndQueue(tx, QueueChange::Action::Changed, r); !s)
                return s;
            return recordRemovedOccurrence(tx, r);
        },
        .afterDelete = [](WriteTransaction& tx,
                          const AptmntExc& r) { return stampAndQueue(tx, QueueChange::Action::Removed, r); },
    };
}

} // namespace

const TableDef& AptmntExc::table()
{
    // Built once on the first call and returned by reference afterwards.
    static const TableDef def{aptmntExcDeclaration()};
    return def;
}

} // namespace zarn
