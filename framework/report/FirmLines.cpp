/*
 * Builds the firm's heading lines for a report from the System record and a print date and time.
 * Each field loses its trailing spaces and is joined with fixed separators, and the address, phone
 * and barrister lines are upper-cased.
 */
#include "framework/report/FirmLines.h"

#include "dictionary/tables/System.h"
#include "platform/Picture.h"

namespace zarn {

QString printedStamp(int32_t date, int32_t time)
{
    return QStringLiteral("Printed:  ") + Picture(u"@d8").format(int64_t(date)).trimmed() + QStringLiteral("  ")
           + Picture(u"@t4").format(int64_t(time)).trimmed();
}

FirmLines firmLines(const System& s, int32_t date, int32_t time)
{
    // Only trailing spaces go, so a blank field still leaves its separators in place, for example
    // "TEL:   FAX: " when both numbers are empty.
    const auto c = [](QString v) {
        while (v.endsWith(QLatin1Char(' ')))
            v.chop(1);
        return v;
    };
    FirmLines f;
    f.PRINTED = printedStamp(date, time);
    f.ADDRESS = (c(s.CHAMBERS) + QStringLiteral(" - ") + c(s.ADDRESS1) + QLatin1Char(' ') + c(s.ADDRESS2)
                 + QStringLiteral(", ") + c(s.SUBURB) + QLatin1Char(' ') + c(s.POSTCODE))
                    .toUpper();
    f.PHONENUMBERS = (QStringLiteral("TEL: ") + c(s.PHONE1) + QStringLiteral("  FAX: ") + c(s.FAX1)
                      + QStringLiteral("  DX ") + c(s.DXNUMBER) + QLatin1Char(' ') + c(s.DXSUBURB))
                         .toUpper();
    f.BARRISTER = c(s.BARRISTERSNAME).toUpper();
    f.ABN = QStringLiteral("ABN ") + c(s.ABN);
    return f;
}

} // namespace zarn
