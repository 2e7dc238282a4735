#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A document pack (table "Pack", prefix KIT): a named set of templates
// produced together for one kind of record ("Matter", "Invoice", "Receipt",
// "Firm" or "Contact"). Deleting a pack deletes its items.
struct Kit {
    int32_t KITCODE{};
    QString KITNAME;
    QString Context;
    RecordMeta zRow;

    static constexpr KeyRef KitKey{"KitKey", 0};
    static constexpr KeyRef KitNameKey{"KitNameKey", 1};
    static constexpr KeyRef KitContextKey{"KitContextKey", 2};

    static const TableDef& table();
};

} // namespace zarn
