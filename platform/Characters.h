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

} // namespace zarn
