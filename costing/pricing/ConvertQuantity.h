#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringView>

#include "platform/Decimal.h"

namespace zarn {

// Quantity types of work items, estimates and timers: 'X' hh:mm (a time value,
// hundredths of a second + 1), 'H' hours, 'M' minutes, 'D' days of 8 hours,
// 'F' fixed (the amount of money itself).
namespace QuantityType {
// The drop list of the time-entry windows.
inline constexpr QStringView Choices = u"hh:mm|#X|Hours|#H|Minutes|#M|Days|#D|Fixed|#F";
// 'X', 'H', 'M', 'D' or 'F' for a type text (trailing blanks ignored), 0 for any other.
char code(QStringView type);
} // namespace QuantityType

// How the quantity entry control shows and spins a quantity of one type.
struct QuantityEntry {
    QString picture;      // "@T1" for hh:mm, "@n17.2" for the others
    int32_t spinStep = 1; // 360000 (an hour) for hh:mm
    friend bool operator==(const QuantityEntry&, const QuantityEntry&) = default;
};

// The entry control's settings for a type; nullopt for an unknown type.
std::optional<QuantityEntry> quantityEntryFor(QStringView type);

// Converts `quantity` from `currentType` to `newType` through whole minutes
// and sets `currentType` to `newType`; a quantity already of that type is left
// alone. Answers how the window's quantity control is to be set for the new
// type. An unknown new type is told ("Unknown Quantity type ") and leaves the
// quantity and the control as they were.
std::optional<QuantityEntry> ConvertQuantity(const QString& newType, Decimal& quantity, QString& currentType);

} // namespace zarn
