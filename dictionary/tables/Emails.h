#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// One e-mail template (table "Email", prefix EMA). The addresses, subject and
// body hold field references of the template language. A new template left
// at EMAILID 0 is numbered by its key when it is saved.
struct Emails {
    int32_t EMAILID{};
    QString NAME;
    uint8_t HTML{};
    uint8_t REPLACECRLF{};
    QString TOADDRESS;
    QString CCADDRESS;
    QString BCCADDRESS;
    QString SUBJECT;
    QString ATTACHMENT;
    QString Text; // memo: the body
    RecordMeta zRow;

    static constexpr KeyRef EMAILKEY{"EMAILKEY", 0};
    static constexpr KeyRef EmailNameKey{"EmailNameKey", 1};

    static const TableDef& table();
};

} // namespace zarn
