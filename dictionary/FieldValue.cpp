/*
 * Renders a FieldValue for messages: numbers and decimals as text, text unchanged, and bytes only
 * as their count.
 */
#include "dictionary/FieldValue.h"

namespace zarn {

QString FieldValue::toDisplay() const
{
    if (isInteger())
        return QString::number(integer());
    if (isText())
        return text();
    if (isDecimal())
        return decimal().toText();
    if (isReal())
        return QString::number(real());
    return QStringLiteral("<%1 bytes>").arg(bytes().size());
}

} // namespace zarn
