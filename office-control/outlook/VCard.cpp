/*
 * Reads and writes vCard text as a list of Property records. read unfolds continuation lines and
 * parses each logical line into its group, upper-cased name, parameters and raw value; write
 * formats each one back and folds it to 75 octets. Values are kept escaped in Property. escape,
 * unescape, plain, components and joinComponents convert between raw values and text, including
 * values split at separators such as ';'.
 */
#include "office-control/outlook/VCard.h"

#include <cstring>

#include "platform/Characters.h"

namespace zarn::office::outlook::vcard {

namespace {

// The value of a line: after the first colon outside quotes.
qsizetype valueStart(const QByteArray& line)
{
    // A '"' toggles the quoted state, so in X;LABEL="a:b":v the colon inside the quotes is
    // skipped. Without a colon the size is returned.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return line.size();
}

// Splits at a separator outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char separator)
{
    // Always yields at least one part: an empty text gives one empty part, and a trailing
    // separator gives an empty last part.
    QList<QByteArray> out;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            out.push_back(text.mid(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(text.mid(start));
    return out;
}

// Strips one pair of enclosing quotes only.
QByteArray unquote(QByteArray v)
{
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

// The parameter name is compared exactly, since parse upper-cases names; the values are compared
// ignoring case.
bool Property::hasType(const char* t) const
{
    for (const Parameter& p : params)
        if (p.name == "TYPE")
            for (const QByteArray& v : p.values)
                if (v.compare(t, Qt::CaseInsensitive) == 0)
                    return true;
    return false;
}

// The first parameter of that name, its values joined by commas; empty when it is absent.
QByteArray Property::param(const char* name) const
{
    for (const Parameter& p : params)
        if (p.name == name)
            return p.values.join(',');
    return {};
}

// Replaces every parameter of that name with a single one holding the value.
void Property::setParam(const QByteArray& name, const QByteArray& value)
{
    removeParam(name.constData());
    params.push_back(Parameter{name, {value}});
}

void Property::removeParam(const char* name)
{
    params.removeIf([&](const Parameter& p) { return p.name == name; });
}

// Lines end at LF with an optional CR before it, and empty lines are dropped. A line starting with
// a space or tab is joined to the previous one without that blank, so "NOTE:ab\r\n c" gives
// "NOTE:ab" + "c". A continuation with no line before it is kept as its own line.
QList<QByteArray> unfold(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        if (stop > pos && text[stop - 1] == '\r')
            --stop;
        if (stop > pos) {
            const char first = text[pos];
            if ((first == ' ' || first == '\t') && !lines.isEmpty())
                lines.last().append(text.constData() + pos + 1, stop - pos - 1);
            else
                lines.push_back(text.mid(pos, stop - pos));
        }
        pos = end + 1;
    }
    return lines;
}

QByteArray fold(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& l : lines) {
        qsizetype pos = 0;
        bool first = true;
        do {
            // 75 octets a line, the leading blank of a continuation included.
            qsizetype take = qMin<qsizetype>(first ? 75 : 74, l.size() - pos);
            // Steps back over UTF-8 continuation bytes (10xxxxxx) so a character is never split
            // across lines. A 160-byte ASCII line is cut into 75, 74 and 11 bytes.
            while (take > 1 && pos + take < l.size() && (uchar(l[pos + take]) & 0xC0) == 0x80)
                --take;
            if (!first)
                out += ' ';
            out.append(l.constData() + pos, take);
            out += "\r\n";
            pos += take;
            first = false;
        } while (pos < l.size());
    }
    return out;
}

// Index just past the colon, or the line's size when there is no value.
qsizetype valueOffset(const QByteArray& line)
{
    return qMin(valueStart(line) + 1, line.size());
}

bool hasValue(const QByteArray& line)
{
    return valueStart(line) < line.size();
}

// The name runs up to the first ':' or ';'. Anything up to the last '.' before it is the group and
// is skipped: "item1.TEL;TYPE=CELL:..." gives "TEL".
QByteArrayView nameIn(const QByteArray& line)
{
    qsizetype end = 0, dot = -1;
    while (end < line.size() && line[end] != ':' && line[end] != ';') {
        if (line[end] == '.')
            dot = end;
        ++end;
    }
    return QByteArrayView(line.constData() + dot + 1, end - dot - 1);
}

QByteArray nameOf(const QByteArray& line)
{
    return nameIn(line).toByteArray().toUpper();
}

Property parse(const QByteArray& line)
{
    Property p;
    const qsizetype colon = valueStart(line);
    p.value = colon < line.size() ? line.mid(colon + 1) : QByteArray();
    QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    // head always has a first part, since splitOutsideQuotes never returns an empty list.
    QByteArray name = head.takeFirst();
    if (const qsizetype dot = name.indexOf('.'); dot >= 0) {
        p.group = name.left(dot);
        name = name.mid(dot + 1);
    }
    p.name = name.toUpper();
    for (const QByteArray& raw : head) {
        const qsizetype eq = raw.indexOf('=');
        Parameter param;
        // A parameter without '=' is taken as a TYPE value, so TEL;CELL reads as TEL;TYPE=CELL.
        if (eq < 0) {
            param.name = "TYPE";
            param.values = {raw};
        } else {
            param.name = raw.left(eq).trimmed().toUpper();
            for (const QByteArray& v : splitOutsideQuotes(raw.mid(eq + 1), ','))
                param.values.push_back(unquote(v));
        }
        // TYPE=WORK;TYPE=VOICE is TYPE=WORK,VOICE.
        bool merged = false;
        for (Parameter& have : p.params)
            if (have.name == param.name && param.name == "TYPE") {
                have.values += param.values;
                merged = true;
            }
        if (!merged)
            p.params.push_back(std::move(param));
    }
    return p;
}

// Every parameter is written as name=values, so a bare type comes back as TYPE=value. Values
// holding ':', ';' or ',' are quoted. The raw value follows a colon that is always written.
QByteArray format(const Property& p)
{
    QByteArray out;
    if (!p.group.isEmpty())
        out += p.group + '.';
    out += p.name;
    for (const Parameter& param : p.params) {
        out += ';' + param.name + '=';
        for (qsizetype i = 0; i < param.values.size(); ++i) {
            const QByteArray& v = param.values[i];
            if (i)
                out += ',';
            const bool quote = v.contains(':') || v.contains(';') || v.contains(',');
            out += quote ? '"' + v + '"' : v;
        }
    }
    return out + ':' + p.value;
}

QList<Property> read(const QByteArray& text)
{
    QList<Property> card;
    const QList<QByteArray> lines = unfold(text);
    card.reserve(lines.size());
    for (const QByteArray& l : lines)
        card.push_back(parse(l));
    return card;
}

QByteArray write(const QList<Property>& card)
{
    QList<QByteArray> lines;
    lines.reserve(card.size());
    for (const Property& p : card)
        lines.push_back(format(p));
    return fold(lines);
}

// Escapes backslash, comma and semicolon. CRLF, lone CR and LF each become \n, so "a,b\r\nc" gives
// "a\,b\nc".
QByteArray escape(const QString& text)
{
    const QByteArray utf8 = zarn::withoutStrayControls(text).toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case ',': out += "\\,"; break;
        case ';': out += "\\;"; break;
        case '\r':
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        default: out += ch;
        }
    }
    return out;
}

// \n or \N becomes a newline and any other escaped character stands for itself, so "\," gives ",".
// A trailing lone backslash is kept.
QString unescape(const QByteArray& raw)
{
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char n = raw[++i];
            out += (n == 'n' || n == 'N') ? '\n' : n;
        } else {
            out += raw[i];
        }
    }
    return QString::fromUtf8(out);
}

// For values written without escaping: line breaks become single spaces, so "a\r\nb" gives "a b".
QByteArray plain(const QString& text)
{
    QString t = zarn::withoutStrayControls(text);
    t.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.toUtf8();
}

// Splits at any separator character not preceded by a backslash and unescapes each part: "a;b\;c;"
// with ";" gives "a", "b;c" and "". The '\0' test is needed because strchr also matches the
// string's terminating NUL.
QStringList components(const QByteArray& raw, const char* separators)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\') {
            ++i;
        } else if (std::strchr(separators, raw[i]) && raw[i] != '\0') {
            out.push_back(unescape(raw.mid(start, i - start)));
            start = i + 1;
        }
    }
    out.push_back(unescape(raw.mid(start)));
    return out;
}

// Escapes each part and joins them, the inverse of components for a one-character separator.
QByteArray joinComponents(const QStringList& parts, const QByteArray& separator)
{
    QByteArray out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += escape(parts[i]);
    }
    return out;
}

} // namespace zarn::office::outlook::vcard
