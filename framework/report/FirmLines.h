#pragma once

#include <cstdint>

#include <QString>

namespace zarn {

struct System;

// The lines at the top of every report of the practice's books.
struct FirmLines {
    QString PRINTED; // "Printed:  13 Dec 2026  10:15:00"
    QString ADDRESS;
    QString PHONENUMBERS;
    QString BARRISTER;
    QString ABN;
};
QString printedStamp(int32_t date, int32_t time);
FirmLines firmLines(const System& sys, int32_t date, int32_t time);

} // namespace zarn
