#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A named set of task templates (table "TaskPack", prefix TKP). Deleting or
// renumbering a pack takes its items with it.
struct TaskPack {
    int32_t TASKPACKID{};
    QString TASKPACKDESCRIPTION;
    RecordMeta zRow;

    static constexpr KeyRef TaskPackKey{"TaskPackKey", 0};
    static constexpr KeyRef TaskPackDescriptionKey{"TaskPackDescriptionKey", 1};

    static const TableDef& table();
};

} // namespace zarn
