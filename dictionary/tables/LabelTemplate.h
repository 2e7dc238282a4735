#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// An address-label template (table "LabelTemplate", prefix LBT); Template
// holds the label's text with field references.
struct LabelTemplate {
    int32_t LABELTEMPLATEID{};
    QString TEMPLATEDESCRIPTION;
    QString Template; // memo
    RecordMeta zRow;

    static constexpr KeyRef LabelKey{"LabelKey", 0};
    static constexpr KeyRef LabelDescKey{"LabelDescKey", 1};

    static const TableDef& table();
};

} // namespace zarn
