#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A legal authority (case, statute, article) filed under a topic (table
// "Authority", prefix AUT). It cannot be deleted while a matter cites it.
struct Authority {
    int32_t AuthorityCode{};
    QString Authority;
    QString Citation;
    QString WebAddress;
    int32_t TopicCode{};
    QString Reference; // memo
    QString Comment;   // memo
    RecordMeta zRow;

    static constexpr KeyRef AuthorityKey{"AuthorityKey", 0};
    static constexpr KeyRef TopicKey{"TopicKey", 1};
    static constexpr KeyRef AuthorityNameKey{"AuthorityNameKey", 2};

    static const TableDef& table();
};

// Alias of Authority (prefix AUT1), numbered and checked as Authority, with no
// relations and no hooks.
struct Authority1 : Authority {
    static const TableDef& table();
};

} // namespace zarn
