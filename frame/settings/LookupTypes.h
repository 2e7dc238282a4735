#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// The six value lists of the Lookups table: the caption of the tab that
// shows each and the type stored in LU:LOOKUPTYPE.
struct LookupList {
    const char* caption; // "Matter Types"
    const char* type;    // "Matter Type"
};
inline constexpr LookupList kLookupLists[] = {
    {"Matter Types", "Matter Type"}, {"Courts", "Court"},        {"Divisions", "Division"},
    {"Lists", "Court List"},         {"Registries", "Registry"}, {"Client Types", "Client Status"},
};

// The lookup type of tab 1..6; nothing for another number.
std::optional<QString> lookupTypeOfTab(int tab);

// The values of one list in key order.
QStringList LookupValues(ThreadContext& ctx, const QString& type);

// Whether the list `type` holds `value` already, letter case aside; the
// record being changed (its value as read) does not count. A failed read
// answers its failure.
[[nodiscard]] Status IsDuplicateLookup(ThreadContext& ctx, bool& duplicate, const QString& type, const QString& value,
                                       const std::optional<QString>& changing = std::nullopt);
// "This value already exists in the Court. You cannot have two identical entries"
Status duplicateLookupStatus(const QString& type);

} // namespace zarn
