#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// A user of the system (table "Users", prefix USR).
struct Users {
    int32_t USERCODE{};
    QString USERID;
    QString UserName;
    // A salted slow hash of the password (never the password itself); blank
    // when the user has none.
    QString USERPASSWORD;
    QString FullName;
    std::array<int32_t, 40> ACCESSRIGHTS{}; // one mask of rights per area
    int32_t PASSWORDLASTCHANGED{};
    Decimal RATEPERHOUR{0, 2};
    Decimal RATEPERDAY{0, 2};
    QString Position;
    QString Phone1;
    QString PHONE2;
    QString FAX1;
    QString FAX2;
    QString Mobile;
    QString Email;
    QString STATUS;
    QString Comment; // memo
    RecordMeta zRow;

    static constexpr KeyRef UserKey{"UserKey", 0};
    static constexpr KeyRef UserIdKey{"UserIdKey", 1};
    static constexpr KeyRef UsernameKey{"UsernameKey", 2};

    static const TableDef& table();
};

} // namespace zarn
