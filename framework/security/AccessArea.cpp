/*
 * Converts between areas, their display names and their USR:AccessRights elements at run time.
 */
#include "framework/security/AccessArea.h"

namespace zarn {

QString areaName(Area area)
{
    for (const AreaName& a : kAreaNames)
        if (a.area == area)
            return QString::fromLatin1(a.name.data(), qsizetype(a.name.size()));
    // Reached only for a value outside the enum's list.
    return {};
}

std::optional<Area> findArea(QStringView name)
{
    // Only trailing blanks are dropped: "Matters  " finds Matters, while " Matters" and "matters"
    // find nothing.
    while (!name.isEmpty() && name.back() == QLatin1Char(' '))
        name.chop(1);
    for (const AreaName& a : kAreaNames)
        if (name == QLatin1String(a.name.data(), qsizetype(a.name.size())))
            return a.area;
    return std::nullopt;
}

std::optional<int> areaElement(Area area)
{
    if (isUnrestricted(area))
        return std::nullopt;
    return int(area);
}

} // namespace zarn
