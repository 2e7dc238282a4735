#pragma once

#include <QStringList>

namespace zarn {

class ThreadContext;

// The values of the matter form's six drop-down lists, each in LU:LookupKey order.
struct MatterLookupLists {
    QStringList matterTypes;    // "Matter Type"
    QStringList courts;         // "Court"
    QStringList divisions;      // "Division"
    QStringList courtLists;     // "Court List"
    QStringList registries;     // "Registry"
    QStringList clientStatuses; // "Client Status"
};

// Reads the lookup values into their lists (rows of other types are left
// out). A Lookups table without any row first gets its default values.
MatterLookupLists loadMatterLookups(ThreadContext& ctx);

} // namespace zarn
