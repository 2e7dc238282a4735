/*
 * Holds one Services made on first use; fileErrorName uses its hook when set, and otherwise the
 * stored name.
 */
#include "dictionary/Services.h"

namespace zarn {

Services& services()
{
    static Services s;
    return s;
}

QString fileErrorName(const QString& storedTable)
{
    if (services().FileErrorName)
        return services().FileErrorName(storedTable);
    return storedTable;
}

} // namespace zarn
