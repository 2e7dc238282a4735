#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A to-do item of a user, usually for a matter (table "Tasks", prefix TSK).
// Priority 0 low, 1 medium, 2 high; TemplateOperation 0 none, 1 generate
// TEMPLATE, 2 generate the pack DOCUMENTPACKID, 3 generate an e-mail (admitted
// by the check, but stored as 0).
struct Tasks {
    int32_t TaskCode{};
    int32_t JobCode{};
    int32_t USERCODE{};
    int32_t DueDate{};
    QString Status;
    int32_t StartDate{};
    uint8_t Priority{};
    uint8_t PercentComplete{};
    // REMINDERGROUP
    uint8_t REMINDER{};
    int32_t REMINDERDATE{};
    int32_t REMINDERTIME{};
    // TEMPLATEGROUP
    uint8_t TemplateOperation{};
    QString TEMPLATE;
    int32_t DOCUMENTPACKID{};
    // SYNCHRONISINGINFO
    int32_t CREATEDDATE{};
    int32_t CREATEDTIME{};
    int32_t ModifiedDate{};
    int32_t ModifiedTime{};
    QString OutlookEntryId;
    QString Description; // memo
    RecordMeta zRow;

    static constexpr KeyRef TaskKey{"TaskKey", 0};
    static constexpr KeyRef MatterDateKey{"MatterDateKey", 1};
    static constexpr KeyRef DueDateKey{"DueDateKey", 2};
    static constexpr KeyRef OutlookEntryIdKey{"OutlookEntryIdKey", 3};
    static constexpr KeyRef OutlookCreatedKey{"OutlookCreatedKey", 4};
    static constexpr KeyRef OutlookModifedKey{"OutlookModifedKey", 5};

    static const TableDef& table();
};

} // namespace zarn
