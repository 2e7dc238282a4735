// The HTML simplifier of the generator: an HTML e-mail body as plain text.

#include <vector>

#include <QSet>

#include "documents/engine/LetterGeneratorClass.h"
#include "framework/utility/UtilityClass.h"

namespace zarn {

namespace {

// A piece is either a text run (TAGNAME empty) or one recognised tag; SimplifyHtml uses TAGNAME to
// tell them apart.
struct HtmlPiece {
    QString HTMLPIECE; // a run of text, or one tag with its "<" and ">"
    QString TAGNAME;   // a tag's name in upper case; empty for text
};

// An empty string also counts as blank, so empty and space-only runs between tags never become
// pieces.
bool isBlank(const QString& s)
{
    for (const QChar c : s)
        if (c != u' ')
            return false;
    return true;
}

bool isRecognisedTag(const QString& upperName)
{
    // Built once on first call; each name is stored plain and with a leading "/" so closing tags
    // match too.
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char* n :
             {"HTML", "HEAD", "TITLE", "STYLE", "BODY", "BR",    "P",      "TABLE", "TR", "TD", "OL",   "UL", "LI",
              "B",    "I",    "BIG",   "FONT",  "S",    "SMALL", "STRIKE", "TT",    "U",  "A",  "SPAN", "DIV"}) {
            s.insert(QString::fromLatin1(n));
            s.insert(u'/' + QString::fromLatin1(n));
        }
        return s;
    }();
    return names.contains(upperName);
}

// Text runs and recognised tags, in document order. Line ends outside tags are
// dropped; an unrecognised tag stays inside its text run.
std::vector<HtmlPiece> splitHtml(const QString& text)
{
    std::vector<HtmlPiece> pieces;
    QString current;
    bool inTag = false;
    bool inName = false;
    QString name;
    qsizetype tagStart = 0;
    for (const QChar c : text) {
        if (!inTag) {
            if (c == u'<') {
                inTag = true;
                inName = true;
                name.clear();
                // Marks where the tag begins inside the pending run, so the text before it can be
                // split off if the tag is recognised.
                tagStart = current.size();
                current += c;
            } else if (c != u'\r' && c != u'\n') {
                current += c;
            }
            continue;
        }
        current += c;
        // The name ends at the first space or ">", so "<p class=x>" yields "p".
        if (inName && (c == u' ' || c == u'>'))
            inName = false;
        else if (inName)
            name += c;
        if (c != u'>')
            continue;
        inTag = false;
        const QString upper = name.toUpper();
        // An unrecognised tag stays in the pending run and later comes out as literal text.
        if (!isRecognisedTag(upper))
            continue;
        const QString before = current.left(tagStart);
        if (!isBlank(before))
            pieces.push_back({before, {}});
        pieces.push_back({current.mid(tagStart), upper});
        current.clear();
    }
    if (!isBlank(current))
        pieces.push_back({current, {}});
    return pieces;
}

} // namespace

QString LetterGeneratorClass::SimplifyHtml(const QString& text, int mode)
{
    // Any mode other than 1 returns the text unchanged.
    if (mode != 1)
        return text;
    QString out;
    for (const HtmlPiece& piece : splitHtml(text)) {
        // Spaces trailing the output are trimmed before each piece, so a line break never follows
        // spaces.
        while (out.endsWith(u' '))
            out.chop(1);
        if (piece.TAGNAME.isEmpty()) {
            // Only "&lt;" and "&gt;" are decoded; other entities stay as written.
            out += UtilityClass::ReplaceText(UtilityClass::ReplaceText(piece.HTMLPIECE, QStringLiteral("&lt;"),
                                                                       QStringLiteral("<")),
                                             QStringLiteral("&gt;"), QStringLiteral(">"));
        } else if (piece.TAGNAME == u"BR") {
            out += QStringLiteral("\r\n");
        } else if (piece.TAGNAME == u"P") {
            // Recognised tags other than BR and P, closing ones included, add nothing.
            out += QStringLiteral("\r\n\r\n");
        }
    }
    return out;
}

} // namespace zarn
