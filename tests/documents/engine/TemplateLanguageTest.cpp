/*
 * Checks the template language's pieces one at a time. First, scanTemplate finds tokens in plain
 * text and in HTML text. Then isEmptyValue and tokenEffect decide what a token does with its
 * merged value. Last, explanation and multiExplanation give the texts shown for each token type.
 * Each scan is compared through described, which flattens every token into one string, so a whole
 * list of expected tokens reads as one QStringList and is checked for order and count at once.
 */
#include <vector>

#include <gtest/gtest.h>

#include <QStringList>

#include "documents/engine/TemplateLanguage.h"

using namespace zarn;

namespace {

// A token as "VARIABLE|TYPE|NAME|P3|P4".
QStringList described(const VarQ& q)
{
    // One line per token, in the order scanTemplate found them. Empty parameters still leave their
    // separators, so "<i:m-mat>" with no third or fourth part gives "<i:m-mat>|i|m-mat||".
    QStringList out;
    for (const VarQItem& v : q)
        out << QStringList{v.VARIABLE, v.PARAM1, v.PARAM2, v.PARAM3, v.PARAM4}.join(u'|');
    return out;
}

// One input to scanTemplate: the text, and whether it is scanned as HTML. In HTML, "&lt;" and
// "&gt;" can stand for the brackets, and tags inside a token are passed over, as "<i:na<b>me</b>>"
// gives the name "name". The last field is every token expected, written as described writes them,
// where {} means nothing in the text forms a token.
struct ScanCase {
    QString text;
    bool html;
    QStringList tokens;
};

} // namespace

TEST(TemplateLanguage, ScansTokensInPlainAndHtmlText)
{
    // A token of 60 characters whose name is longer than a catalogue name.
    const QString longName = QStringLiteral("a-catalogue-name-longer-than-thirty-five-letters").leftJustified(56, u'x');
    const QString longToken = QStringLiteral("<i:") + longName + u'>';
    // The 56 characters of padded name, plus "<i:" and ">", make 60. The assertion pins that, so
    // the long-token case checks a NAME cut to its first 35 characters while the found text keeps
    // all 60.
    ASSERT_EQ(longToken.size(), 60);
    // In plain mode, a tab, a carriage return or a blank inside a token abandons it, but a line
    // feed stays in the name. Each token keeps the text exactly as it appears in the template,
    // escapes and inner tags included, while its parameters are the cleaned parts.
    const std::vector<ScanCase> cases = {
        // Plain: Word bodies, headers, labels, form data, e-mail fields.
        {"Dear <i:m-mat>, re <I:M-MAT>.", false, {"<i:m-mat>|i|m-mat||", "<I:M-MAT>|I|M-MAT||"}},
        {"<e:a> and <e:a>", false, {"<e:a>|e|a||", "<e:a>|e|a||"}},
        {"<i:i-date:d:6>", false, {"<i:i-date:d:6>|i|i-date|d|6"}},
        {"<i:x:n:12.2:extra>", false, {"<i:x:n:12.2:extra>|i|x|n|12.2:extra"}}, // ":" belongs to P4
        {"<i:>", false, {"<i:>|i|||"}},                                         // an empty name
        {"<i :m-mat> <i:m mat> <ab> a<b", false, {}},                           // abandoned: blank, ">" in TYPE
        {"<i:x\tname> <i:x\rname> <i:x:d 6>", false, {}},
        {"<i:x\nname>", false, {"<i:x\nname>|i|x\nname||"}}, // a line feed is a character
        {"<<i:x>", false, {"<i:x>|i|x||"}},                  // second opener skipped
        {"<ab<i:x>", false, {"<ab<i:x>|ab<i|x||"}},          // a later "<" is TYPE
        {"<i:a <i:b>", false, {"<i:b>|i|b||"}},              // scanning goes on after a blank
        {"text <i:open", false, {}},                         // open at the end: dropped
        {"<i:x>   ", false, {"<i:x>|i|x||"}},
        {"&lt;i:x&gt;", false, {}},                                                    // escapes only in HTML mode
        {longToken, false, {QString(longToken + u"|i|" + longName.left(35) + u"||")}}, // kept whole, NAME 35
        // HTML mode: an HTML e-mail body.
        {"<p>&lt;i:m-mat&gt;</p>", true, {"&lt;i:m-mat&gt;|i|m-mat||"}},
        {"<p><I:m-mat> <i:m-mat&gt;</p>", true, {"<I:m-mat>|I|m-mat||", "<i:m-mat&gt;|i|m-mat||"}},
        {"<e:m-ref> <pe:m-ref> &lt;e:m-ref&gt;", true, {"&lt;e:m-ref&gt;|e|m-ref||"}}, // only I opens with "<"
        {"&lt;i:<b>m-</b>mat:<span style=\"x y\">u</span>&gt;",
         true,
         {"&lt;i:<b>m-</b>mat:<span style=\"x y\">u</span>&gt;|i|m-mat|u|"}},
        {"<i:na<b>me</b>>", true, {"<i:na<b>me</b>>|i|name||"}},
        {"&lt;i:m mat&gt; &lt;i:x> &lt;ab&gt;", true, {}}, // a literal ">" closes only "<I:"
        {"&lt;&lt;i:x&gt;", true, {"&lt;i:x&gt;|i|x||"}},
        {"&lt;<I:x&gt;", true, {"<I:x&gt;|I|x||"}}, // the text found is the template's
        {"&lt;i:x:d:6&gt;", true, {"&lt;i:x:d:6&gt;|i|x|d|6"}},
        {"<p><b>Dear</b> <a href=\"x\">you</a></p>", true, {}},
    };
    for (const ScanCase& c : cases) {
        // One loop runs every case, so the trace labels a failure with its input and mode.
        SCOPED_TRACE(c.text.toStdString() + (c.html ? " (HTML)" : ""));
        // Comparing whole lists checks duplicates too: "<e:a>" written twice must be found twice,
        // not merged into one token.
        EXPECT_EQ(described(scanTemplate(c.text, c.html)), c.tokens);
    }
}

