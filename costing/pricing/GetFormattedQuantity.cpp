/*
 * Turns a quantity's text and type into readable text. Hours, minutes and days reuse the caller's
 * text with a unit, and hh:mm values are split into hours and minutes. Fixed and unknown types
 * answer only for template calls. quantityText gives the shortest decimal text of a Decimal for
 * the first parameter.
 */
#include "costing/pricing/GetFormattedQuantity.h"

#include "costing/pricing/ConvertQuantity.h"

namespace zarn {

namespace {

constexpr int kMaxLength = 50;
constexpr int64_t kHour = 360000; // hundredths of a second
constexpr int64_t kMinute = 6000;

// The caller's text read as a number; text that is no number counts as 0,
// and nothing in it is ever evaluated.
Decimal numberOf(const QString& text)
{
    // Only the trimmed text is parsed; the caller's untrimmed text still goes into the result.
    return Decimal::fromText(QStringView(text).trimmed()).value_or(Decimal(0));
}

QString unitText(const QString& text, const Decimal& value, const QString& one, const QString& many)
{
    // Only a value equal to 1 takes the singular, so "1.00" hours reads "1 hr" and "2.5" reads
    // "2.5 hrs".
    return value == Decimal(1) ? one : text + many;
}

// Hours and minutes of a time value; the hours are a wide number, so long
// durations read right.
QString timeText(const Decimal& value)
{
    int64_t hundredths = 0;
    if (!value.unitsAt(0, hundredths))
        return QStringLiteral("0 min");
    // Removes the +1 offset: 540001 gives 540000, that is 1 hour and 30 minutes, "1 hr 30 mins". A
    // stored 0 becomes -1, which divides to 0 hours and 0 minutes.
    hundredths -= 1;
    const int64_t hours = hundredths / kHour;
    const int64_t minutes = (hundredths - hours * kHour) / kMinute;
    QString text;
    if (hours == 1)
        text = QStringLiteral("1 hr");
    else if (hours > 1)
        text = QString::number(hours) + QStringLiteral(" hrs");
    if (minutes == 1)
        text += QStringLiteral(" 1 min");
    else if (minutes > 1)
        text += u' ' + QString::number(minutes) + QStringLiteral(" mins");
    else if (minutes == 0 && text.isEmpty())
        text = QStringLiteral("0 min");
    // Drops the leading blank left when there are no hours, as in " 30 mins".
    return text.trimmed();
}

} // namespace

QString GetFormattedQuantity(const QString& quantityText, const QString& quantityType, const QString& condition,
                             bool ownWindow)
{
    const Decimal value = numberOf(quantityText);
    const bool forTemplate = !ownWindow && !condition.isEmpty();
    QString text;
    switch (QuantityType::code(quantityType)) {
    case 'H': text = unitText(quantityText, value, QStringLiteral("1 hr"), QStringLiteral(" hrs")); break;
    case 'M': text = unitText(quantityText, value, QStringLiteral("1 min"), QStringLiteral(" mins")); break;
    case 'D': text = unitText(quantityText, value, QStringLiteral("1 day"), QStringLiteral(" days")); break;
    case 'X': text = timeText(value); break;
    case 'F':
        if (forTemplate)
            text = quantityText + QStringLiteral("(Fixed)");
        break;
    default:
        if (forTemplate)
            text = QStringLiteral("Unknown");
        break;
    }
    return text.left(kMaxLength);
}

QString quantityText(const Decimal& quantity)
{
    QString text = quantity.toText();
    if (text.contains(u'.')) {
        // Zeros are trimmed only after a decimal point, so "100" keeps them while "2.50" becomes
        // "2.5" and "3.00" becomes "3".
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // "-0.00" trims to "-0", which is shown as "0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

} // namespace zarn
