/*
 * Converts line breaks between the form the program sends and the LF form a stored text keeps, and
 * cleans whole iCalendar or vCard objects of stray control bytes before they are sent or parsed.
 */
#include "office-control/outlook/LineBreaks.h"

#include "platform/Characters.h"

namespace zarn::office::outlook {

// The style follows the first break only. Example: "a\r\nb\nc" gives style "CRLF" and text
// "a\nb\nc"; "a\nb\rc" gives an empty style.
StoredText storedText(const QString& value)
{
    StoredText out;
    const qsizetype cr = value.indexOf(QLatin1Char('\r'));
    const qsizetype lf = value.indexOf(QLatin1Char('\n'));
    if (cr >= 0 && (lf < 0 || cr < lf))
        out.style = cr + 1 < value.size() && value.at(cr + 1) == QLatin1Char('\n') ? "CRLF" : "CR";
    out.text = zarn::withoutStrayControls(value);
    out.text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// Every break is made LF first, so mixed breaks all come out in the one stored style.
QString programText(const QString& stored, const QByteArray& style)
{
    // Another program's stray control character reads as it would be sent.
    QString out = zarn::withoutStrayControls(stored);
    if (!out.contains(QLatin1Char('\n')) && !out.contains(QLatin1Char('\r')))
        return out;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (style == "CR")
        out.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    else if (style == "CRLF")
        out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

// Untouched objects are returned without a copy. From the first stray byte on, a vertical tab,
// form feed or CR not followed by LF becomes the two characters "\n", any other stray byte is
// dropped, and CR LF is kept. Example: "A\rB\r\n" becomes "A\nB\r\n" with a literal backslash.
QByteArray withoutStrayControlBytes(QByteArray object)
{
    // A CR that ends no line is a break inside a value.
    const auto stray = [&](qsizetype i) {
        const char ch = object[i];
        return zarn::isStrayControl(QLatin1Char(ch))
               || (ch == '\r' && (i + 1 == object.size() || object[i + 1] != '\n'));
    };
    qsizetype i = 0;
    while (i < object.size() && !stray(i))
        ++i;
    if (i == object.size())
        return object;
    QByteArray out = object.left(i);
    out.reserve(object.size() + 8);
    for (; i < object.size(); ++i) {
        const char ch = object[i];
        if (ch == '\v' || ch == '\f' || (ch == '\r' && stray(i)))
            out += "\\n";
        else if (!stray(i))
            out += ch;
    }
    return out;
}

} // namespace zarn::office::outlook
