#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A tip of the tip-of-the-day window (side file "Tips.dat", prefix TIP).
struct Tips {
    int32_t TIPCODE{};
    QString NAME;
    QString TOPIC;
    uint8_t READ{};
    QString Description; // memo
    RecordMeta zRow;

    static constexpr KeyRef TipKey{"TipKey", 0};
    static constexpr KeyRef TopicNameKey{"TopicNameKey", 1};
    static constexpr KeyRef NameKey{"NameKey", 2};

    static const TableDef& table();
};

} // namespace zarn
