#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// The catalogue of fields that document templates may use (side file
// "Fields.dat", prefix Fie).
struct Fields {
    int32_t CODE{};
    QString Name;
    QString FORMULA;
    QString Description;
    QString DEFAULTFORMAT;
    uint8_t PROMPTFORCONTACT{};
    RecordMeta zRow;

    static constexpr KeyRef OrderKey{"OrderKey", 0};
    static constexpr KeyRef NameKey{"NameKey", 1};

    static const TableDef& table();
};

} // namespace zarn
