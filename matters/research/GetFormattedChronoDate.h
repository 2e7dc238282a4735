#pragma once

#include <QString>

namespace zarn {

// The date text of a chronology event by its format '1' to '8' (any other
// format gives an empty text): dates by `datePicture` (such as "@d8"), times
// by "@T7", months as "MAR 2009", years as numbers; pieces of a range are
// clipped and joined by " - ". At most 50 characters. The four values are
// numbers in text (day numbers, time values); a value of 0 is formatted as
// such, never left out. Keeps no state; also a template function.
QString GetFormattedChronoDate(const QString& dateFrom, const QString& timeFrom, const QString& dateTo,
                               const QString& timeTo, const QString& format, const QString& datePicture);

} // namespace zarn
