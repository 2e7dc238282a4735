#pragma once

#include <QString>

// Texts counted and cut as the user counts characters: a pair of UTF-16
// surrogates (an emoji, say) is one character, and a cut never falls
// between its halves, which would leave half a character at the end.
//
//     leftCharacters(QStringLiteral("ab\U0001F600c"), 3)   // "ab" and the emoji
namespace zarn {

inline qsizetype characterCount(QStringView s)
{
    qsizetype n = s.size();
    for (QChar ch : s)
        if (ch.isLowSurrogate())
            --n;
    return n;
}

// The first `n` characters of `s` (all of it when it has no more).
inline QString leftCharacters(const QString& s, qsizetype n)
{
    qsizetype at = 0;
    for (qsizetype count = 0; at < s.size() && count < n; ++count)
        at += s[at].isHighSurrogate() && at + 1 < s.size() && s[at + 1].isLowSurrogate() ? 2 : 1;
    return s.left(at);
}

// Whether `ch` is a control character other than the tab and the line breaks.
inline bool isStrayControl(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
}

// `s` without the control characters a calendar or address-book text may
// not hold: a vertical tab or form feed (a break pasted from a word
// processor) becomes a line break, so no words are joined; any other stray
// control character is left out. The tab and line breaks stay.
inline QString withoutStrayControls(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && !isStrayControl(s[i]))
        ++i;
    if (i == s.size())
        return s;
    QString out = s.left(i);
    out.reserve(s.size());
    for (; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == u'\v' || ch == u'\f')
            out += QLatin1Char('\n');
        else if (!isStrayControl(ch))
            out += ch;
    }
    return out;
}

} // namespace zarn
