/*
 * Exercises LetterGeneratorClass as it merges field tokens into email HTML, plain text, XML form
 * data and document values, using a catalogue of Fields records written to a temporary Fields.dat.
 * The fixture binds formula names to its own members by address, so a test changes the data by
 * assigning those members before merging. Most tests drive mergeText end to end and check the
 * merged text, the prompts held by the test prompt recorder and the progress lines from the
 * description sink. Where a test needs intermediate state, it calls the separate steps directly:
 * ScanVariables, checkVariables, EvaluateVariables, ProcessText and FormatValue.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "documents/engine/LetterGeneratorClass.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"

using namespace zarn;
using Destination = LetterGeneratorClass::Destination;

namespace {

// A generator whose catalogue (Fields.dat in a temporary folder) names a few
// fields over the records of one matter, as the practice-data generator binds
// them. It answers one special field and explains one multi.
class Generator final : public LetterGeneratorClass {
public:
    // Answers only the name "invoice", in any case, with a fixed path and returns false for every
    // other name. The subject line in TextsAndFormDataGetTheirOwnEscaping shows this answer
    // replacing <i:invoice>, which has no catalogue record.
    bool EvaluateSpecialField(const QString& name, QString& value) override
    {
        if (name.compare(u"invoice", Qt::CaseInsensitive) != 0)
            return false;
        value = QStringLiteral("/docs/Inv 00000012.doc");
        return true;
    }

protected:
    // Only "wip" has a description; explain mode prints it as "Repeat row for every Work in
    // progress".
    std::optional<QString> multiDescription(const QString& name) const override
    {
        if (name.compare(u"wip", Qt::CaseInsensitive) == 0)
            return QStringLiteral("Work in progress");
        return std::nullopt;
    }
};

class LetterGeneratorTest : public ::testing::Test {
protected:
    // The Fields location is set before the ThreadContext is made and before any record is
    // inserted, so the records land in the temporary Fields.dat.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetTableLocation(Fields::table(), m_dir.filePath(QStringLiteral("Fields.dat")));
        m_ctx = std::make_unique<ThreadContext>();
        addField("m-mat", "MAT:ShortName", "Matter name");
        addField("m-ref", "MAT:Reference", "Your reference");
        addField("m-fee", "MAT:FeeEstimate", "Fee estimate", "n$12.2");
        addField("i-date", "INV:InvoiceDate", "Invoice date", "d6");
        addField("f-name", "CON:ContactName", "Firm name");
        addField("m-gst", "MAT:GSTType", "GST type");
        addField("m-text", "MAT:Text", "Matter text");
        // The formula ends in an operator. The formula-error test shows it quoted as
        // "MAT:ShortName &", and explain mode shows it is never evaluated there.
        addField("m-bad", "MAT:ShortName & ", "Broken formula");
        // Runs the bound PromptForEntry stub, whose call count in prompts tells each test whether
        // formulas were evaluated.
        addField("m-ask", "PromptForEntry('1','@s20','Amount')", "Amount asked");
        // A long name that must be found whole inside a token that also carries its own format.
        addField("matter-fee-estimate-as-agreed-today", "MAT:FeeEstimate", "Agreed fee");

        gen.Init(false, *m_ctx, m_dir.path(), 1);
        // Each binding holds a member's address, so reassigning firmName or text in a test changes
        // the merged value without rebinding.
        ExpressionEvaluator& names = gen.names();
        names.bind(QStringLiteral("MAT:ShortName"), &shortName);
        names.bind(QStringLiteral("MAT:Reference"), &reference);
        names.bind(QStringLiteral("MAT:FeeEstimate"), &fee);
        names.bind(QStringLiteral("INV:InvoiceDate"), &invoiceDate);
        names.bind(QStringLiteral("CON:ContactName"), &firmName);
        names.bind(QStringLiteral("MAT:GSTType"), &gstType);
        names.bind(QStringLiteral("MAT:Text"), &text);
        // The three-argument stub never prompts: it counts the call and returns "42".
        names.bindFunction(QStringLiteral("PromptForEntry"), 3, [this](const QStringList&) {
            ++prompts;
            return QStringLiteral("42");
        });
        // Collects progress text. A merge begins with "Scanning for Variables", "Locating Data"
        // and "Setting Values", and an HTML merge ends with "Email Generated!".
        gen.setDescriptionSink([this](const QString& d) { descriptions << d; });
    }

    // Undoes SetUp in reverse order: the context goes first, then the Fields location is reset to
    // an empty path. The temporary folder is removed later, when the members are destroyed.
    void TearDown() override
    {
        m_ctx.reset();
        SetTableLocation(Fields::table(), QString());
    }

    // Inserts one primed record per call, where an empty format means no DEFAULTFORMAT. A failed
    // ASSERT returns only from this helper, so SetUp carries on.
    void addField(const char* name, const char* formula, const char* description, const char* format = "")
    {
        auto& fm = m_ctx->file<Fields>();
        Fields f = fm.prime();
        f.Name = QString::fromUtf8(name);
        f.FORMULA = QString::fromUtf8(formula);
        f.Description = QString::fromUtf8(description);
        f.DEFAULTFORMAT = QString::fromUtf8(format);
        ASSERT_TRUE(fm.insert(f));
    }

    // Each shown prompt reads as "title|text", as the expectations below show.
    static QStringList shown() { return test::prompts().shown(); }

    QTemporaryDir m_dir;
    std::unique_ptr<ThreadContext> m_ctx;
    Generator gen;
    QString shortName = QStringLiteral("Alpha v Beta");
    QString reference;
    // 123450 with two decimal places is 1234.50, which the catalogue format "n$12.2" prints as
    // $1,234.50.
    Decimal fee{123450, 2};
    int32_t invoiceDate = DateTime::fromYmd(2007, 3, 5);
    QString firmName = QStringLiteral("O'Brien & \"Co\" <Legal>");
    // Zero here and the empty reference are the "no value" cases. <e:m-ref> marks its paragraph
    // for removal, while <n:m-gst> simply disappears.
    uint8_t gstType = 0;
    // The CRLF and "^c" show how each destination passes or escapes line breaks and carets.
    QString text = QStringLiteral("Level 1\r\n2 Main St ^c");
    int prompts = 0;
    QStringList descriptions;
};

} // namespace

TEST_F(LetterGeneratorTest, MergesAnHtmlEmailBodyAndItsPlainTextForm)
{
    // Tokens in the HTML are written as escaped entities. The raw <I:M-MAT> is filled as well, but
    // the raw <e:m-ref> at the end stays as literal text.
    const QString htmlTemplate =
        QStringLiteral("<p>Dear &lt;i:f-name&gt;,</p>\r\n"
                       "<p>Re: <b>&lt;i:m-mat:u&gt;</b> (<I:M-MAT>)</p>\r\n"
                       "<p>&lt;e:m-ref&gt;Your reference: &lt;i:m-ref&gt;</p>\r\n"
                       "<p>&lt;n:m-gst&gt;Our fee estimate is &lt;i:m-fee&gt; as at &lt;i:i-date:d:8&gt;.</p>\r\n"
                       "<p>&lt;pn:m-mat&gt;Matter to be confirmed. <e:m-ref></p>");
    QString html = htmlTemplate;
    // The empty reference under e and the non-empty matter name under pn each leave " !!remove
    // para!!" and raise an Information prompt.
    ASSERT_EQ(gen.mergeText(html, Destination::Html), Level::Done);
    EXPECT_EQ(html, QStringLiteral("<p>Dear O'Brien &amp; &quot;Co&quot; &lt;Legal&gt;,</p>\r\n"
                                   "<p>Re: <b>ALPHA V BETA</b> (Alpha v Beta)</p>\r\n"
                                   "<p> !!remove para!!Your reference: </p>\r\n"
                                   "<p>Our fee estimate is $1,234.50 as at 5 Mar 2007.</p>\r\n"
                                   "<p> !!remove para!!Matter to be confirmed. <e:m-ref></p>"));
    EXPECT_EQ(shown(), (QStringList{
                           "Generate Letters|Paragraph for variable &lt;e:m-ref&gt; needs to be removed",
                           "Generate Letters|Paragraph for variable &lt;pn:m-mat&gt; needs to be removed",
                       }));
    for (const PromptMessage& m : test::prompts().messages())
        EXPECT_EQ(m.icon, Icon::Information);
    EXPECT_EQ(descriptions.mid(0, 3), (QStringList{"Scanning for Variables", "Locating Data", "Setting Values"}));
    EXPECT_TRUE(descriptions.contains(QStringLiteral("Insert value for <I:M-MAT> -> Alpha v Beta")));
    EXPECT_EQ(descriptions.last(), QStringLiteral("Email Generated!"));

    // The plain-text form of the same template: tokens in plain delimiters,
    // where the literal "<e:m-ref>" now is a token too (and every occurrence
    // of a token is replaced at once).
    test::prompts().clear();
    // SimplifyHtml turns each paragraph into a leading CRLF pair, drops tags and unescapes
    // entities. The trailing <e:m-ref> therefore becomes a real token and adds a third removal
    // prompt.
    QString plain = LetterGeneratorClass::SimplifyHtml(htmlTemplate, 1);
    ASSERT_EQ(plain, QStringLiteral("\r\n\r\nDear <i:f-name>,"
                                    "\r\n\r\nRe:<i:m-mat:u> (<I:M-MAT>)"
                                    "\r\n\r\n<e:m-ref>Your reference: <i:m-ref>"
                                    "\r\n\r\n<n:m-gst>Our fee estimate is <i:m-fee> as at <i:i-date:d:8>."
                                    "\r\n\r\n<pn:m-mat>Matter to be confirmed. <e:m-ref>"));
    // In Text, the firm name's ampersand, quotes and angle brackets are inserted unescaped.
    ASSERT_EQ(gen.mergeText(plain, Destination::Text), Level::Done);
    EXPECT_EQ(plain, QStringLiteral("\r\n\r\nDear O'Brien & \"Co\" <Legal>,"
                                    "\r\n\r\nRe:ALPHA V BETA (Alpha v Beta)"
                                    "\r\n\r\n !!remove para!!Your reference: "
                                    "\r\n\r\nOur fee estimate is $1,234.50 as at 5 Mar 2007."
                                    "\r\n\r\n !!remove para!!Matter to be confirmed.  !!remove para!!"));
    EXPECT_EQ(shown(), (QStringList{
                           "Generate Letters|Paragraph for variable <e:m-ref> needs to be removed",
                           "Generate Letters|Paragraph for variable <pn:m-mat> needs to be removed",
                           "Generate Letters|Paragraph for variable <e:m-ref> needs to be removed",
                       }));
}

TEST_F(LetterGeneratorTest, TextsAndFormDataGetTheirOwnEscaping)
{
    // Every occurrence, in any case; form data is XML; a long token is found whole.
    QString form = QStringLiteral("<field name=\"firm\"><value><i:f-name></value></field>"
                                  "<value><I:F-NAME>/<i:matter-fee-estimate-as-agreed-today:n:$-17.2></value>");
    // XML escapes the apostrophe as &apos;, which HTML left as '. The token format ":n:$-17.2"
    // replaces the catalogue's "n$12.2" and still yields $1,234.50.
    ASSERT_EQ(gen.mergeText(form, Destination::Xml), Level::Done);
    EXPECT_EQ(form, QStringLiteral("<field name=\"firm\"><value>O&apos;Brien &amp; &quot;Co&quot; &lt;Legal&gt;"
                                   "</value></field><value>O&apos;Brien &amp; &quot;Co&quot; &lt;Legal&gt;"
                                   "/$1,234.50</value>"));
    QString subject = QStringLiteral("<i:f-name>: <i:m-text> <i:m-ask> <i:invoice>");
    // Text keeps the CRLF and "^c" from the matter text, and m-ask evaluates once, so the stub
    // runs once.
    ASSERT_EQ(gen.mergeText(subject, Destination::Text), Level::Done);
    EXPECT_EQ(subject, QStringLiteral("O'Brien & \"Co\" <Legal>: Level 1\r\n2 Main St ^c 42 /docs/Inv 00000012.doc"));
    EXPECT_EQ(prompts, 1);

    // Angle-bracket text without the type:name form is not a token. Nothing changes and no prompt
    // is shown.
    QString nothing = QStringLiteral("No tokens <here> at all");
    EXPECT_EQ(gen.mergeText(nothing, Destination::Text), Level::Done);
    EXPECT_EQ(nothing, QStringLiteral("No tokens <here> at all"));
    EXPECT_TRUE(test::prompts().messages().empty());
}

TEST_F(LetterGeneratorTest, AnUnknownFieldStopsBeforeAnyFormulaRunsOrTheTextChanges)
{
    // Every field is checked before any is evaluated. Because m-nope is unknown, m-ask never runs,
    // prompts stays 0 and the body is unchanged.
    const QString original = QStringLiteral("Dear <i:f-name>, <i:m-ask> <i:m-nope> <e:m-ref>");
    QString body = original;
    EXPECT_EQ(gen.mergeText(body, Destination::Text), Level::Failed);
    EXPECT_EQ(body, original);
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(shown(), QStringList{"Field Error|Invalid field : m-nope. The document has not been generated"});
    EXPECT_EQ(test::prompts().messages().front().icon, Icon::Information);
}

TEST_F(LetterGeneratorTest, AFormulaErrorStopsTheMergeWithItsMessage)
{
    // Entries are evaluated in order and stop at the first failure. m-mat evaluates, m-bad fails
    // with a Question prompt, and m-ask is never reached.
    const QString original = QStringLiteral("<i:m-mat> <i:m-bad> <i:m-ask>");
    QString body = original;
    EXPECT_EQ(gen.mergeText(body, Destination::Text), Level::Failed);
    EXPECT_EQ(body, original);
    EXPECT_EQ(prompts, 0); // the entries after the failed one stay unevaluated
    EXPECT_EQ(shown(), QStringList{"Generate Letter|An error occurred while trying to evaluate :||MAT:ShortName &"
                                   "||The formula ends where a value is expected|Please correct this as the "
                                   "document may be incorrect."});
    EXPECT_EQ(test::prompts().messages().front().icon, Icon::Question);
}

// A value goes in once, where its token stood: text in the data that reads
// like a token (the matter's own, an unknown one, a link) is printed as typed,
// and the template's own tokens after it are still filled.
TEST_F(LetterGeneratorTest, ValuesThatReadLikeTokensArePrintedAsTyped)
{
    // The data itself looks like tokens: a catalogue token, a bracketed link and an unknown token.
    firmName = QStringLiteral("<i:m-mat> & Co <https://example.com/x>");
    text = QStringLiteral("Costs per <i:nosuch> rule");
    struct Case {
        const char* name;
        QString templateText;
        Destination destination;
        QString merged;
    } cases[] = {
        {"text", QStringLiteral("For <i:f-name>: <i:m-text>, re <i:m-mat> <i:f-name>"), Destination::Text,
         QStringLiteral("For <i:m-mat> & Co <https://example.com/x>: Costs per <i:nosuch> rule, re Alpha v Beta "
                        "<i:m-mat> & Co <https://example.com/x>")},
        {"html", QStringLiteral("<p>For &lt;i:f-name&gt; re &lt;i:m-mat&gt;</p>"), Destination::Html,
         QStringLiteral("<p>For &lt;i:m-mat&gt; &amp; Co &lt;https://example.com/x&gt; re Alpha v Beta</p>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString merged = c.templateText;
        // On failure the joined prompts are printed to explain why.
        ASSERT_EQ(gen.mergeText(merged, c.destination), Level::Done) << shown().join(u'|').toStdString();
        EXPECT_EQ(merged.toStdString(), c.merged.toStdString());
    }
    // No prompt at all, so the unknown token inside the data never raised a Field Error.
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'|').toStdString();
}

TEST_F(LetterGeneratorTest, MultisAndUnknownTypesFailInTextButTheOtherTokensAreApplied)
{
    QString body = QStringLiteral("<multi:wip> <x:m-mat> <i:m-mat>");
    VarQ queue;
    // The false argument is passed as the test shows. checkVariables accepts both the multi and
    // the x token because their names pass. ProcessText then fills the i token, reports the other
    // two and returns Failed with the partial result kept.
    gen.ScanVariables(body, queue, false);
    ASSERT_EQ(gen.checkVariables(queue), Level::Done);
    EXPECT_EQ(gen.ProcessText(body, queue), Level::Failed);
    EXPECT_EQ(body, QStringLiteral("<multi:wip> <x:m-mat> Alpha v Beta"));
    EXPECT_EQ(shown(),
              (QStringList{"Generate Letters|MULTI not supported", "Generate Letters|Unknown Variable type x"}));

    // A merge that fails leaves its text as it was.
    QString again = QStringLiteral("<x:m-mat> <i:m-mat>");
    // Unlike ProcessText, a failed mergeText leaves its input exactly as it was.
    EXPECT_EQ(gen.mergeText(again, Destination::Text), Level::Failed);
    EXPECT_EQ(again, QStringLiteral("<x:m-mat> <i:m-mat>"));
}

TEST_F(LetterGeneratorTest, ExplainModeDescribesEveryTokenAndRemovesNothing)
{
    // Explain mode replaces each token with a description built from its type and the catalogue
    // Description. It evaluates no formula, so m-bad raises no error and prompts stays 0.
    gen.GENERATEEXPLANATIONS = true;
    QString html = QStringLiteral("<p>&lt;i:m-mat&gt; &lt;e:m-ref&gt; &lt;n:m-gst&gt; &lt;pe:m-bad&gt; "
                                  "&lt;pn:m-ask&gt; &lt;multi:wip&gt;</p>");
    ASSERT_EQ(gen.mergeText(html, Destination::Html), Level::Done);
    EXPECT_EQ(html, QStringLiteral("<p>&lt;Matter name&gt; &lt;Remove if Your reference has no value&gt; "
                                   "&lt;Remove line if GST type has value&gt; "
                                   "&lt;Remove paragraph if Broken formula has no value&gt; "
                                   "&lt;Remove paragraph if Amount asked has value&gt; "
                                   "&lt;Repeat row for every Work in progress&gt;</p>"));
    EXPECT_TRUE(test::prompts().messages().empty());
    EXPECT_EQ(prompts, 0);

    QString unknown = QStringLiteral("<i:m-mat> <e:nope>");
    // Explain mode still checks names, so an unknown field fails the merge.
    EXPECT_EQ(gen.mergeText(unknown, Destination::Text), Level::Failed);
    EXPECT_EQ(shown(), QStringList{"Field Error|Invalid field : nope. The document has not been generated"});
}

TEST_F(LetterGeneratorTest, ValuesForADocumentKeepTheirLengthAndOnlyTheEnginesLineBreaks)
{
    // 600 characters is more than the 255 to which FormatValue cuts an uppercase value, so the
    // test also shows that document values are not shortened.
    text = QStringLiteral("say \"hi\"\r\nline ^c two\n") + QString(600, u'x');
    VarQ queue;
    gen.ScanVariables(QStringLiteral("<i:m-text> <e:m-ref> <x:m-mat>"), queue, false);
    // For a document, quotes are kept, CRLF and a lone LF both become ^l, and a caret is doubled.
    // VALUE keeps the raw text.
    ASSERT_EQ(gen.EvaluateVariables(queue, Destination::Document), Level::Done);
    EXPECT_EQ(queue[0].VALUE, text);
    EXPECT_EQ(queue[0].FORMATTEDVALUE, QStringLiteral("say \"hi\"^lline ^^c two^l") + QString(600, u'x'));
    EXPECT_EQ(queue[1].VALUE, QString());
    // The reference is empty, and the x token still gets its field's value here, even though
    // ProcessText reports that type as unknown.
    EXPECT_EQ(queue[2].VALUE, shortName); // a type the engine leaves alone still names a field
}

TEST_F(LetterGeneratorTest, FormatsValuesByTheirTokenOrTheCatalogue)
{
    // A date goes in as the decimal text of the fixture's int32_t.
    const QString date = QString::number(invoiceDate);
    struct Case {
        QString value, p3, p4, defaultFormat, expected;
    };
    // The token's letter and width in p3 and p4 override the catalogue default. With both empty,
    // the default applies, and with no format at all the value passes through untouched. The
    // letter's case changes the result, as in "n" against "N" with "_12.2". An uppercase "U" on
    // 300 characters returns 255.
    const std::vector<Case> cases = {
        {"  Alpha  ", "", "", "", "  Alpha  "}, // no format at all: unchanged, whole
        {date, "", "", "d6", "5/03/2007"},
        {date, "d", "06", "d8", "05/03/2007"},
        {date, "D", "8", "", "5 Mar 2007"},
        {"1234.5", "", "", "n$12.2", "$1,234.50"},
        {"1234.5", "n", "12.2", "n$12.2", "1,234.50"},
        {"1234.5", "N", "_12.2", "", "1234.50"},
        {"Alpha v Beta", "u", "", "", "ALPHA V BETA"},
        {"Alpha v Beta", "L", "", "n12.2", "alpha v beta"},
        {"  Alpha  ", "x", "", "", "Alpha"}, // an unknown letter: unchanged but left-justified
        {QString(300, u'a'), "U", "", "", QString(255, u'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.value.left(20) + u'/' + c.p3 + c.p4 + u'/' + c.defaultFormat).toStdString());
        EXPECT_EQ(gen.FormatValue(c.value, c.p3, c.p4, c.defaultFormat), c.expected);
    }
}
