#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// A node of the topic tree that authorities are filed under (table "Topic",
// prefix TOP); PARENTCODE 0 at the top. A topic name is unique in the whole
// tree. A topic with sub-topics or authorities cannot be deleted.
struct Topic {
    int32_t TopicCode{};
    int32_t PARENTCODE{};
    QString TopicName;
    RecordMeta zRow;

    static constexpr KeyRef TopicKey{"TopicKey", 0};
    static constexpr KeyRef ParentTopicNameKey{"ParentTopicNameKey", 1};
    static constexpr KeyRef TopicNameKey{"TopicNameKey", 2};

    static const TableDef& table();
};

// Alias of Topic (prefix TOP1): walks a topic's children while the parent is
// held in a Topic record.
struct Topic1 : Topic {
    static const TableDef& table();
};

} // namespace zarn
