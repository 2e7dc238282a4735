#pragma once

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A text macro of the whole practice (table "GlobalMacro", prefix GMac).
struct GlobalMacro {
    QString MACROCODE;
    QString TEXT;
    RecordMeta zRow;

    static constexpr KeyRef CodeKey{"CodeKey", 0};

    static const TableDef& table();
};

} // namespace zarn
