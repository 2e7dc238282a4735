/*
 * Declares the Appointment table and its Appointment1 alias, which shares the stored "Appointment"
 * table. Every insert, update and delete of an Appointment runs stampAndQueue. That function
 * writes the "Appointment" change stamp inside the transaction and queues a callback that runs
 * only after commit, passing the change and a copy of the record to the AppointmentQueueChanged
 * service. The delete hook also records the removed Outlook item, naming the occurrence the
 * appointment replaced when an AptmntExc points at it. Deleting an appointment cascades to the
 * AptmntExc rows linked by APPOINTMENTID.
 */
#include "dictionary/tables/Appointment.h"

#include <optional>

#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/TableLastChanged.h"

namespace zarn {

namespace {

// Stamps "Appointment" in TableLastChanged and, once the write is durable,
// hands it to the diary lists with the stamp it replaced: the lists may only
// take the new stamp as seen when they had seen the one replaced, otherwise
// another user wrote in between and they must reload.
Status stampAndQueue(WriteTransaction& tx, QueueChange::Action action, const Appointment& rec)
{
    // SetTableLastChanged fills change.stored and change.written through the two pointers passed
    // last; the callback later hands both to the diary lists.
    QueueChange change;
    change.action = action;
    // On failure the status is returned before afterCommit is reached, so no callback is queued
    // for a write whose stamp was not set.
    if (Status s = SetTableLastChanged(tx.context(), QStringLiteral("Appointment"), 0, true, 0, true, &change.stored,
                                       &change.written);
        !s)
        return s;
    // The lambda captures change and rec by value, so the callback still holds them when it runs
    // after commit, after the hook has returned and the caller's record may be gone.
    tx.afterCommit([change, rec] {
        // services() is read when the callback runs, not when it is queued; if no
        // AppointmentQueueChanged handler is set, the committed change is handed to nobody.
        if (const auto& queueChanged = services().AppointmentQueueChanged)
            queueChanged(change, rec);
    });
    return Status::ok();
}

// The cascade reaches AptmntExc through ExceptionKey, whose first field APPOINTMENTID is linked to
// this AppointmentId, so every exception of a recurring appointment is matched. The stamps name
// the created and modified date and time fields.
TableDecl<Appointment> appointmentDeclaration()
{
    return {
        .label = "Appointment",
        .stored = "Appointment",
        .prefix = "APT",
        .fields =
            {
                field(&Appointment::AppointmentId, "AppointmentId", Long{}),
                field(&Appointment::APPOINTMENTDATE, "APPOINTMENTDATE", Long{}),
                field(&Appointment::APPOINTMENTENDDATE, "APPOINTMENTENDDATE", Long{}),
                field(&Appointment::APPOINTMENTTIME, "APPOINTMENTTIME", Long{}),
                field(&Appointment::ALLDAYEVENT, "ALLDAYEVENT", Byte{}),
                field(&Appointment::USERCODE, "USERCODE", Long{}),
                field(&Appointment::DURATION, "DURATION", Long{}),
                field(&Appointment::JOBCODE, "JOBCODE", Long{}),
                field(&Appointment::SUBJECT, "SUBJECT", Text{255}),
                field(&Appointment::LOCATION, "LOCATION", Text{255}),
                field(&Appointment::APPOINTMENTTYPE, "APPOINTMENTTYPE", Text{20}),
                field(&Appointment::CATEGORY, "CATEGORY", Text{20}),
                field(&Appointment::REMINDER, "REMINDER", Byte{}),
                field(&Appointment::REMINDERMINUTESBEFORE, "REMINDERMINUTESBEFORE", Long{}),
                field(&Appointment::FREQUENCY, "FREQUENCY", Byte{}),
                field(&Appointment::DAYFREQUENCY, "DAYFREQUENCY", Long{}),
                field(&Appointment::WEEKFREQUENCY, "WEEKFREQUENCY", Byte{}),
                field(&Appointment::WEEKDAYMASK, "WEEKDAYMASK", Byte{}),
                field(&Appointment::MONTHFREQUENCY, "MONTHFREQUENCY", Byte{}),
                field(&Appointment::MONTHOPTIONS, "MONTHOPTIONS", Byte{}),
                field(&Appointment::MONTHOPTIONDAY, "MONTHOPTIONDAY", Byte{}),
                field(&Appointment::MONTHWHICHWEEK, "MONTHWHICHWEEK", Text{7}),
                field(&Appointment::MONTHWHICHDAY, "MONTHWHICHDAY", Text{3}),
                field(&Appointment::RECURRINGUNTIL, "RECURRINGUNTIL", Byte{}),
                field(&Appointment::RECURRINGUNTILDATE, "RECURRINGUNTILDATE", Long{}),
                field(&Appointment::DATECREATED, "DATECREATED", Long{}),
                field(&Appointment::TIMECREATED, "TIMECREATED", Long{}),
                field(&Appointment::DateModified, "DateModified", Long{}),
                field(&Appointment::TimeModified, "TimeModified", Long{}),
                field(&Appointment::OutlookEntryId, "OutlookEntryId", Text{255}),
                field(&Appointment::Note, "Note", Memo{10000}),
            },
        .keys =
            {
                {.name = "AppointmentKey",
                 .fields = {"AppointmentId"},
                 .primary = true,
                 .autoNumber = true,
                 .neverReused = true},
                {.name = "DateTimeKey", .fields = {"APPOINTMENTDATE", "APPOINTMENTTIME"}, .opt = true},
                {.name = "UserDateTimeKey", .fields = {"USERCODE", "APPOINTMENTDATE", "APPOINTMENTTIME"}, .opt = true},
                {.name = "UserRecurringKey",
                 .fields = {"USERCODE", "FREQUENCY", "RECURRINGUNTIL", "RECURRINGUNTILDATE"}},
                {.name = "RecurringKey", .fields = {"FREQUENCY", "RECURRINGUNTIL", "RECURRINGUNTILDATE"}, .opt = true},
                {.name = "OutlookEntryIdKey", .fields = {"USERCODE", "OutlookEntryId"}},
                {.name = "DateCreatedKey", .fields = {"USERCODE", "DATECREATED", "TIMECREATED"}},
                {.name = "DateModifiedKey", .fields = {"USERCODE", "DateModified", "TimeModified"}},
            },
        .checks = {parentOrNone("JOBCODE", "Matter", "JobCode")},
        .relations =
            {
                {.child = "AptmntExc",
                 .childKey = "ExceptionKey",
                 .link = {{"AppointmentId", "APPOINTMENTID"}},
                 .onDelete = Rule::Cascade},
            },
        .stamps = {.createdDate = "DATECREATED",
                   .createdTime = "TIMECREATED",
                   .modifiedDate = "DateModified",
                   .modifiedTime = "TimeModified"},
        // Every writer's commit marks the open diaries, a worker's too.
        .notice = "Diary",
        .afterInsert = [](WriteTransaction& tx,
                          const Appointment& r) { return stampAndQueue(tx, QueueChange::Action::Added, r); },
        .afterUpdate = [](WriteTransaction& tx, const Appointment&,
                          const Appointment& r) { return stampAndQueue(tx, QueueChange::Action::Changed, r); },
        .afterDelete = [](WriteTransaction& tx, const Appointment& r) -> Status {
            // The stamp and queued callback come first; if they fail, the delete hook stops and no
            // deleted Outlook item is recorded.
            if (Status s = stampAndQueue(tx, QueueChange::Action::Removed, r); !s)
                return s;
            // The replacement of a moved occurrence goes from Outlook as that
            // occurrence of its recurring appointment.
            auto& exceptions = tx.context().file<AptmntExc>();
            // Stays empty when no exception names this appointment as its replacement;
            // ExceptionAppointmentIdKey is unique, so at most one exception can match.
            std::optional<AptmntExc> replaced;
            // A failed fetch returns its status and skips the Outlook record; the ternaries below
            // cover a successful fetch that found nothing.
            if (Status s = exceptions.fetch(replaced, AptmntExc::ExceptionAppointmentIdKey, {r.AppointmentId}); !s)
                return s;
            // For example, deleting an appointment that replaced the occurrence of series 12 on
            // date D passes its own OutlookEntryId and USERCODE with 12 and D; a plain appointment
            // passes 0 and 0.
            return RecordDeletedOutlookItem(tx.context(), r.OutlookEntryId, QStringLiteral("Appointment"), r.USERCODE,
                                            replaced ? replaced->APPOINTMENTID : 0,
                                            replaced ? replaced->ExceptionDate : 0);
        },
    };
}

// Only label, stored name, prefix and the pointer to Appointment::table are given; no fields, keys
// or hooks are declared here.
TableDecl<Appointment1> appointmentAliasDeclaration()
{
    return {.label = "Appointment1", .stored = "Appointment", .prefix = "APT1", .aliasOf = &Appointment::table};
}

} // namespace

const TableDef& Appointment::table()
{
    // Built once on the first call; the same object is returned afterwards, and its address is
    // what allTables keeps.
    static const TableDef def{appointmentDeclaration()};
    return def;
}

const TableDef& Appointment1::table()
{
    static const TableDef def{appointmentAliasDeclaration()};
    return def;
}

} // namespace zarn
