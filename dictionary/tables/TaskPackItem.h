#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// A task template of a task pack (table "TaskPackItem", prefix TPI). The due
// date lies UNITS UnitType ("Days", "Weeks", "Months") before (BEFORE 1) or
// after the date in WHICHFIELD. A new item takes the next number of its pack.
struct TaskPackItem {
    int32_t TASKPACKID{};
    int32_t TASKPACKITEMID{};
    // DUEDATE
    Decimal UNITS{0, 2};
    QString UnitType;
    uint8_t BEFORE{};
    QString WHICHFIELD;
    QString DESCRIPTION;
    // REMINDER
    uint8_t REMIND{};
    int32_t DAYSBEFOREDUEDATE{};
    uint8_t Priority{};
    // TEMPLATEGROUP
    uint8_t TEMPLATETYPE{};
    QString TEMPLATE;
    int32_t KITCODE{};
    RecordMeta zRow;

    static constexpr KeyRef TaskPackItemKey{"TaskPackItemKey", 0};

    static const TableDef& table();
};

} // namespace zarn
