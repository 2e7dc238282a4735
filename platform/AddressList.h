#pragma once

#include <QString>
#include <QStringList>

// The entries of an address list as a user or a header writes it, split at
// each "," or ";" that is not inside a quoted name, a comment or an address's
// angle brackets (RFC 5322): "\"Lee, Ann\" <ann@firm.com.au>; bo@firm.com.au"
// is two entries. Blank entries are left out, blanks around one trimmed.
// Inline, so that the office library, which links nothing of the program,
// splits lists the same way.

namespace zarn {

inline QStringList splitAddressList(const QString& text)
{
    QStringList out;
    QString piece;
    bool quoted = false, escaped = false;
    int comment = 0, angle = 0;
    auto flush = [&] {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out << t;
        piece.clear();
    };
    for (const QChar c : text) {
        if (escaped)
            escaped = false;
        else if (c == QLatin1Char('\\') && (quoted || comment > 0))
            escaped = true;
        else if (c == QLatin1Char('"') && comment == 0)
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++comment;
        else if (!quoted && c == QLatin1Char(')') && comment > 0)
            --comment;
        else if (!quoted && comment == 0 && c == QLatin1Char('<'))
            ++angle;
        else if (!quoted && comment == 0 && c == QLatin1Char('>') && angle > 0)
            --angle;
        else if (!quoted && comment == 0 && angle == 0 && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            flush();
            continue;
        }
        piece += c;
    }
    flush();
    return out;
}

} // namespace zarn
