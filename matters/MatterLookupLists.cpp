/*
 * Builds the matter form's six drop-down lists from the Lookups table, first seeding the table
 * with its default rows when it counts none. Each row goes to the list whose type name matches its
 * trimmed LOOKUPTYPE, ignoring case, and rows keep their LookupKey order within each list.
 */
#include "matters/MatterLookupLists.h"

#include "datafile/CreateDataFile.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Lookups.h"
#include "platform/Prompt.h"

namespace zarn {

MatterLookupLists loadMatterLookups(ThreadContext& ctx)
{
    auto& lookups = ctx.file<Lookups>();
    int64_t stored = 0;
    if (Status s = lookups.count(stored); !s)
        showFileError(s);
    else if (stored == 0)
        CreateDataFile(ctx, uint8_t(CreateMode::Lookups));
    MatterLookupLists lists;
    // Maps each type name to its list member; the loop appends through lists.*k.list, so a seventh
    // list needs only one more entry here.
    const struct {
        const char* type;
        QStringList MatterLookupLists::*list;
    } kinds[] = {
        {"Matter Type", &MatterLookupLists::matterTypes}, {"Court", &MatterLookupLists::courts},
        {"Division", &MatterLookupLists::divisions},      {"Court List", &MatterLookupLists::courtLists},
        {"Registry", &MatterLookupLists::registries},     {"Client Status", &MatterLookupLists::clientStatuses},
    };
    std::vector<Lookups> rows;
    if (Status s = lookups.read(rows, Lookups::LookupKey); !s)
        showFileError(s);
    for (const Lookups& row : rows)
        for (const auto& k : kinds)
            if (row.LOOKUPTYPE.trimmed().compare(QLatin1String(k.type), Qt::CaseInsensitive) == 0) {
                (lists.*k.list) << row.LOOKUPVALUE;
                break;
            }
    return lists;
}

} // namespace zarn
