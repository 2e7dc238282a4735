/*
 * Turns a chronology event's from and to dates and times, given as numeric text, into one display
 * string chosen by the first character of the format. The values are parsed to integers by number.
 * Dates and times are then formatted through Picture objects, and months and years by the local
 * helpers. Range pieces pass through leftJustified before being joined.
 */
#include "matters/research/GetFormattedChronoDate.h"

#include <array>

#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

using DateTime::toYmd;
using DateTime::Ymd;

// Parses the trimmed text as a whole number. Text that does not parse, such as "12a", gives 0,
// which is then formatted like any real 0.
int64_t number(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Trailing blanks removed, then leading blanks moved to the end.
QString leftJustified(const QString& piece)
{
    // For example, "  5 " first loses its trailing blank to become "  5", then moves its two
    // leading blanks to the end to give "5  ".
    qsizetype end = piece.size();
    while (end > 0 && piece.at(end - 1) == QLatin1Char(' '))
        --end;
    QString s = piece.left(end);
    qsizetype lead = 0;
    while (lead < s.size() && s.at(lead) == QLatin1Char(' '))
        ++lead;
    return QString(s.mid(lead) + QString(lead, QLatin1Char(' ')));
}

QString monthText(int64_t date)
{
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The day number is narrowed to int32_t first. A month outside 1 to 12 gives an empty name, so
    // the result is a blank followed by the year.
    const Ymd d = toYmd(int32_t(date));
    const QString name =
        d.month >= 1 && d.month <= 12 ? QString::fromLatin1(kMonths[std::size_t(d.month - 1)]) : QString();
    // For example, month 3 of 2009 gives "Mar 2009", which is upper-cased to "MAR 2009".
    return QString(name + QLatin1Char(' ') + QString::number(d.year)).toUpper();
}

QString yearText(int64_t date)
{
    return QString::number(toYmd(int32_t(date)).year);
}

} // namespace

QString GetFormattedChronoDate(const QString& dateFrom, const QString& timeFrom, const QString& dateTo,
                               const QString& timeTo, const QString& format, const QString& datePicture)
{
    // Only the first 20 characters of the picture are used.
    const Picture date(datePicture.left(20));
    const Picture time(u"@T7");
    const int64_t df = number(dateFrom), tf = number(timeFrom), dt = number(dateTo), tt = number(timeTo);
    const QString dash = QStringLiteral(" - ");
    QString r;
    // Only the first character picks the layout. An empty format becomes '\0', which falls to the
    // default case and yields an empty result.
    const char16_t c = format.isEmpty() ? u'\0' : format.at(0).unicode();
    switch (c) {
    case '1': r = date.format(df); break;
    case '2': r = leftJustified(date.format(df)) + dash + leftJustified(date.format(dt)); break;
    case '3': r = monthText(df); break;
    // Only the first month piece is trimmed.
    case '4': r = monthText(df).trimmed() + dash + monthText(dt); break;
    case '5': r = yearText(df); break;
    case '6': r = leftJustified(yearText(df)) + dash + leftJustified(yearText(dt)); break;
    case '7': r = leftJustified(date.format(df)) + QLatin1Char(' ') + leftJustified(time.format(tf)); break;
    case '8':
        r = leftJustified(date.format(df)) + QLatin1Char(' ') + leftJustified(time.format(tf)) + dash
            + leftJustified(time.format(tt));
        break;
    default: break;
    }
    // Every layout is cut to 50 characters.
    return r.left(50);
}

} // namespace zarn
