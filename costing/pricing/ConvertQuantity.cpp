/*
 * Converts a time quantity between the hh:mm, hours, minutes, days and fixed types by way of whole
 * minutes, and answers the picture and spin step of the entry control for the new type.
 * ConvertQuantity reads both type texts through QuantityType::code, takes the control settings
 * from quantityEntryFor and the minutes from wholeMinutes.
 */
#include "costing/pricing/ConvertQuantity.h"

#include "platform/Prompt.h"

namespace zarn {

namespace {

constexpr int32_t kHourStep = 360000;

QStringView rightTrimmed(QStringView s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// The quantity in whole minutes: worked out to two places, then the fraction dropped.
int64_t wholeMinutes(const Decimal& quantity, char type)
{
    Decimal minutes;
    switch (type) {
    // A day counts 480 minutes (8 × 60): 0.333 days gives 159.84, kept as 159 below.
    case 'D': minutes = (quantity * Decimal(480)).rounded(2); break;
    case 'H': minutes = (quantity * Decimal(60)).rounded(2); break;
    case 'M': minutes = quantity.rounded(2); break;
    // An hh:mm value is hundredths of a second plus 1, and a minute is 6000 hundredths: 540001
    // gives 90 minutes.
    case 'X': minutes = ((quantity - Decimal(1)) / Decimal(6000)).rounded(2); break;
    default: return 0;
    }
    return minutes.truncated(0).units();
}

} // namespace

char QuantityType::code(QStringView type)
{
    type = rightTrimmed(type);
    if (type.size() != 1)
        return 0;
    switch (type.front().unicode()) {
    case 'X': return 'X';
    case 'H': return 'H';
    case 'M': return 'M';
    case 'D': return 'D';
    case 'F': return 'F';
    default: return 0;
    }
}

std::optional<QuantityEntry> quantityEntryFor(QStringView type)
{
    switch (QuantityType::code(type)) {
    case 'X': return QuantityEntry{QStringLiteral("@T1"), kHourStep};
    case 0: return std::nullopt;
    default: return QuantityEntry{QStringLiteral("@n17.2"), 1};
    }
}

std::optional<QuantityEntry> ConvertQuantity(const QString& newType, Decimal& quantity, QString& currentType)
{
    const std::optional<QuantityEntry> entry = quantityEntryFor(newType);
    // The message comes before the same-type check, so an unknown type is reported even when it
    // matches the current one.
    if (!entry)
        showMessage(QString(), QStringLiteral("Unknown Quantity type ") + newType);
    const char to = QuantityType::code(newType);
    // Compared without trailing blanks, so "H " and "H" count as one type and the quantity stays
    // untouched.
    if (rightTrimmed(currentType) == rightTrimmed(newType))
        return entry;
    // A fixed or unknown current type gives 0 minutes, so the converted quantity is zero.
    const int64_t minutes = wholeMinutes(quantity, QuantityType::code(currentType));
    switch (to) {
    case 'D': quantity = (Decimal::fromWhole(minutes) / Decimal(480)).rounded(2); break;
    case 'H': quantity = (Decimal::fromWhole(minutes) / Decimal(60)).rounded(2); break;
    case 'M': quantity = Decimal::fromWhole(minutes, 2); break;
    // 90 minutes become 90 × 6000 + 1 = 540001.
    case 'X': quantity = Decimal::fromWhole(minutes * 6000 + 1, 2); break;
    case 'F': quantity = Decimal(0, 2); break;
    default: break;
    }
    currentType = newType;
    return entry;
}

} // namespace zarn
