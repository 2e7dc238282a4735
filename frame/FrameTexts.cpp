/*
 * Builds the status bar's English date text and the build's version texts. StatusDateText cuts the
 * weekday out of a fixed-width name table and takes the month from a name array, while VersionText
 * puts "Zarn " before VersionNumber, which is the build's ZARN_VERSION text.
 */
#include "frame/FrameTexts.h"

#include "platform/DateTime.h"

namespace zarn {

namespace {

// Seven fields of nine characters, Sunday first, as the day number modulo 7 counts.
const QString kWeekdayNames = QStringLiteral("Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ");

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

} // namespace

QString StatusDateText(int32_t date)
{
    const int weekday = DateTime::weekday(date);
    // A negative weekday gives an empty text instead of a date.
    if (weekday < 0)
        return {};
    const DateTime::Ymd ymd = DateTime::toYmd(date);
    // Each name sits in nine characters: weekday 3 takes characters 27 to 35, "Wednesday", and
    // shorter names lose their trailing padding.
    const QString day = kWeekdayNames.mid(weekday * 9, 9).trimmed();
    return QStringLiteral("%1, %2 %3, %4")
        .arg(day, QLatin1String(kMonthNames[ymd.month - 1]))
        .arg(ymd.day)
        .arg(ymd.year, 4, 10, QLatin1Char('0'));
}

QString VersionText()
{
    return QStringLiteral("Zarn ") + VersionNumber();
}

QString VersionNumber()
{
    return QStringLiteral(ZARN_VERSION);
}

} // namespace zarn
