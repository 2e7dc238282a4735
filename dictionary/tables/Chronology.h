#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// One event of a matter's chronology (table "Chronology", prefix CHR): a
// moment or a period, with its evidence. Format says how the date and time
// range is shown ('1' for a new entry).
struct Chronology {
    int32_t JobCode{};
    int32_t CHRONOLOGYCODE{};
    int32_t DateFrom{};
    int32_t TimeFrom{};
    int32_t DATETO{};
    int32_t TIMETO{};
    QString Format;
    QString Topic;
    uint8_t Privileged{};
    QString BriefPageNo;
    QString Reference;
    QString Comment;
    QString Witnesses;
    QString EventAgreed;
    QString DOCUMENTNAME;
    QString AdditionalText; // memo: the description of the event
    RecordMeta zRow;

    static constexpr KeyRef ChronologyDateKey{"ChronologyDateKey", 0};
    static constexpr KeyRef ChronologyKey{"ChronologyKey", 1};

    static const TableDef& table();
};

} // namespace zarn
