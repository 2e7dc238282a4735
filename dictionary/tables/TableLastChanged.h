#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "dictionary/Services.h"
#include "dictionary/TableDecl.h"

namespace zarn {

class ThreadContext;

// One change stamp per name (table "LastChanged", prefix TLC): "Appointment",
// "AptmntExc", "Appointment Sync", "Contact Sync", "Task Sync", "Matter Sync".
struct TableLastChanged {
    QString TABLEID;
    int32_t DATECHANGED{}; // DATE
    int32_t TIMECHANGED{}; // TIME
    RecordMeta zRow;

    static constexpr KeyRef TableLastChangedKey{"TableLastChangedKey", 0};

    static const TableDef& table();
};

// Stamps `name` with today and now when either flag is set, else with `date`
// and `time`: updates its record, or inserts it the first time. `previous`, when
// given, receives the stamp that was stored before ({-1, -1} when none was),
// read in the same transaction as the write, so a caller can tell whether
// somebody else stamped since it last looked. Failures are returned, not retried.
Status SetTableLastChanged(ThreadContext& ctx, const QString& name, int32_t date, bool flag1, int32_t time, bool flag2,
                           ChangeStamp* previous = nullptr, ChangeStamp* written = nullptr);

// The stored stamp of `name`; {-1, -1} when there is none, nullopt when the
// read failed.
std::optional<ChangeStamp> GetTableLastChanged(ThreadContext& ctx, const QString& name);

} // namespace zarn
