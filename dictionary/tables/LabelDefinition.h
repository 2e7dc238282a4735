#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// A sheet of labels that labels can be printed on (table "LabelDefinition",
// prefix LBD). Dimensions in millimetres.
struct LabelDefinition {
    int32_t CODE{};
    int32_t TYPE{};
    QString NAME;
    Decimal WIDTH{0, 2};
    Decimal HEIGHT{0, 2};
    Decimal HORIZONTALPITCH{0, 2}; // left edge to left edge of neighbouring labels
    Decimal VERTICALPITCH{0, 2};   // top edge to top edge
    Decimal SIDEMARGIN{0, 2};
    Decimal TOPMARGIN{0, 2};
    int32_t LABELSPERSHEET{};
    int32_t LABELSPERCOLUMN{};
    RecordMeta zRow;

    static constexpr KeyRef CodeKey{"CodeKey", 0};
    static constexpr KeyRef Typekey{"Typekey", 1};
    static constexpr KeyRef NameKey{"NameKey", 2};

    static const TableDef& table();
};

} // namespace zarn