TEST(TemplateLanguage, EmptyValuesAndWhatEachTokenDoes)
{
    // Empty means only the blank string, "0" or "no" in any letter case, each with trailing blanks
    // allowed.
    for (const char* v : {"", "   ", "0", "0  ", "no", "NO", "No  "}) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(isEmptyValue(QString::fromUtf8(v)));
    }
    // A leading blank, "0.00", "00", "none" or "n" counts as a value, so a token tied to it is
    // handled as having one.
    for (const char* v : {" 0", "0.00", "00", "none", "n", "yes"}) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(isEmptyValue(QString::fromUtf8(v)));
    }

    struct EffectCase {
        const char* type;
        const char* value;
        TokenEffect effect;
    };
    const std::vector<EffectCase> cases = {
        {"I", "", TokenEffect::Insert},
        {"i", "x", TokenEffect::Insert},
        {"E", "", TokenEffect::RemoveBlock},
        {"e", "x", TokenEffect::RemoveToken},
        {"N", "x", TokenEffect::RemoveBlock},
        {"n", "no", TokenEffect::RemoveToken},
        {"PE", "0", TokenEffect::RemoveParagraph},
        {"pe", " 0", TokenEffect::RemoveToken},
        {"PN", "x", TokenEffect::RemoveParagraph},
        {"Pn", "", TokenEffect::RemoveToken},
        {"MULTI", "", TokenEffect::Repeat},
        {"multi", "", TokenEffect::Repeat},
        {"X", "", TokenEffect::Keep},
        {"", "x", TokenEffect::Keep},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.value);
        EXPECT_EQ(tokenEffect(QString::fromUtf8(c.type), QString::fromUtf8(c.value)), c.effect);
    }
}

TEST(TemplateLanguage, ExplainTexts)
{
    const QString d = QStringLiteral("Matter name");
    // Each wording wraps the description in angle brackets. "n" gets the line wording, "PE" and
    // "pn" get the paragraph wording, and a type with nothing to explain gives nullopt rather than
    // an empty string.
    EXPECT_EQ(explanation(QStringLiteral("i"), d), QStringLiteral("<Matter name>"));
    EXPECT_EQ(explanation(QStringLiteral("E"), d), QStringLiteral("<Remove if Matter name has no value>"));
    EXPECT_EQ(explanation(QStringLiteral("n"), d), QStringLiteral("<Remove line if Matter name has value>"));
    EXPECT_EQ(explanation(QStringLiteral("PE"), d), QStringLiteral("<Remove paragraph if Matter name has no value>"));
    EXPECT_EQ(explanation(QStringLiteral("pn"), d), QStringLiteral("<Remove paragraph if Matter name has value>"));
    EXPECT_EQ(explanation(QStringLiteral("X"), d), std::nullopt);
    EXPECT_EQ(multiExplanation(QStringLiteral("Work in progress")),
              QStringLiteral("<Repeat row for every Work in progress>"));
}
