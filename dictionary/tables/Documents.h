#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// One entry of the document register (table "Documents", prefix DOC): a
// generated letter or e-mail, an external document, a phone call or a received
// e-mail, belonging to a matter and to the record it was produced for.
// DocumentClass 1 generated document, 2 generated e-mail, 3 phone call,
// 4 external document, 5 received e-mail; DocumentType 0 electronic, 1 web
// page, 2 physical, 3 other; DraftStatus 0 draft, 1 complete.
struct Documents {
    int32_t DOCUMENTID{};
    QString CONTEXT; // the generator's context name in capitals ("MATTER")
    int32_t CONTEXTID{};
    int32_t JobCode{};
    uint8_t DocumentClass{};
    QString TEMPLATENAME;
    uint8_t DocumentType{};
    uint8_t DraftStatus{};
    QString DocumentName; // file name or address
    QString DocumentAuthor;
    QString DocumentRecipients;
    QString Keywords;
    int32_t DocumentNumber{};
    QString USERID;
    int32_t GenerateDate{};
    int32_t GenerateTime{};
    QString Description; // memo
    RecordMeta zRow;

    static constexpr KeyRef DocumentKey{"DocumentKey", 0};
    static constexpr KeyRef JobKey{"JobKey", 1};
    static constexpr KeyRef ContextKey{"ContextKey", 2};
    static constexpr KeyRef StatusKey{"StatusKey", 3};

    static const TableDef& table();
};

} // namespace zarn
