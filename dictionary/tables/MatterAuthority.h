#pragma once

#include <cstdint>

#include "dictionary/TableDecl.h"

namespace zarn {

// An authority cited in a matter (table "MatterAuthority", prefix MAU); at
// most one link per matter and authority. Deleting the matter removes its
// links, never the authorities.
struct MatterAuthority {
    int32_t JobCode{};
    int32_t AuthorityCode{};
    RecordMeta zRow;

    static constexpr KeyRef MatterAuthorityKey{"MatterAuthorityKey", 0};
    static constexpr KeyRef AuthorityMatterKey{"AuthorityMatterKey", 1};

    static const TableDef& table();
};

} // namespace zarn
