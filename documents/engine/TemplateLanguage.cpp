/*
 * Finds template tokens in a text and decides what each token does with its value. scanTemplate
 * runs a one-pass Scanner over the text. It reads one character at a time, or four for an escaped
 * delimiter in HTML mode, and collects each token's whole text, its colon-separated parts and its
 * start position into a VarQ. tokenEffect and isEmptyValue turn a token's type and evaluated value
 * into an effect. explanation and multiExplanation build the text that explain mode shows in place
 * of a token. Only trailing spaces are ever cut, never tabs or leading blanks.
 */
#include "documents/engine/TemplateLanguage.h"

#include <array>

namespace zarn {

namespace {

// Only spaces are cut, so "x\t" keeps its tab and a trailing line end stays.
QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// The match ignores case, so "&LT;" and "<i:" match as well as "&lt;" and "<I:". mid() clips at
// the end of the text, so a match that would run past the end fails.
bool startsAt(const QString& s, qsizetype i, QStringView what)
{
    return QStringView(s).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// The scanner of one text: five states, the current character being one
// character or, in HTML mode, an escaped delimiter of four.
class Scanner {
public:
    // Positions are counted in the cut text. Only the end is cut, so a token's START is also its
    // index in the text as passed.
    Scanner(const QString& text, bool html) : m_s(withoutTrailingBlanks(text)), m_html(html) {}

    VarQ run()
    {
        // A token still open when the text runs out is never pushed, so it is dropped.
        while (m_i < m_s.size())
            step();
        return std::move(m_out);
    }

private:
    enum class State { Outside, Type, Name, P3, P4 };

    // Classifies the unit at m_i as an opener, a closer or neither before the current state acts
    // on it. In HTML mode a literal '>' closes only a token opened by the literal '<' of "<I:",
    // while "&gt;" closes any token.
    void step()
    {
        const QChar c = m_s.at(m_i);
        qsizetype len = 1;
        bool open = false;
        bool close = false;
        if (m_html) {
            if (startsAt(m_s, m_i, u"&lt;")) {
                len = 4;
                open = true;
            } else if (startsAt(m_s, m_i, u"&gt;")) {
                len = 4;
                close = true;
            } else if (startsAt(m_s, m_i, u"<I:")) {
                open = true; // the "I:" that follows is read as TYPE and separator
            } else {
                close = c == u'>' && m_literalOpen;
            }
        } else {
            open = c == u'<';
            close = c == u'>';
        }
        const QString current = m_s.mid(m_i, len);
        m_i += len;
        const bool single = len == 1;
        // A four-character delimiter is never blank, and a newline does not count as blank here.
        const bool blank = single && (c == u' ' || c == u'\r' || c == u'\t');
        // Only the unit right after an opener sees justOpened as true, so "<<" restarts a token
        // but "<a<" does not.
        const bool justOpened = m_justOpened;
        m_justOpened = false;

        switch (m_state) {
        case State::Outside:
            if (open) {
                m_whole = current;
                // m_start points at the opener's first character: for "Dear <i:x>" it is 5.
                m_start = m_i - len;
                m_state = State::Type;
                m_justOpened = true;
                // Records whether the literal '<' of "<I:" opened the token, the only case in
                // which a literal '>' may close it in HTML mode.
                m_literalOpen = m_html && single;
            }
            return;
        case State::Type:
            if (single && c == u':')
                return advance(State::Name);
            // A '>' before the first ':' ends the attempt even in HTML mode, as does a blank or an
            // escaped closer.
            if (blank || (single && c == u'>') || close)
                return abandon();
            if (open && justOpened) {
                // "<<i:x>": the token starts again at the second opener, so its
                // text is found in the template ("&lt;<I:x&gt;" too).
                m_whole = current;
                m_start = m_i - len;
                m_justOpened = true;
                m_literalOpen = m_html && single;
                return;
            }
            // In HTML mode a '<' that does not open a token begins a tag, which is kept out of the
            // TYPE.
            if (!open && isTagStart(single, c))
                return skipTag();
            return append(0, current);
        case State::Name:
        case State::P3:
            if (single && c == u':')
                return advance(m_state == State::Name ? State::P3 : State::P4);
            [[fallthrough]];
        case State::P4:
            if (close) {
                m_whole += current;
                return complete();
            }
            // A blank anywhere after the first ':' also means the text is not a token.
            if (blank)
                return abandon();
            if (isTagStart(single, c))
                return skipTag();
            // Part index 1 is NAME, 2 is P3 and 3 is P4.
            return append(m_state == State::Name ? 1 : (m_state == State::P3 ? 2 : 3), current);
        }
    }

    bool isTagStart(bool single, QChar c) const { return m_html && single && c == u'<'; }

    void advance(State next)
    {
        // The separator goes into the whole text but into no part.
        m_whole += u':';
        m_state = next;
    }

    void append(int part, const QString& current)
    {
        m_parts[part] += current;
        m_whole += current;
    }

    // An HTML tag inside a token belongs to its whole text only; a tag that
    // never closes leaves the token open to the end, where it is dropped.
    void skipTag()
    {
        // m_i has already moved past the '<', so the tag starts one back. A tag such as "<b>" adds
        // three characters to VARIABLE and none to any part.
        const qsizetype start = m_i - 1;
        const qsizetype end = m_s.indexOf(u'>', m_i);
        if (end < 0) {
            m_i = m_s.size();
            return;
        }
        m_whole += QStringView(m_s).mid(start, end - start + 1);
        m_i = end + 1;
    }

    void complete()
    {
        VarQItem item;
        item.VARIABLE = m_whole;
        // The parts are cut to their field widths, but VARIABLE keeps the full text so it can
        // still be found in the template. A NAME of 40 characters stores only its first 35.
        item.PARAM1 = m_parts[0].left(10);
        item.PARAM2 = m_parts[1].left(35);
        item.PARAM3 = m_parts[2].left(20);
        item.PARAM4 = m_parts[3].left(20);
        item.START = m_start;
        m_out.push_back(std::move(item));
        // Resets the state so the next opener starts a fresh token.
        abandon();
    }

    void abandon()
    {
        m_state = State::Outside;
        m_whole.clear();
        for (QString& p : m_parts)
            p.clear();
        m_literalOpen = false;
    }

    const QString m_s;
    const bool m_html;
    qsizetype m_i = 0;
    State m_state = State::Outside;
    QString m_whole;
    qsizetype m_start = 0;
    std::array<QString, 4> m_parts;
    bool m_literalOpen = false;
    bool m_justOpened = false;
    VarQ m_out;
};

} // namespace

VarQ scanTemplate(const QString& text, bool html)
{
    return Scanner(text, html).run();
}

bool isEmptyValue(const QString& value)
{
    const QString v = withoutTrailingBlanks(value);
    // "no", "No" and "NO " are empty; " 0" and "00" are not.
    return v.isEmpty() || v == u"0" || v.compare(u"NO", Qt::CaseInsensitive) == 0;
}

TokenEffect tokenEffect(const QString& type, const QString& value)
{
    // Type matching ignores case, so "i" and "I" both insert.
    const QString t = type.toUpper();
    if (t == u"I")
        return TokenEffect::Insert;
    if (t == u"MULTI")
        return TokenEffect::Repeat;
    // For E an empty value removes the block and a filled one only the token; N is the reverse. N
    // with "Smith": empty is false and (t == E) is false, they are equal, so the result is
    // RemoveBlock.
    const bool empty = isEmptyValue(value);
    if (t == u"E" || t == u"N")
        return empty == (t == u"E") ? TokenEffect::RemoveBlock : TokenEffect::RemoveToken;
    // PE and PN follow the same rule but remove the paragraph, never a table row.
    if (t == u"PE" || t == u"PN")
        return empty == (t == u"PE") ? TokenEffect::RemoveParagraph : TokenEffect::RemoveToken;
    return TokenEffect::Keep;
}

std::optional<QString> explanation(const QString& type, const QString& description)
{
    const QString t = type.toUpper();
    const QString d = withoutTrailingBlanks(description);
    // An insert is explained by its description in angle brackets: "Matter name" gives "<Matter
    // name>".
    if (t == u"I")
        return u'<' + d + u'>';
    if (t == u"E")
        return QStringLiteral("<Remove if ") + d + QStringLiteral(" has no value>");
    if (t == u"N")
        return QStringLiteral("<Remove line if ") + d + QStringLiteral(" has value>");
    if (t == u"PE")
        return QStringLiteral("<Remove paragraph if ") + d + QStringLiteral(" has no value>");
    if (t == u"PN")
        return QStringLiteral("<Remove paragraph if ") + d + QStringLiteral(" has value>");
    return std::nullopt;
}

QString multiExplanation(const QString& multiDescription)
{
    return QStringLiteral("<Repeat row for every ") + withoutTrailingBlanks(multiDescription) + u'>';
}

} // namespace zarn
