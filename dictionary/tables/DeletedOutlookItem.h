#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

class ThreadContext;

// An Outlook item to remove at the next synchronisation (table
// "DeletedOutlookItems", prefix DOI); no primary key.
struct DeletedOutlookItem {
    QString ItemType; // "Appointment", "Contact", "Task" or "Matter"
    int32_t USERCODE{};
    QString OUTLOOKENTRYID;
    int32_t DATEDELETED{};
    int32_t TIMEDELETED{};
    int32_t ORIGINALPARENTID{}; // the recurring appointment of a removed occurrence
    int32_t ORIGINALDATE{};     // that occurrence's date
    RecordMeta zRow;

    static constexpr KeyRef DeletedKey{"DeletedKey", 0};

    static const TableDef& table();
};

// Records a deleted item that carried an Outlook entry id, so that the next
// synchronisation removes it from Outlook; nothing for a blank entry id. Runs
// in the caller's transaction when one is open, so a write that is rolled back
// records nothing.
Status RecordDeletedOutlookItem(ThreadContext& ctx, const QString& entryId, const QString& itemType, int32_t userCode,
                                int32_t parentId, int32_t occurrenceDate);

} // namespace zarn
