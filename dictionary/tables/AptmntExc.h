#pragma once

#include <cstdint>

#include "dictionary/TableDecl.h"

namespace zarn {

// One occurrence of a recurring appointment that differs from its pattern
// (table "ApptCount", prefix AX): removed from the diary, replaced by a
// separate appointment (EXCEPTIONAPPOINTMENTID), or carrying a work item or a
// reminder state of its own. One exception per occurrence.
struct AptmntExc {
    int32_t APPOINTMENTID{};
    int32_t ExceptionDate{};
    uint8_t APPOINTMENTREMOVED{};
    int32_t EXCEPTIONAPPOINTMENTID{};
    int32_t WORKITEMID{}; // cleared when that work item is deleted
    uint8_t REMINDERCANCELLED{};
    int32_t REMINDERDATE{};
    int32_t REMINDERTIME{};
    int32_t USERCODE{};
    // SYNCHRONISATIONINFO
    int32_t DATEMODIFIED{};
    int32_t TIMEMODIFIED{};
    RecordMeta zRow;

    static constexpr KeyRef ExceptionKey{"ExceptionKey", 0};
    static constexpr KeyRef DateModifiedKey{"DateModifiedKey", 1};
    static constexpr KeyRef ReminderKey{"ReminderKey", 2};
    static constexpr KeyRef WorkItemKey{"WorkItemKey", 3};
    static constexpr KeyRef ExceptionAppointmentIdKey{"ExceptionAppointmentIdKey", 4};

    static const TableDef& table();
};

} // namespace zarn
