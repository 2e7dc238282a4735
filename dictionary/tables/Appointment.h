#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// One appointment of a user's diary, a recurring one included once (table
// "Appointment", prefix APT). FREQUENCY 1 once only, 2 daily, 3 weekly,
// 4 monthly, 5 yearly; WEEKDAYMASK Sunday 1, Monday 2 ... Saturday 64;
// MONTHOPTIONS 1 first day, 2 last day, 3 day MONTHOPTIONDAY, 4 weekday
// MONTHWHICHDAY of week MONTHWHICHWEEK; RECURRINGUNTIL 1: ends on
// RECURRINGUNTILDATE. FREQUENCY KeptSeries: a series another calendar
// program made with a rule the diary cannot hold; it shows as once only, is
// not changed here and is never sent back without its rule.
//
// Every committed write is handed to the process-wide diary lists through
// Services, with the "Appointment" change stamp that it replaced, so the
// lists can tell whether another user wrote in between.
struct Appointment {
    int32_t AppointmentId{};
    int32_t APPOINTMENTDATE{};
    int32_t APPOINTMENTENDDATE{};
    int32_t APPOINTMENTTIME{};
    uint8_t ALLDAYEVENT{};
    int32_t USERCODE{};
    int32_t DURATION{}; // minutes
    int32_t JOBCODE{};
    QString SUBJECT;
    QString LOCATION;
    QString APPOINTMENTTYPE;
    QString CATEGORY;
    uint8_t REMINDER{};
    int32_t REMINDERMINUTESBEFORE{};
    // RECURRING
    uint8_t FREQUENCY{};
    int32_t DAYFREQUENCY{};
    uint8_t WEEKFREQUENCY{};
    uint8_t WEEKDAYMASK{};
    uint8_t MONTHFREQUENCY{};
    uint8_t MONTHOPTIONS{};
    uint8_t MONTHOPTIONDAY{};
    QString MONTHWHICHWEEK; // "First" .. "Fourth", "Last"
    QString MONTHWHICHDAY;  // "Sun" .. "Sat"
    uint8_t RECURRINGUNTIL{};
    int32_t RECURRINGUNTILDATE{};
    // SYNCHRONISINGINFO
    int32_t DATECREATED{};
    int32_t TIMECREATED{};
    int32_t DateModified{};
    int32_t TimeModified{};
    QString OutlookEntryId;
    QString Note; // memo
    RecordMeta zRow;

    static constexpr uint8_t KeptSeries = 9;

    static constexpr KeyRef AppointmentKey{"AppointmentKey", 0};
    static constexpr KeyRef DateTimeKey{"DateTimeKey", 1};
    static constexpr KeyRef UserDateTimeKey{"UserDateTimeKey", 2};
    static constexpr KeyRef UserRecurringKey{"UserRecurringKey", 3};
    static constexpr KeyRef RecurringKey{"RecurringKey", 4};
    static constexpr KeyRef OutlookEntryIdKey{"OutlookEntryIdKey", 5};
    static constexpr KeyRef DateCreatedKey{"DateCreatedKey", 6};
    static constexpr KeyRef DateModifiedKey{"DateModifiedKey", 7};

    static const TableDef& table();
};

// Alias of Appointment (prefix APT1): a second record of the same table,
// numbered through Appointment, with no relations and no hooks. Deletes that
// must keep the diary lists in step go through Appointment.
struct Appointment1 : Appointment {
    static const TableDef& table();
};

} // namespace zarn
