#include "office-control/outlook/LineBreaks.h"

namespace zarn::office::outlook {

StoredText storedText(const QString& value)
{
    StoredText out;
    const qsizetype cr = value.indexOf(QLatin1Char('\r'));
    const qsizetype lf = value.indexOf(QLatin1Char('\n'));
    if (cr >= 0 && (lf < 0 || cr < lf))
        out.style = cr + 1 < value.size() && value.at(cr + 1) == QLatin1Char('\n') ? "CRLF" : "CR";
    out.text = value;
    out.text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

QString programText(const QString& stored, const QByteArray& style)
{
    QString out = stored;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (style == "CR")
        out.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    else if (style == "CRLF")
        out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

} // namespace zarn::office::outlook
