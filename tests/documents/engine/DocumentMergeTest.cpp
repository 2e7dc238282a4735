/*
 * Drives a LetterGeneratorClass against a control made by the test office and checks the merged
 * text it reads back. Each test writes a flat document template, opens it through the generator's
 * word-processor handler, runs ProcessDocumentBody and sometimes ProcessHeadersAndFooters, then
 * compares the body, header or footer text and the recorded prompts. Field values live in fixture
 * strings bound by formula name, so a test changes them before it processes a document. Repeated
 * rows take their records from TextRows. SetUp must point the Fields table at a temporary folder
 * before the context is made, and TearDown undoes this in reverse order.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "documents/engine/LetterGeneratorClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TestOffice.h"

using namespace zarn;

namespace {

// A letter template as a flat text document: tokens in paragraphs, in a table
// and in the page's header and footer.
QByteArray letterTemplate(const QByteArray& body, const QByteArray& styles = {})
{
    return test::TestOffice::flatDocument(styles,
                                          R"(<style:master-page style:name="Standard" style:page-layout-name="pm1">
<style:header><text:p>Matter &lt;i:matter&gt; &lt;e:ref&gt;</text:p></style:header>
<style:footer><text:p>For &lt;I:name&gt;&lt;multi:wip&gt;</text:p></style:footer>
</style:master-page>
)",
                                          body);
}

QByteArray cell(const QByteArray& paragraphs)
{
    // Cells are always string-valued, so the reader gives each cell's paragraphs as text and tabs
    // join the cells of a row.
    return "<table:table-cell office:value-type=\"string\">" + paragraphs + "</table:table-cell>";
}

// The records of a repeated row: each one sets the bound text in turn.
class TextRows final : public MultiView {
public:
    // The bound string is written through a pointer, so the caller must keep it alive for as long
    // as the view is in use.
    TextRows(QString* into, QStringList rows) : m_into(into), m_rows(std::move(rows)) {}
    bool open(const QString&, const QString&) override
    {
        // Rewinding here lets the same view give all its records again each time the generator
        // opens it.
        m_at = 0;
        return true;
    }
    bool next() override
    {
        // When the list is empty the first call returns false and the bound text is left as it
        // was.
        if (m_at >= m_rows.size())
            return false;
        *m_into = m_rows.at(m_at++);
        return true;
    }

private:
    QString* m_into;
    QStringList m_rows;
    qsizetype m_at = 0;
};

// Each token paragraph checks one rule against the fixture values, where the reference is empty
// and the matter is set. Read against the expected text, e and pe drop their paragraph when the
// field is empty, and n and pn drop it when the field has a value. In a table cell, e drops the
// whole row (Search fee) while pe drops only its own paragraph (Draft).
const QByteArray kBody = R"(<text:p>Dear &lt;I:name&gt;,</text:p>
<text:p>Your reference &lt;i:ref&gt;&lt;e:ref&gt;</text:p>
<text:p>Re: &lt;i:matter&gt;&lt;e:matter&gt;</text:p>
<text:p>Nothing owing&lt;n:ref&gt;</text:p>
<text:p>Costs are due&lt;n:matter&gt;</text:p>
<text:p>Only without a reference&lt;pe:ref&gt;</text:p>
<text:p>Only with a reference&lt;pn:ref&gt;</text:p>
<text:p>Long: &lt;i:long&gt;</text:p>
<text:p>Odd: &lt;i:odd&gt;</text:p>
<text:p>Kept &lt;x:matter&gt; as written</text:p>
<table:table table:name="Costs"><table:table-column table:number-columns-repeated="2"/>
<table:table-row>)" + cell("<text:p>Item</text:p>")
                         + cell("<text:p>Matter</text:p>") + R"(</table:table-row>
<table:table-row>)" + cell("<text:p>Search fee&lt;e:ref&gt;</text:p>")
                         + cell("<text:p>10</text:p>") + R"(</table:table-row>
<table:table-row>)" + cell("<text:p>Filing&lt;n:ref&gt;</text:p>")
                         + cell("<text:p>&lt;i:matter&gt;</text:p>") + R"(</table:table-row>
<table:table-row>)" + cell("<text:p>Advice</text:p><text:p>Draft&lt;pe:ref&gt;</text:p>")
                         + cell("<text:p>30</text:p>") + R"(</table:table-row>
</table:table>
<text:p>Yours, &lt;i:name&gt;</text:p>
)";

class DocumentMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // This is set before the ThreadContext is made, so the context's Fields file is the one in
        // the temporary folder.
        SetTableLocation(Fields::table(), m_dir.filePath(QStringLiteral("Fields.dat")));
        m_ctx = std::make_unique<ThreadContext>();
        addField("name", "CON:Name");
        addField("matter", "MAT:ShortName");
        addField("ref", "MAT:Reference");
        addField("long", "MAT:Text");
        addField("odd", "MAT:Note");
        // The last argument picks the processor. Here it is 1, the Word control, as the Case
        // comment in the one-call test says.
        gen.Init(false, *m_ctx, m_dir.path(), 1);
        // Binding by formula name points each field at a fixture member, so a test only has to
        // assign the member.
        ExpressionEvaluator& names = gen.names();
        names.bind(QStringLiteral("CON:Name"), &name);
        names.bind(QStringLiteral("MAT:ShortName"), &matter);
        names.bind(QStringLiteral("MAT:Reference"), &reference);
        names.bind(QStringLiteral("MAT:Text"), &longText);
        names.bind(QStringLiteral("MAT:Note"), &odd);

        test::TestOffice& office = test::TestOffice::get();
        // Clearing the office first keeps one test's documents and messages from reaching the
        // next.
        office.clear();
        gen.WPHANDLER->WORDCONTROL = office.make(gen.WPHANDLER->CREATE_WORD);
        // If the control cannot start, every test fails here instead of failing later on a null
        // control.
        ASSERT_EQ(gen.StartWordProcessor(), Level::Done);
    }

    void TearDown() override
    {
        gen.WPHANDLER->CloseDoc();
        gen.StopWordProcessor();
        // Stopping must release the control. A pointer left behind would reach an office that has
        // already shut down.
        EXPECT_FALSE(gen.WPHANDLER->WORDCONTROL);
        // Any message the office recorded during the test counts as a failure.
        EXPECT_TRUE(test::TestOffice::get().messages().isEmpty())
            << test::TestOffice::get().messages().join(u'|').toStdString();
        // The context is dropped before the table location is cleared, the reverse of SetUp.
        m_ctx.reset();
        SetTableLocation(Fields::table(), QString());
    }

    void addField(const char* fieldName, const char* formula)
    {
        auto& fm = m_ctx->file<Fields>();
        // prime gives a blank record with defaults, so only the name and the formula are set.
        Fields f = fm.prime();
        f.Name = QString::fromUtf8(fieldName);
        f.FORMULA = QString::fromUtf8(formula);
        ASSERT_TRUE(fm.insert(f));
    }

    void open(const QString& fileName, const QByteArray& body, const QByteArray& styles = {})
    {
        const QString file = test::TestOffice::get().writeFile(fileName, letterTemplate(body, styles));
        // isTrue only accepts the control's own true value, so a failed open stops the test here.
        ASSERT_TRUE(gen.WPHANDLER->isTrue(gen.WPHANDLER->CreateDoc(file)));
    }

    // Each entry reads as "title|text", as the expected lists show.
    static QStringList shown() { return test::prompts().shown(); }

    QTemporaryDir m_dir;
    std::unique_ptr<ThreadContext> m_ctx;
    LetterGeneratorClass gen;
    QString name = QStringLiteral("Ann Lee");
    QString matter = QStringLiteral("Alpha v Beta");
    QString reference;
    QString longText;
    QString odd = QStringLiteral("He said \"stop\" ^c ^& 'now'\r\nSecond line");
};

TEST_F(DocumentMergeTest, FillsTheBodyATableAndTheHeadersThroughTheWordControl)
{
    // This builds 600 letters that cycle a to z. Index 249 is 249 % 26 = 15, a 'p', which the next
    // line turns into a caret.
    for (int i = 0; i < 600; ++i)
        longText += QChar(u'a' + i % 26);
    longText[249] = u'^'; // a caret where a piece would have been cut
    open(QStringLiteral("Letter.fodt"), kBody);

    ASSERT_EQ(gen.ProcessDocumentBody(), Level::Done);
    EXPECT_EQ(gen.ProcessHeadersAndFooters(), Level::Done);

    WordProcessorClass& wp = *gen.WPHANDLER;
    const QString body = wp.ReadText(0, 0);
    const QString expected = QStringLiteral("Dear Ann Lee,\n"
                                            "Re: Alpha v Beta\n"
                                            "Nothing owing\n"
                                            "Only with a reference\n"
                                            "Long: ")
                             + longText
                             + QStringLiteral("\n"
                                              "Odd: He said \"stop\" ^c ^& 'now'\nSecond line\n"
                                              "Kept <x:matter> as written\n"
                                              "Item\tMatter\n"
                                              "Filing\tAlpha v Beta\n"
                                              // the cell's last paragraph goes, its mark stays
                                              "Advice\n\t30\n"
                                              "Yours, Ann Lee");
    // Comparing std::string values makes gtest print both texts whole when they differ.
    EXPECT_EQ(body.toStdString(), expected.toStdString());
    // The arguments ask for page 1. The true read gives the header and the false read gives the
    // footer.
    EXPECT_EQ(wp.ReadHeaderFooterText(1, true, 1), QStringLiteral("Matter Alpha v Beta <e:ref>"));
    EXPECT_EQ(wp.ReadHeaderFooterText(1, false, 1), QStringLiteral("For Ann Lee<multi:wip>"));
    // The E token of the header and the multi of the footer stay, with one message each.
    EXPECT_EQ(shown(), (QStringList{"Generate Letters|Multi Fields are not supported in Headers and Footers",
                                    "Generate Letters|E Fields are not supported in Headers and Footers"}));

    // Kept for a look at the merged letter.
    if (const QByteArray keep = qgetenv("ZARN_KEEP_MERGED"); !keep.isEmpty())
        wp.SaveDoc(QString::fromLocal8Bit(keep), false);
}

// Values are put in once, as typed: a value that reads like a token is never
// taken for the template's own text, in the body, a header, a footer or the
// rows of a repeated block, and an unknown name in a value stops nothing.
TEST_F(DocumentMergeTest, ValuesThatReadLikeTokensArePrintedAsTyped)
{
    // Each value holds a known token, an unknown name and an angle-bracketed link. None of them
    // may be expanded, and the unknown name must not fail the merge the way an unknown name in the
    // template does.
    name = QStringLiteral("<i:matter> & <i:nosuch> <https://example.com/a>");
    matter = QStringLiteral("Alpha <i:name> v Beta");
    QString item;
    // The multi is registered under WIP for the table named Work. The three rows include one that
    // reads like a token, so a repeated row is checked too.
    gen.AddMulti(QStringLiteral("WIP"), QStringLiteral("Work"),
                 std::make_shared<TextRows>(&item, QStringList{QStringLiteral("Costs per <i:nosuch> rule"),
                                                               QStringLiteral("<i:matter>"), QStringLiteral("Plain")}),
                 {}, {}, nullptr, false);
    // The field is added after SetUp's Init, and the expected output shows the generator still
    // resolves it.
    addField("item", "WIP:Item");
    gen.names().bind(QStringLiteral("WIP:Item"), &item);
    // The table's only row is the repeated one.
    open(QStringLiteral("Data.fodt"), R"(<text:p>Dear &lt;I:name&gt;, re &lt;i:matter&gt;</text:p>
<table:table table:name="Work"><table:table-column table:number-columns-repeated="2"/>
<table:table-row>)" + cell("<text:p>&lt;multi:wip&gt;&lt;i:item&gt;</text:p>")
                                          + cell("<text:p>&lt;i:matter&gt;</text:p>") + R"(</table:table-row>
</table:table>
<text:p>Yours, &lt;i:name&gt;</text:p>)");

    ASSERT_EQ(gen.ProcessDocumentBody(), Level::Done) << shown().join(u'\n').toStdString();
    EXPECT_EQ(gen.ProcessHeadersAndFooters(), Level::Done);

    WordProcessorClass& wp = *gen.WPHANDLER;
    EXPECT_EQ(wp.ReadText(0, 0).toStdString(),
              "Dear <i:matter> & <i:nosuch> <https://example.com/a>, re Alpha <i:name> v Beta\n"
              "Costs per <i:nosuch> rule\tAlpha <i:name> v Beta\n"
              "<i:matter>\tAlpha <i:name> v Beta\n"
              "Plain\tAlpha <i:name> v Beta\n"
              "Yours, <i:matter> & <i:nosuch> <https://example.com/a>");
    // The header's <i:matter> gets the matter value as typed, and the <i:name> inside that value
    // stays literal.
    EXPECT_EQ(wp.ReadHeaderFooterText(1, true, 1), QStringLiteral("Matter Alpha <i:name> v Beta <e:ref>"));
    EXPECT_EQ(wp.ReadHeaderFooterText(1, false, 1),
              QStringLiteral("For <i:matter> & <i:nosuch> <https://example.com/a><multi:wip>"));
    EXPECT_EQ(shown(), (QStringList{"Generate Letters|Multi Fields are not supported in Headers and Footers",
                                    "Generate Letters|E Fields are not supported in Headers and Footers"}));
}

// A repeated row that is its table's only row repeats as any other; without
// records the table goes with it.
TEST_F(DocumentMergeTest, ATableOfOnlyTheRepeatedRowRepeatsItOrGoes)
{
    QString item;
    // The view is kept through a shared pointer so the test can swap its rows after registration.
    auto rows = std::make_shared<TextRows>(&item, QStringList{QStringLiteral("One"), QStringLiteral("Two")});
    // The row is registered once. The second document reuses it with no rows, which tests that the
    // table goes as well as the row.
    gen.AddMulti(QStringLiteral("WIP"), QStringLiteral("Work"), rows, {}, {}, nullptr, false);
    addField("item", "WIP:Item");
    gen.names().bind(QStringLiteral("WIP:Item"), &item);
    const QByteArray body = R"(<text:p>Before</text:p>
<table:table table:name="Work"><table:table-column table:number-columns-repeated="2"/>
<table:table-row>)" + cell("<text:p>&lt;multi:wip&gt;&lt;i:item&gt;</text:p>")
                            + cell("<text:p>&lt;i:matter&gt;</text:p>") + R"(</table:table-row>
</table:table>
<text:p>After</text:p>)";
    WordProcessorClass& wp = *gen.WPHANDLER;
    open(QStringLiteral("OnlyRow.fodt"), body);
    ASSERT_EQ(gen.ProcessDocumentBody(), Level::Done);
    // There are two records, so the one row becomes two. The i:matter cell repeats the same value
    // in each copy.
    EXPECT_EQ(wp.ReadText(0, 0), QStringLiteral("Before\nOne\tAlpha v Beta\nTwo\tAlpha v Beta\nAfter"));
    wp.CloseDoc();

    *rows = TextRows(&item, {});
    open(QStringLiteral("NoRows.fodt"), body);
    ASSERT_EQ(gen.ProcessDocumentBody(), Level::Done);
    // With no records the only row goes, and its table goes with it, leaving the paragraphs around
    // it side by side.
    EXPECT_EQ(wp.ReadText(0, 0), QStringLiteral("Before\nAfter"));
}

// Each copy of a repeated table row holds what the pattern row holds, as the
// copies made by pasting it round by round (call by call) hold it: a value
// that is its cell's whole text, or with text around it, a cell without a
// token, an empty one, a cell in bold (which every copy keeps), in part
// bold, or with a field.
TEST_F(DocumentMergeTest, RepeatedRowsHoldWhatThePatternRowHolds)
{
    QString item;
    const QStringList items{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    gen.AddMulti(QStringLiteral("WIP"), QStringLiteral("Work"), std::make_shared<TextRows>(&item, items), {}, {},
                 nullptr, false);
    addField("item", "WIP:Item");
    gen.names().bind(QStringLiteral("WIP:Item"), &item);
    const QByteArray styles =
        R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)";
    struct Case {
        const char* name;
        QByteArray cells;
        // The %1 is filled with each item through QString::arg, one expected line per record.
        const char* row; // %1 the record's item
        bool bold;
    };
    const Case cases[] = {
        {"WholeCells",
         cell("<text:p>&lt;multi:wip&gt;&lt;i:item&gt;</text:p>") + cell("<text:p>each</text:p>") + cell("<text:p/>"),
         "%1\teach\t", false},
        {"TextAround",
         cell("<text:p>&lt;multi:wip&gt;Item &lt;i:item&gt;.</text:p>") + cell("<text:p>&lt;i:matter&gt;</text:p>"),
         "Item %1.\tAlpha v Beta", false},
        {"Bold",
         cell(R"(<text:p><text:span text:style-name="T1">&lt;multi:wip&gt;&lt;i:item&gt;</text:span></text:p>)")
             + cell("<text:p>each</text:p>"),
         "%1\teach", true},
        {"PartBold",
         cell(R"(<text:p>&lt;multi:wip&gt;&lt;i:item&gt; <text:span text:style-name="T1">now</text:span></text:p>)")
             + cell("<text:p>each</text:p>"),
         "%1 now\teach", false},
        {"Field",
         cell("<text:p>&lt;multi:wip&gt;&lt;i:item&gt;</text:p>")
             + cell(R"(<text:p>Page <text:page-number text:select-page="current">1</text:page-number></text:p>)"),
         "%1\tPage 1", false},
    };
    WordProcessorClass& wp = *gen.WPHANDLER;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A heading row above the pattern, as an invoice has.
        const int columns = int(c.cells.count("<table:table-cell"));
        QByteArray heading = cell("<text:p>Item</text:p>");
        for (int k = 1; k < columns; ++k)
            heading += cell("<text:p/>");
        const QByteArray body = "<text:p>Before</text:p><table:table table:name=\"Work\">"
                                "<table:table-column table:number-columns-repeated=\""
                                + QByteArray::number(columns) + "\"/><table:table-row>" + heading
                                + "</table:table-row><table:table-row>" + c.cells
                                + "</table:table-row></table:table><text:p>After</text:p>";
        QStringList expected{QStringLiteral("Before"), QStringLiteral("Item") + QString(columns - 1, u'\t')};
        for (const QString& i : items)
            expected << QString::fromUtf8(c.row).arg(i);
        expected << QStringLiteral("After");
        // Each case is merged twice, once normally and once with ZARN_OFFICE_CALL_BY_CALL set. The
        // two must give the same text.
        for (int byCall = 0; byCall < 2; ++byCall) {
            SCOPED_TRACE(byCall ? "call by call" : "in one call");
            if (byCall)
                qputenv("ZARN_OFFICE_CALL_BY_CALL", "1");
            open(QString::fromLatin1(c.name) + QString::number(byCall) + QStringLiteral(".fodt"), body, styles);
            EXPECT_EQ(gen.ProcessDocumentBody(), Level::Done);
            // The variable is cleared straight after processing, so the read that follows is not
            // done call by call.
            qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
            EXPECT_EQ(wp.ReadText(0, 0).toStdString(), expected.join(u'\n').toStdString());
            // Bold does not show in plain text, so the merged document is saved and its XML is
            // checked.
            if (c.bold) {
                const QString saved = m_dir.filePath(QString::fromLatin1(c.name) + QStringLiteral("Merged.fodt"));
                wp.SaveDoc(saved, false);
                QFile f(saved);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                const QString xml = QString::fromUtf8(f.readAll());
                for (const QString& i : items) {
                    // This finds the automatic style name on the span that holds each item's text.
                    const QRegularExpressionMatch m =
                        QRegularExpression(QStringLiteral("text:style-name=\"(\\w+)\">%1<").arg(i)).match(xml);
                    ASSERT_TRUE(m.hasMatch()) << i.toStdString();
                    // This checks that the style's own definition, before its closing tag, sets
                    // bold weight. Every copy must stay bold, not only the pattern row.
                    EXPECT_TRUE(QRegularExpression(QStringLiteral("style:name=\"%1\"[^>]*>((?!</style:style>).)*"
                                                                  "fo:font-weight=\"bold\"")
                                                       .arg(m.captured(1)),
                                                   QRegularExpression::DotMatchesEverythingOption)
                                    .match(xml)
                                    .hasMatch())
                        << i.toStdString();
                }
            }
            wp.CloseDoc();
        }
    }
}

// The tokens of a document go to the control in one call, which must make
// the document that applying them one by one makes: a removal token twice,
// two removals in one paragraph, paragraphs with no mark to go with them
// (before a table, the last), a token in a text frame (not the body's), a
// field, a tab and a line break, with and without a table in the document.
// The body is read in one answer without tables, paragraph by paragraph
// with them: both reads give the same text.
TEST_F(DocumentMergeTest, TokensAppliedInOneCallMakeTheDocumentTokenByTokenMakes)
{
    const QByteArray start = R"(<text:p>&lt;i:name&gt; first</text:p>
<text:p>Gone&lt;pe:ref&gt;</text:p>
<text:p>Also gone&lt;pe:ref&gt;&lt;e:ref&gt;</text:p>
<text:p>Kept &lt;i:matter&gt;&lt;pn:ref&gt;, &lt;i:ref&gt;.</text:p>
<text:p>Page <text:page-number text:select-page="current">1</text:page-number>, tab<text:tab/>and<text:line-break/>break</text:p>
<text:p><draw:frame text:anchor-type="paragraph" svg:width="5cm" draw:z-index="0"><draw:text-box><text:p>Frame &lt;i:name&gt;</text:p></draw:text-box></draw:frame>Anchor</text:p>
)";
    const QByteArray end = R"(<text:p>Middle &lt;n:matter&gt;</text:p>
<text:p>Last &lt;i:name&gt;&lt;pe:ref&gt;</text:p>)";
    const QByteArray table = R"(<text:p>Before the table&lt;pe:ref&gt;</text:p>
<table:table table:name="Fees"><table:table-column table:number-columns-repeated="2"/>
<table:table-row>)" + cell("<text:p>Search&lt;e:ref&gt;</text:p>")
                             + cell("<text:p>&lt;i:matter&gt;</text:p>") + R"(</table:table-row>
<table:table-row>)" + cell("<text:p>Advice &lt;i:name&gt;</text:p>")
                             + cell("<text:p>&lt;pe:ref&gt;</text:p>") + R"(</table:table-row>
</table:table>
)";
    // The body is read in one call, then again with the per-call variable set, which reads
    // paragraph by paragraph when there are tables. Both reads must agree.
    const auto readBothWays = [this] {
        const QString inOne = gen.WPHANDLER->ReadAllText();
        qputenv("ZARN_OFFICE_CALL_BY_CALL", "1");
        const QString byParagraph = gen.WPHANDLER->ReadAllText();
        qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
        EXPECT_EQ(inOne.toStdString(), byParagraph.toStdString());
        return inOne;
    };
    struct Case {
        const char* name;
        // Switching processors means stopping and re-initialising the generator with a new
        // control, as the loop below does.
        int processor; // 1 the Word control, 2 the Writer control (it finds from the top)
        QByteArray body;
        const char* merged;
    };
    // Frame text ("Frame Ann Lee") is absent because only the body is compared. The merged lines
    // show which paragraphs the removal tokens dropped, such as Gone, Middle and Last.
    const Case cases[] = {
        {"Plain", 1, start + end, "Ann Lee first\nKept Alpha v Beta, .\nPage 1, tab\tand\nbreak\nAnchor"},
        {"Table", 1, start + table + end,
         "Ann Lee first\nKept Alpha v Beta, .\nPage 1, tab\tand\nbreak\nAnchor\nAdvice Ann Lee\t"},
        {"Writer", 2, start + table + end,
         "Ann Lee first\nKept Alpha v Beta, .\nPage 1, tab\tand\nbreak\nAnchor\nAdvice Ann Lee\t"},
    };
    // This starts at 1 to match SetUp, so the first two cases reuse the fixture's Word control.
    int processor = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.processor != processor) {
            processor = c.processor;
            gen.StopWordProcessor();
            gen.Init(false, *m_ctx, m_dir.path(), processor);
            gen.WPHANDLER->WORDCONTROL = test::TestOffice::get().make(gen.WPHANDLER->CREATE_WORD);
            ASSERT_EQ(gen.StartWordProcessor(), Level::Done);
        }
        QString merged[2];
        // Tokens are applied once in a single call and once call by call. The two merged texts
        // must be the same.
        for (int byToken = 0; byToken < 2; ++byToken) {
            if (byToken)
                qputenv("ZARN_OFFICE_CALL_BY_CALL", "1");
            open(QString::fromLatin1(c.name) + QString::number(byToken) + QStringLiteral(".fodt"), c.body);
            EXPECT_EQ(gen.ProcessDocumentBody(), Level::Done);
            EXPECT_EQ(gen.ProcessHeadersAndFooters(), Level::Done);
            qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
            merged[byToken] = readBothWays();
            gen.WPHANDLER->CloseDoc();
        }
        EXPECT_EQ(merged[0].toStdString(), merged[1].toStdString());
        // Only the part before the first QChar(0x1E) is checked against the expected text.
        EXPECT_EQ(merged[0].section(QChar(0x1E), 0, 0).toStdString(), c.merged);
    }
    // A mismatch or failed call that the office recorded fails the test here, before TearDown
    // checks again.
    EXPECT_TRUE(test::TestOffice::get().messages().isEmpty());
}

TEST_F(DocumentMergeTest, AnUnknownFieldLeavesTheDocumentUnchanged)
{
    open(QStringLiteral("Unknown.fodt"),
         "<text:p>Dear &lt;i:name&gt;&lt;e:ref&gt;</text:p><text:p>About &lt;i:nope&gt;</text:p>");
    WordProcessorClass& wp = *gen.WPHANDLER;
    const QString before = wp.ReadText(0, 0);

    // The unknown name fails the whole body, so even the valid name and e tokens before it stay as
    // written.
    EXPECT_EQ(gen.ProcessDocumentBody(), Level::Failed);
    EXPECT_EQ(wp.ReadText(0, 0), before);
    EXPECT_EQ(before, QStringLiteral("Dear <i:name><e:ref>\nAbout <i:nope>"));
    EXPECT_EQ(shown(), QStringList{"Field Error|Invalid field : nope. The document has not been generated"});
}

TEST_F(DocumentMergeTest, AMultiNoGeneratorDeclaresStopsTheDocument)
{
    open(QStringLiteral("Multi.fodt"),
         "<text:p>Dear &lt;i:name&gt;</text:p><text:p>&lt;multi:wip:date&gt; &lt;i:matter&gt;</text:p>");
    // No AddMulti registers WIP here, so the multi token's type is unknown and nothing is merged.
    EXPECT_EQ(gen.ProcessDocumentBody(), Level::Failed);
    EXPECT_EQ(gen.WPHANDLER->ReadText(0, 0), QStringLiteral("Dear <i:name>\n<multi:wip:date> <i:matter>"));
    EXPECT_EQ(shown(), QStringList{"Multi Error|This template is using an unknown multi type (WIP). Please check "
                                   "the template and fix any errors."});
}

TEST_F(DocumentMergeTest, TheWrapperCutsTrailingBlanksAndReplacesFromTheTopOrTheCursor)
{
    open(QStringLiteral("Wrapper.fodt"), "<text:p>one x two</text:p><text:p>three x four</text:p>");
    WordProcessorClass& wp = *gen.WPHANDLER;
    // The search leaves the cursor on "four", past both x's, so a replace from the cursor has to
    // wrap.
    ASSERT_TRUE(wp.isTrue(wp.Search(QStringLiteral("four"))));
    EXPECT_TRUE(wp.isTrue(
        wp.Replace(QStringLiteral("x"), QStringLiteral("B   "), false))); // from the cursor: wraps to the first
    // A replace from the top finds the x still left in the second paragraph. A third replace finds
    // none and reports false.
    EXPECT_TRUE(wp.isTrue(wp.Replace(QStringLiteral("x"), QStringLiteral("A"), true)));
    EXPECT_FALSE(wp.isTrue(wp.Replace(QStringLiteral("x"), QStringLiteral("C"), true)));
    EXPECT_EQ(wp.ReadText(0, 0), QStringLiteral("one B two\nthree A four"));
    EXPECT_EQ(wp.NumberOfSections(), 1);
    // Every match at once, the body's and no other.
    EXPECT_TRUE(wp.isTrue(wp.ReplaceAll(QStringLiteral("o"), QStringLiteral("0"))));
    EXPECT_EQ(wp.ReadText(0, 0), QStringLiteral("0ne B tw0\nthree A f0ur"));
    // Once every o is gone, ReplaceAll finds nothing and answers false.
    EXPECT_FALSE(wp.isTrue(wp.ReplaceAll(QStringLiteral("o"), QStringLiteral("0"))));
}

} // namespace

// Without a hosted control every call reaches nothing and nothing compares as true.
TEST(WordProcessorClass, AnswersNothingWithoutAHostedControl)
{
    // These objects have no control hosted. The checks cover the default programmatic names, and
    // each call answers empty or false.
    WriterProcessorClass writer;
    EXPECT_EQ(writer.CREATE_WORD, QStringLiteral("ZarnOffice50.OpenWriter"));
    EXPECT_EQ(writer.CREATE_OUTLOOK, QStringLiteral("ZarnOffice50.ZarnOutlook"));
    WordProcessorClass word;
    EXPECT_EQ(word.CREATE_WORD, QStringLiteral("ZarnOffice50.ZarnWord"));
    EXPECT_EQ(word.Start(), 0);
    EXPECT_FALSE(word.isTrue(word.Search(QStringLiteral("<i:x>"))));
    EXPECT_EQ(word.ReadText(0, 0), QString());
    EXPECT_FALSE(word.isTrue(0));
    // The default true value is the string "1", so -1 is not true until VBTRUE is set to "-1",
    // after which 1 stops being true.
    EXPECT_FALSE(word.isTrue(-1)); // only the control's own "1" is true
    word.VBTRUE = QStringLiteral("-1");
    EXPECT_TRUE(word.isTrue(-1));
    EXPECT_FALSE(word.isTrue(1));

    LetterGeneratorClass gen;
    // A generator that was never initialised and has no control fails to start instead of reaching
    // a null control.
    EXPECT_EQ(gen.StartWordProcessor(), Level::Failed);
}
