#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A text macro of one matter (table "Macro", prefix Mac): MACROCODE in a
// template is replaced by TEXT. Deleting the matter deletes its macros.
struct Macro {
    int32_t JobCode{};
    QString MACROCODE;
    QString TEXT;
    RecordMeta zRow;

    static constexpr KeyRef CodeKey{"CodeKey", 0};

    static const TableDef& table();
};

} // namespace zarn
