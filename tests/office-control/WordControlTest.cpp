#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>

#include "platform/automation/Automation.h"
#include "tests/common/TestOffice.h"
#include "tests/common/WaitUntil.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace zarn::automation;
using zarn::test::TestOffice;

namespace {

Value L(int32_t n)
{
    return Value::longValue(n);
}
Value B(bool on)
{
    return Value::boolean(on);
}

// One merge step as FillRows and ApplyTokens take them: its kind, token and
// value, each ended by its separator.
QString step(char kind, const QString& token, const QString& value)
{
    const QChar us(0x1F), gs(0x1D);
    return QString(QChar(kind)) + us + token + us + value + gs;
}
const QChar kRowEnd(0x1E); // ends a row's steps

// The offices this process started: the process groups of its children that
// lead groups of their own, and the pipe sockets their processes hold (from
// the kernel's table of unix sockets).
struct Offices {
    QList<pid_t> groups;
    QStringList pipes;
};

Offices runningOffices()
{
    const std::vector<zarn::test::ProcessEntry> all = zarn::test::processes();
    Offices offices;
    for (const pid_t group : zarn::test::officeGroups(all))
        offices.groups.append(group);
    QSet<QByteArray> sockets;
    for (const zarn::test::ProcessEntry& p : all) {
        if (!offices.groups.contains(p.group))
            continue;
        const QString fds = QStringLiteral("/proc/") + p.pid + QStringLiteral("/fd/");
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFileInfo(fds + fd).symLinkTarget();
            if (target.contains(QStringLiteral("socket:[")))
                sockets.insert(target.section(u'[', 1).chopped(1).toLatin1());
        }
    }
    QFile table(QStringLiteral("/proc/net/unix"));
    EXPECT_TRUE(table.open(QIODevice::ReadOnly));
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 7 && sockets.contains(f[6]) && !offices.pipes.contains(QString::fromUtf8(f[7])))
            offices.pipes.append(QString::fromUtf8(f[7]));
    }
    return offices;
}

class WordControl : public testing::Test {
protected:
    void SetUp() override
    {
        office.clear();
        word = office.started();
        ASSERT_TRUE(word);
        letter = office.writeFile("Letter.fodt", TestOffice::letterDocument());
    }

    void TearDown() override
    {
        if (word)
            word->call("CloseDoc");
    }

    QString text(const QString& member, const QList<Value>& args = {})
    {
        const CallResult r = word->call(member, args);
        EXPECT_TRUE(r.ok()) << member.toStdString() << " failed: " << r.errorText.toStdString();
        return r.text();
    }

    void newLetter() { ASSERT_EQ(text("CreateDoc", {letter}), "1") << office.messages().join('|').toStdString(); }

    QString body() { return text("ReadText", {L(0), L(0)}); }

    // A new letter whose item row is cut and pasted back `rows` times.
    void pasteItemRows(int rows)
    {
        newLetter();
        ASSERT_EQ(text("Search", {Value("<i:Item>"), Value(), Value(), B(true)}), "1");
        text("SelectRow");
        text("Cut");
        text("PasteRows", {L(rows)});
    }

    TestOffice& office = TestOffice::get();
    std::unique_ptr<Object> word;
    QString letter;
};

} // namespace

TEST_F(WordControl, ReadsTheWholeBodyOrAPartOfIt)
{
    ASSERT_EQ(text("CreateDoc"), "1");
    ASSERT_EQ(text("SendText", {Value("Hello brave new world")}), "1");
    struct Case {
        int from, to;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "Hello brave new world"},   {6, 0, "brave new world"}, {0, 5, "ello"}, {6, 11, "brave"},
        {-3, -1, "Hello brave new world"}, {19, 400, "ld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "," << c.to);
        EXPECT_EQ(text("ReadText", {L(c.from), L(c.to)}), c.expected);
    }
    EXPECT_TRUE(office.messages().isEmpty());
}

// A body with tables is read as paragraphs, rows on lines of their own and
// cells apart by tabs, however its tables' texts repeat in it or elsewhere;
// the same text the paragraph-at-a-time read gives.
TEST_F(WordControl, BodiesWithTablesAreReadRowByRow)
{
    const auto table = [](const QByteArray& name, const QList<QList<QByteArray>>& rows) -> QByteArray {
        QByteArray xml = "<table:table table:name=\"" + name + "\"><table:table-column table:number-columns-repeated=\""
                         + QByteArray::number(rows[0].size()) + "\"/>";
        for (const QList<QByteArray>& row : rows) {
            xml += "<table:table-row>";
            for (const QByteArray& cell : row)
                xml += "<table:table-cell office:value-type=\"string\">" + cell + "</table:table-cell>";
            xml += "</table:table-row>";
        }
        return xml + "</table:table>\n";
    };
    const auto p = [](const QByteArray& text) -> QByteArray { return "<text:p>" + text + "</text:p>"; };
    const QByteArray headerTable = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
                                   "<style:header>"
                                   + table("InHeader", {{p("Intro"), p("End")}}) + p("")
                                   + "</style:header></style:master-page>";
    struct Case {
        const char* name;
        QByteArray masters, body;
        QString expected; // empty: as the paragraph-at-a-time read gives it
    };
    const Case cases[] = {
        {"cells of several paragraphs and none",
         {},
         p("Intro") + table("T", {{p("a"), p("b") + p("b2")}, {p("c"), p("")}}) + p("End"),
         "Intro\na\tb\nb2\nc\t\nEnd"},
        {"two tables alike",
         {},
         table("T", {{p("x"), p("y")}}) + p("") + table("U", {{p("x"), p("y")}}),
         "x\ty\n\nx\ty\n"},
        {"a table's text as paragraphs too",
         {},
         p("x") + p("y") + table("T", {{p("x"), p("y")}}) + p("y"),
         "x\ny\nx\ty\ny"},
        {"two tables one after the other",
         {},
         table("T", {{p("1"), p("2")}}) + table("U", {{p("3"), p("4")}, {p("5"), p("6")}}),
         "1\t2\n3\t4\n5\t6\n"},
        {"a header's table of the body's lines", headerTable, p("Intro") + p("End"), "Intro\nEnd"},
        {"a header's table beside the body's", headerTable, p("Intro") + table("T", {{p("1"), p("2")}}) + p("End"),
         "Intro\n1\t2\nEnd"},
        {"a first table's text as paragraphs after it",
         {},
         table("T", {{p("x"), p("y")}}) + p("x") + p("y"),
         "x\ty\nx\ny"},
        {"a frame's table of the body's lines",
         {},
         p("Intro")
             + "<text:p><draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
               "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" text:anchor-type=\"paragraph\" "
               "svg:width=\"6cm\"><draw:text-box>"
             + table("InFrame", {{p("Intro"), p("End")}}) + "</draw:text-box></draw:frame>Framed</text:p>" + p("End"),
         "Intro\nFramed\nEnd"},
        {"a table in a cell",
         {},
         p("a") + table("T", {{p("a") + table("N", {{p("p"), p("q")}}), p("b")}}) + p("End"),
         {}},
        {"a table in a cell first", {}, table("T", {{table("N", {{p("p"), p("q")}}), p("b")}}) + p("End"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(text("CreateDoc", {office.writeFile("Tables.fodt", TestOffice::flatDocument({}, c.masters, c.body))}),
                  "1");
        const QString read = body();
        qputenv("ZARN_OFFICE_CALL_BY_CALL", "1");
        const QString byParagraph = body();
        qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
        EXPECT_EQ(read, byParagraph);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(read, c.expected);
        }
        text("CloseDoc");
    }
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, ReplaceKeepsToTheBodyAndAnswersWhetherItReplaced)
{
    newLetter();
    // The first match only by default; two empty positions keep their defaults.
    EXPECT_EQ(text("Replace", {Value("<i:Name>"), Value("Ann Lee"), Value(), Value(), B(true)}), "1");
    QString t = body();
    EXPECT_TRUE(t.startsWith("Dear Ann Lee,")) << t.toStdString();
    EXPECT_EQ(t.count("<i:Name>"), 2);
    // Every match with option 2; the header keeps its own token.
    EXPECT_EQ(text("Replace", {Value("<i:Name>"), Value("Bo"), Value(), Value(), B(true), Value(), Value(), Value(),
                               Value(), Value(), Value::byte(2)}),
              "1");
    t = body();
    EXPECT_EQ(t.count("<i:Name>"), 0);
    EXPECT_EQ(t.count("Bo"), 2);
    EXPECT_EQ(text("ReadHeaderFooterText", {L(1), B(true), Value::byte(1), L(0), L(0)}), "Header one <i:Name>");
    // Nothing found is 0, and so is a failure (a replace option that does not exist).
    EXPECT_EQ(text("Replace", {Value("<i:None>"), Value("x")}), "0");
    EXPECT_EQ(text("Replace", {Value("<i:Matter>"), Value("x"), Value(), Value(), B(true), Value(), Value(), Value(),
                               Value(), Value(), Value::byte(7)}),
              "0");
    // Tokens are matched with their letter case.
    EXPECT_EQ(text("Replace", {Value("<I:MATTER>"), Value("x")}), "0");
    // The generator's codes: a paragraph, a tab and a caret; any other caret is literal.
    EXPECT_EQ(text("Replace", {Value("<i:Matter>"), Value("A^pB^tC^^D^xE")}), "1");
    t = body();
    EXPECT_TRUE(t.contains("Your matter A\nB\tC^D^xE for Bo")) << t.toStdString();
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, SearchAndReplaceFromTheSelectionOrFromTheTop)
{
    ASSERT_EQ(text("CreateDoc"), "1");
    text("SendText", {Value("one two one two")});
    // The cursor is at the end: from the top finds the first "one"; from the
    // selection, wrapping, too; without wrapping nothing is left.
    EXPECT_EQ(text("Search", {Value("two"), Value::byte(0)}), "0");
    EXPECT_EQ(text("Search", {Value("two")}), "1");
    EXPECT_EQ(text("SelectionText"), "two");
    text("CursorRight", {Value::integer(1)});
    EXPECT_EQ(text("Replace", {Value("one"), Value("1"), Value::byte(0), Value(), B(false)}), "1");
    EXPECT_EQ(body(), "one two 1 two");
    EXPECT_EQ(text("Replace", {Value("one"), Value("1"), Value::byte(0), Value(), B(false)}), "0");
    EXPECT_EQ(text("Replace", {Value("one"), Value("1"), Value::byte(0), Value(), B(true)}), "1");
    EXPECT_EQ(body(), "1 two 1 two");
    // Whole words only.
    text("CloseDoc");
    text("CreateDoc");
    text("SendText", {Value("two twofold two")});
    EXPECT_EQ(text("Replace", {Value("two"), Value("2"), Value(), Value(), B(true), Value(), Value::boolean(true),
                               Value(), Value(), Value(), Value::byte(2)}),
              "1");
    EXPECT_EQ(body(), "2 twofold 2");
}

// Search inside the office's process finds and selects what it finds over
// the bridge: from the selection on, round from the other end or not, from
// the top, backwards, into a table's cell, and nothing where there is none.
TEST_F(WordControl, SearchesInsideTheOfficeSelectWhatTheyDoOverTheBridge)
{
    const QList<QList<Value>> searches = {
        {Value("<i:Name>"), Value(), Value(), B(true)},
        {Value("<i:Name>")},
        {Value("<i:Name>")},
        {Value("<i:Name>")},
        {Value("<i:Item>")},
        {Value("<i:Name>"), Value::byte(0)},
        {Value("Dear")},
        {Value("<i:Matter>"), Value::byte(0)},
        {Value("<i:Name>"), Value(), B(false)},
        {Value("none")},
        {Value("Header")},
    };
    const auto found = [&](bool overTheBridge) {
        if (overTheBridge)
            qputenv("ZARN_OFFICE_CALL_BY_CALL", "1");
        newLetter();
        QStringList answers;
        for (const QList<Value>& search : searches)
            answers << text("Search", search) + ':' + text("SelectionText");
        text("CloseDoc");
        qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
        return answers;
    };
    const QStringList inside = found(false);
    EXPECT_EQ(inside, found(true));
    QString flags;
    for (const QString& answer : inside)
        flags += answer.left(1);
    EXPECT_EQ(flags, "11111111100") << inside.join('|').toStdString();
    EXPECT_TRUE(inside.contains("1:<i:Item>")) << inside.join('|').toStdString();
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

// The sections of a file are read once for every load of it as it is, and
// read again once it has been written anew.
TEST_F(WordControl, SectionsOfAFileAreReadAgainOnceItIsWrittenAnew)
{
    const QString file =
        office.writeFile("Sections.fodt", TestOffice::sectionsDocument({"Standard", "Second", "Third"}));
    for (int load = 0; load < 2; ++load) {
        ASSERT_EQ(text("CreateDoc", {file}), "1");
        EXPECT_EQ(text("NumberOfSections"), "3");
        EXPECT_EQ(text("ReadHeaderFooterText", {L(3), B(true), Value::byte(1), L(0), L(0)}), "Header of Third");
        text("CloseDoc");
    }
    office.writeFile("Sections.fodt", TestOffice::sectionsDocument({"Standard", "Third"}));
    ASSERT_EQ(text("CreateDoc", {file}), "1");
    EXPECT_EQ(text("NumberOfSections"), "2");
    EXPECT_EQ(text("ReadHeaderFooterText", {L(2), B(true), Value::byte(1), L(0), L(0)}), "Header of Third");
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, HeadersAndFootersByPageStyleAndKind)
{
    newLetter();
    EXPECT_EQ(text("NumberOfSections"), "2");
    struct Case {
        int section;
        bool header;
        int kind;
        const char* expected;
    };
    const Case cases[] = {
        {1, true, 1, "Header one <i:Name>"},
        {1, true, 2, "First header one"},
        {1, true, 3, ""}, // no left-page header in the first page style
        {1, false, 1, "Footer one <i:Name>"},
        {1, false, 2, ""},
        {2, true, 1, "Header two"},
        {2, true, 3, "Left header two"},
        {2, false, 1, ""}, // no footer at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << (c.header ? " header " : " footer ") << c.kind);
        EXPECT_EQ(text("ReadHeaderFooterText", {L(c.section), B(c.header), Value::byte(c.kind), L(0), L(0)}),
                  c.expected);
    }
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
    // A kind that does not exist is an error with the label.
    EXPECT_EQ(text("ReadHeaderFooterText", {L(1), B(true), Value::byte(4), L(0), L(0)}), "");
    ASSERT_EQ(office.messages().size(), 1);
    EXPECT_TRUE(office.messages()[0].startsWith("Read h/f : ")) << office.messages()[0].toStdString();
    office.clear();

    // Replacing in the header leaves the footer and the body alone.
    EXPECT_EQ(text("ReplaceHeaderFooter", {L(1), B(true), Value::byte(1), Value("<i:Name>"), Value("Ann")}), "1");
    EXPECT_EQ(text("ReadHeaderFooterText", {L(1), B(true), Value::byte(1), L(0), L(0)}), "Header one Ann");
    EXPECT_EQ(text("ReadHeaderFooterText", {L(1), B(false), Value::byte(1), L(0), L(0)}), "Footer one <i:Name>");
    EXPECT_EQ(body().count("<i:Name>"), 3);
    // A header that is not there answers 0 without a message.
    EXPECT_EQ(text("ReplaceHeaderFooter", {L(2), B(false), Value::byte(1), Value("x"), Value("y")}), "0");
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, TableRowsAreReadCutAndCopiedWithTheirFormatting)
{
    newLetter();
    EXPECT_EQ(text("InTable"), "0");
    ASSERT_EQ(text("Search", {Value("<i:Item>"), Value(), Value(), B(true)}), "1");
    EXPECT_EQ(text("InTable"), "1");
    EXPECT_EQ(text("CellCount"), "2");
    EXPECT_EQ(text("CellText", {L(1)}), "<i:Item>");
    EXPECT_EQ(text("CellText", {L(2)}), "<i:Amount>");
    // Every cell in one call; outside a table it fails as CellText does.
    EXPECT_EQ(text("RowTexts"), QStringLiteral("<i:Item>") + QChar(0x1F) + QStringLiteral("<i:Amount>"));
    text("Search", {Value("Dear"), Value(), Value(), B(true)});
    EXPECT_EQ(word->call("RowTexts").text(), "");
    ASSERT_EQ(office.messages().size(), 1);
    EXPECT_TRUE(office.messages()[0].startsWith("RowTexts ")) << office.messages()[0].toStdString();
    office.clear();
    ASSERT_EQ(text("Search", {Value("<i:Item>"), Value(), Value(), B(true)}), "1");
    // The generator's repeated rows: the pattern row is cut and pasted once a
    // record, then the copies are filled from the first one down.
    text("SelectRow");
    text("Cut");
    for (int i = 0; i < 2; ++i) {
        text("Paste");
        text("CursorLeft", {Value::integer(1)});
        text("SelectRow");
        text("CursorRight", {Value::integer(1)});
    }
    text("Move", {Value::integer(10), Value::integer(-2)});
    for (const char* item : {"Apples", "Pears"}) {
        text("SelectRow");
        text("CursorStartOfCell");
        EXPECT_EQ(text("Replace", {Value("<i:Item>"), Value(item), Value(), Value(), B(false)}), "1");
        text("Move", {Value::integer(10), Value::integer(1)});
    }
    const QString t = body();
    EXPECT_TRUE(t.contains("Item\tAmount\nApples\t<i:Amount>\nPears\t<i:Amount>\n")) << t.toStdString();
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();

    // Saved as flat XML, both copies keep the pattern's bold text.
    const QString saved = office.folder() + "Rows.fodt";
    text("SaveDoc", {saved});
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    for (const char* item : {"Apples", "Pears"}) {
        SCOPED_TRACE(item);
        const QRegularExpression span(QStringLiteral("text:style-name=\"(\\w+)\">%1<").arg(item));
        const QRegularExpressionMatch m = span.match(xml);
        ASSERT_TRUE(m.hasMatch());
        const QRegularExpression bold(
            QStringLiteral("style:name=\"%1\"[^>]*>\\s*<style:text-properties[^>]*fo:font-weight=\"bold\"")
                .arg(m.captured(1)));
        EXPECT_TRUE(bold.match(xml).hasMatch());
    }
}

// The batch form of the same: all copies pasted in one call, then filled in
// one call, each row's steps kept to its own row.
TEST_F(WordControl, RowsArePastedAndFilledInOneCall)
{
    ASSERT_NO_FATAL_FAILURE(pasteItemRows(5));
    text("Move", {Value::integer(10), Value::integer(-5)});
    QString rows;
    for (int i = 1; i <= 5; ++i) {
        // Row 3 leaves its amount out; row 4 names a token it does not hold,
        // which must not reach the next row's copy.
        rows += step('I', "<i:Item>", QStringLiteral("Item %1").arg(i));
        if (i == 3)
            rows += step('C', "<i:Amount>", QString());
        else if (i == 4)
            rows += step('I', "<i:Other>", "x") + step('I', "<i:Amount>", "^^4^t");
        else
            rows += step('I', "<i:Amount>", QStringLiteral("%1.00").arg(i));
        rows += kRowEnd;
    }
    text("FillRows", {Value(rows)});
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
    const QString t = body();
    EXPECT_TRUE(t.contains("Item\tAmount\nItem 1\t1.00\nItem 2\t2.00\nItem 3\t\nItem 4\t^4\t\nItem 5\t5.00\n"))
        << t.toStdString();
    EXPECT_FALSE(t.contains("<i:Item>") || t.contains("<i:Amount>") || t.contains("x")) << t.toStdString();

    // Every copy keeps the pattern's bold text.
    const QString saved = office.folder() + "Batch.fodt";
    text("SaveDoc", {saved});
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    for (int i = 1; i <= 5; ++i) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("text:style-name=\"(\\w+)\">Item %1<").arg(i)).match(xml);
        ASSERT_TRUE(m.hasMatch()) << i;
        EXPECT_TRUE(QRegularExpression(
                        QStringLiteral("style:name=\"%1\"[^>]*>\\s*<style:text-properties[^>]*fo:font-weight=\"bold\"")
                            .arg(m.captured(1)))
                        .match(xml)
                        .hasMatch())
            << i;
    }

    // Outside a table there is nothing to fill.
    text("Search", {Value("Dear"), Value(), Value(), B(true)});
    EXPECT_EQ(word->call("FillRows", {Value(rows)}).ok(), true);
    ASSERT_EQ(office.messages().size(), 1);
    EXPECT_TRUE(office.messages()[0].startsWith("Fill Rows ")) << office.messages()[0].toStdString();
    office.clear();
}

// The fills and the tokens leave the document's modified state as the office
// keeps it: a document saved after them is not written again by a close that
// keeps changes, and one they changed after its save is.
TEST_F(WordControl, MergeStepsLeaveTheModifiedStateToTheOffice)
{
    const QString saved = office.folder() + "Kept.odt";

    ASSERT_NO_FATAL_FAILURE(pasteItemRows(3));
    text("Move", {Value::integer(10), Value::integer(-3)});
    QString rows;
    for (int i = 1; i <= 3; ++i)
        rows += step('I', "<i:Item>", QStringLiteral("Item %1").arg(i)) + step('I', "<i:Amount>", "1.00") + kRowEnd;
    text("FillRows", {Value(rows)});
    text("SaveDoc", {saved});
    ASSERT_TRUE(QFile::remove(saved));
    text("CloseDoc", {Value::integer(-2)});
    EXPECT_FALSE(QFile::exists(saved));

    newLetter();
    text("SaveDoc", {saved});
    ASSERT_TRUE(QFile::remove(saved));
    EXPECT_EQ(text("ApplyTokens", {L(0), B(false), Value::byte(0), Value(step('I', "<i:Name>", "Ann"))}), "1");
    text("CloseDoc", {Value::integer(-2)});
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

// A merge's steps in one call go into the office's own process, and make
// there what they make over the bridge: each value goes in as the text it
// is, whatever a search or a replace would read in it, and a removal looks
// on from the last change.
TEST_F(WordControl, AppliedTokensPutEachValueInAsItsOwnText)
{
    const QString steps = step('I', "<i:Name>", "Ann $1 $0 \\1 \\ & .*[a-z]+(x)|^$ ?")
                          + step('I', "<i:Matter>", "(a|b)+ [x]^t^^1 ^x")
                          // A value holding another token's text: the removal
                          // after it finds the token, not the value.
                          + step('I', "<i:Item>", "<i:Amount>") + step('C', "<i:Amount>", QString())
                          + step('P', "<i:Name>", QString()) + step('I', "<i:None>", "x")
                          + step('I', "<i:Name>", "Bo\nBe");
    const auto merged = [&] {
        newLetter();
        const QString found = text("ApplyTokens", {L(0), B(false), Value::byte(0), Value(steps)});
        const QString t = body();
        text("CloseDoc");
        return std::pair{found, t};
    };
    const auto [found, t] = merged();
    EXPECT_EQ(found, "1111101");
    EXPECT_TRUE(t.startsWith("Dear Ann $1 $0 \\1 \\ & .*[a-z]+(x)|^$ ?,\nYour matter (a|b)+ [x]\t^1 ^x for Bo"))
        << t.toStdString();
    EXPECT_TRUE(t.contains("\nItem\tAmount\n<i:Amount>\t\n")) << t.toStdString();
    EXPECT_FALSE(t.contains("Yours")) << t.toStdString();
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();

    // The office runs them itself: its process holds the steps' library.
    bool loaded = false;
    const std::vector<zarn::test::ProcessEntry> all = zarn::test::processes();
    const std::vector<pid_t> groups = zarn::test::officeGroups(all);
    for (const zarn::test::ProcessEntry& p : all) {
        if (std::find(groups.begin(), groups.end(), p.group) == groups.end())
            continue;
        QFile maps(QStringLiteral("/proc/") + p.pid + QStringLiteral("/maps"));
        loaded = loaded || (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libzarnofficesteps.so"));
    }
    EXPECT_TRUE(loaded);

    // Over the bridge, step by step, the same document comes out.
    qputenv("ZARN_OFFICE_CALL_BY_CALL", "1");
    const auto overTheBridge = merged();
    qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
    EXPECT_EQ(overTheBridge.first, found);
    EXPECT_EQ(overTheBridge.second, t);
}

// A repeated row's members in one call (in the office's own process, or
// member by member with ZARN_OFFICE_CALL_BY_CALL) leave the document, the
// clip and the cursor as the members one by one do: for a row among others,
// for its table's only row, and outside a table, where nothing changes.
TEST_F(WordControl, ARowIsTakenInOneCallAsItsMembersTakeIt)
{
    const QChar us(0x1F);
    struct Case {
        const char* name;
        QString at;    // what the cursor is put on first
        bool onlyRow;  // the table's heading row is cut first
        QString token; // the row's token, removed
    };
    const Case cases[] = {
        {"row among others", "<i:Item>", false, "<i:Amount>"},
        {"only row", "<i:Item>", true, "<i:Item>"},
        {"outside a table", "Dear", false, "<i:Name>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto taken = [&](int way) {
            newLetter();
            if (c.onlyRow) {
                text("Search", {Value("Amount"), Value(), Value(), B(true)});
                text("SelectRow");
                text("Cut");
            }
            EXPECT_EQ(text("Search", {Value(c.at), Value(), Value(), B(true)}), "1");
            QString answer;
            if (way == 0) {
                answer = text("InTable");
                if (answer == "1") {
                    text("SelectRow");
                    text("Replace", {Value(c.token), Value(""), Value(), Value(), B(false)});
                    answer += us + text("RowTexts");
                    text("SelectRow");
                    text("Cut");
                }
            } else {
                if (way == 2)
                    qputenv("ZARN_OFFICE_CALL_BY_CALL", "1");
                answer = text("TakeRow", {Value(c.token)});
                qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
            }
            // The clip and the cursor as the cut left them.
            if (answer != "0") {
                text("PasteRows", {L(2)});
                text("Move", {Value::integer(10), Value::integer(-1)});
                text("SelectRow");
                answer += us + text("SelectionText");
                text("CursorLeft", {Value::integer(1)});
            }
            text("SendText", {Value("^")});
            const QString t = body();
            text("CloseDoc");
            return std::pair{answer, t};
        };
        const auto members = taken(0);
        EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
        EXPECT_EQ(taken(1), members);
        EXPECT_EQ(taken(2), members);
        EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
        if (c.at == "Dear")
            EXPECT_EQ(members.first, "0");
        else
            EXPECT_TRUE(members.first.startsWith("1" + us)) << members.first.toStdString();
    }
}

// Cut of a row leaves the cursor where the row was, PasteRows below the rows
// it put in, and a Move of rows goes from there, whatever member asks next.
TEST_F(WordControl, TheCursorIsBelowPastedRowsForEveryMemberAfter)
{
    newLetter();
    ASSERT_EQ(text("Search", {Value("Amount"), Value(), Value(), B(true)}), "1");
    text("SelectRow");
    text("Cut");
    EXPECT_EQ(text("CellText", {L(1)}), "<i:Item>");
    text("CloseDoc");
    newLetter();
    ASSERT_EQ(text("Search", {Value("<i:Amount>"), Value(), Value(), B(true)}), "1");
    text("SelectRow");
    text("Cut");
    EXPECT_EQ(text("InTable"), "0");
    text("CloseDoc");

    ASSERT_NO_FATAL_FAILURE(pasteItemRows(3));
    EXPECT_EQ(text("InTable"), "0");
    text("CloseDoc");
    // Rows 2 to 4 are the copies: two up from below the table is row 3.
    ASSERT_NO_FATAL_FAILURE(pasteItemRows(3));
    text("Move", {Value::integer(10), Value::integer(-2)});
    EXPECT_EQ(text("InTable"), "1");
    EXPECT_EQ(text("CellText", {L(2)}), "<i:Amount>");
    text("Move", {Value::integer(10), Value::integer(1)});
    text("SelectRow");
    text("Cut");
    EXPECT_EQ(body(), QStringLiteral("Dear <i:Name>,\nYour matter <i:Matter> for <i:Name> is open.\nItem\tAmount\n"
                                     "<i:Item>\t<i:Amount>\n<i:Item>\t<i:Amount>\nYours, <i:Name>\nSecond section"));
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, ParagraphsAreSelectedCutAndPasted)
{
    newLetter();
    // The generator's repeated paragraphs: the pattern is cut with its
    // paragraph mark and pasted once a record.
    ASSERT_EQ(text("Search", {Value("<i:Name>"), Value(), Value(), B(true)}), "1");
    text("SelectParagraph");
    EXPECT_EQ(text("SelectionText").trimmed(), "Dear <i:Name>,");
    text("Cut");
    EXPECT_TRUE(body().startsWith("Your matter")) << body().toStdString();
    for (const char* name : {"Ann", "Bo"}) {
        text("Paste");
        text("CursorLeft", {Value::integer(1)});
        text("SelectParagraph");
        EXPECT_EQ(text("Replace", {Value("<i:Name>"), Value(name), Value(), Value(), B(false)}), "1");
        text("CursorEndOfParagraph");
    }
    EXPECT_TRUE(body().startsWith("Dear Ann,\nDear Bo,\nYour matter")) << body().toStdString();
    // Moving by characters, extending the selection, and typing over it.
    text("GotoLine", {Value::integer(1)});
    text("CursorRight", {Value::integer(5)});
    text("CursorRight", {Value::integer(4), Value::integer(1), Value::integer(1)});
    EXPECT_EQ(text("SelectionText"), "Ann,");
    text("SendText", {Value("Cy.")});
    // A paragraph ends after its mark, where the next one starts.
    text("CursorEndOfParagraph");
    text("CursorRight", {Value::integer(4), Value::integer(1), Value("1")});
    EXPECT_EQ(text("SelectionText"), "Dear");
    EXPECT_TRUE(body().startsWith("Dear Cy.\nDear Bo,")) << body().toStdString();
    // A paragraph just above a table goes as a whole, leaving no empty line.
    ASSERT_EQ(text("Search", {Value("<i:Matter>"), Value(), Value(), B(true)}), "1");
    text("SelectParagraph");
    text("Cut");
    EXPECT_TRUE(body().startsWith("Dear Cy.\nDear Bo,\nItem\tAmount")) << body().toStdString();
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, SavedDocumentsReopenWithTheirText)
{
    newLetter();
    text("Replace", {Value("<i:Name>"), Value("Ann Lee")});
    text("FinaliseDoc");
    for (const char* name : {"Saved.docx", "Saved.odt"}) {
        SCOPED_TRACE(name);
        const QString path = office.folder() + name;
        text("SaveDoc", {path});
        EXPECT_TRUE(QFileInfo(path).size() > 0);
    }
    // The last name given is the document's: a save without a name goes there.
    text("Replace", {Value("<i:Matter>"), Value("Smith v Jones")});
    text("SaveDoc");
    text("CloseDoc");
    EXPECT_EQ(text("OpenDoc", {Value(office.folder() + "Saved.odt")}), "1");
    EXPECT_TRUE(body().contains("Dear Ann Lee,"));
    EXPECT_TRUE(body().contains("Smith v Jones"));
    // CloseDoc(-1) saves first; CloseDoc() does not.
    text("Replace", {Value("Smith"), Value("Brown")});
    text("CloseDoc", {Value::integer(-1)});
    text("OpenDoc", {Value(office.folder() + "Saved.odt")});
    text("Replace", {Value("Brown"), Value("Green")});
    text("CloseDoc");
    text("OpenDoc", {Value(office.folder() + "Saved.odt")});
    EXPECT_TRUE(body().contains("Brown v Jones"));
    text("OpenDoc", {Value(office.folder() + "Saved.docx")});
    EXPECT_TRUE(body().contains("Dear Ann Lee,"));
    EXPECT_FALSE(body().contains("Smith"));
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
    // A file that cannot be written is reported with its name.
    text("SaveDoc", {QStringLiteral("/proc/nowhere/x.odt")});
    ASSERT_EQ(office.messages().size(), 1);
    EXPECT_TRUE(office.messages()[0].startsWith("Save Doc : "));
    EXPECT_TRUE(office.messages()[0].endsWith(" /proc/nowhere/x.odt"));
}

// Makes a file or folder that nobody may write, root included (on), or puts
// it back (off): mode bits for an ordinary user, the immutable attribute for
// root.
bool setUnwritable(const QString& path, bool on)
{
    if (::geteuid() != 0) {
        const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        return QFile::setPermissions(path, on ? writable & ~QFile::Permissions(QFile::WriteOwner) : writable);
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// A save the office refuses says in plain words what failed, and names the
// file once: the office's own account (its source files, error codes and
// file: addresses) is not shown.
TEST_F(WordControl, AFailedSaveSaysWhatFailedInPlainWords)
{
    const QString locked = office.folder() + "Locked";
    const QString shut = office.folder() + "Shut";
    for (const QString& folder : {locked, shut}) {
        setUnwritable(folder + "/Letter.odt", false);
        setUnwritable(folder, false);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    const QString kept = office.writeFile("Locked/Letter.odt", "kept");
    ASSERT_TRUE(setUnwritable(kept, true) && setUnwritable(locked, true) && setUnwritable(shut, true));
    const auto writable = qScopeGuard([&] {
        setUnwritable(kept, false);
        setUnwritable(locked, false);
        setUnwritable(shut, false);
        QDir(locked).removeRecursively();
        QDir(shut).removeRecursively();
    });
    struct Case {
        QString path;
        const char* reason;
    } const cases[] = {
        {shut + "/Gone/Letter.odt", "The folder is not there:"},
        {kept, "There is no right to write the file:"},
        {shut + "/Letter.odt", "There is no right to write in the folder:"},
    };
    newLetter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        office.clear();
        word->call("SaveDoc", {c.path});
        EXPECT_EQ(office.messages(), QStringList{"Save Doc : " + QString::fromLatin1(c.reason) + " " + c.path});
    }
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
    EXPECT_FALSE(QFileInfo::exists(shut + "/Letter.odt"));
    EXPECT_FALSE(QFileInfo::exists(shut + "/Gone"));
}

TEST_F(WordControl, PdfGoesBesideTheSavedFileOrToTheDrafts)
{
    newLetter();
    text("Replace", {Value("<i:Name>"), Value("Ann Lee")});
    // Never saved: a copy in the drafts folder.
    EXPECT_EQ(text("SaveDocAsPDF"), "-1");
    const QString saved = office.folder() + "Pdf letter.odt";
    text("SaveDoc", {saved});
    // A PDF of the document's name (a signed copy) is kept: the copy takes a free name.
    const QString signedCopy = office.writeFile("Pdf letter.pdf", "signed");
    EXPECT_EQ(text("SaveDocAsPDF"), "-1");
    QFile kept(signedCopy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("signed"));
    const QString pdf = office.folder() + "Pdf letter (2).pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString pdfText = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(pdfText.contains("Dear Ann Lee,"));
    EXPECT_TRUE(pdfText.contains("First header one"));
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, PrintsToAFileWhereThereIsNoPrinter)
{
    newLetter();
    const QString out = office.folder() + "printed.ps";
    qputenv("ZARN_PRINT_TO_FILE", out.toUtf8());
    text("PrintDoc", {Value::integer(1), B(true)});
    qunsetenv("ZARN_PRINT_TO_FILE");
    EXPECT_TRUE(QFileInfo(out).size() > 0);
    EXPECT_EQ(text("IsPrinting"), "0");
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
    // Without a print system nothing would come out: said once, not retried.
    if (QStandardPaths::findExecutable("lpr").isEmpty()) {
        text("PrintDoc", {Value::integer(1)});
        EXPECT_EQ(office.messages(), QStringList{"Print Doc 440 :  There is no printer set up on this computer."});
    }
}

TEST_F(WordControl, VisibleDocumentsGoToTheDesktop)
{
    newLetter();
    EXPECT_EQ(text("SetVisible", {B(true)}), "1");
    ASSERT_EQ(office.handedOver().size(), 1);
    EXPECT_TRUE(office.handedOver()[0].contains("/Zarn/Drafts/"));
    EXPECT_TRUE(QFileInfo::exists(office.handedOver()[0]));
    const QString saved = office.folder() + "Shown.odt";
    text("SaveDoc", {saved});
    EXPECT_TRUE(QFileInfo::exists(office.folder() + ".~lock.Shown.odt#"));
    text("SetVisible", {B(true)});
    EXPECT_EQ(office.handedOver().value(1), saved);
    // A saved document is let go, so the desktop can edit it: no lock is
    // left, and closing it afterwards is no error.
    EXPECT_FALSE(QFileInfo::exists(office.folder() + ".~lock.Shown.odt#"));
    text("CloseDoc", {L(0)});
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, DraftsOfOneSecondEachKeepAFileOfTheirOwn)
{
    // Four letters shown at once: each goes to the desktop in its own draft.
    const QStringList names{"Ann", "Bo", "Cy", "Di"};
    for (const QString& name : names) {
        newLetter();
        text("Replace", {Value("<i:Name>"), Value(name)});
        EXPECT_EQ(text("SetVisible", {B(true)}), "1");
        text("CloseDoc", {L(0)});
    }
    const QStringList drafts = office.handedOver();
    ASSERT_EQ(drafts.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(drafts[i].toStdString());
        EXPECT_EQ(drafts.indexOf(drafts[i]), i);
        ASSERT_EQ(text("OpenDoc", {Value(drafts[i])}), "1");
        EXPECT_TRUE(body().contains("Dear " + names[i] + ",")) << body().toStdString();
        text("CloseDoc", {L(0)});
    }
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST_F(WordControl, HeaderFootersAreCopiedSectionBySection)
{
    const QString source = office.writeFile("Source.fodt", TestOffice::sectionsDocument({"Alpha", "Beta", "Gamma"}));
    const QString dest = office.writeFile("Dest.fodt", TestOffice::sectionsDocument({"One", "Two"}));
    // Nothing asked for: a message, nothing opened.
    EXPECT_EQ(text("SetHeaderFooter", {source, dest, B(false), B(false), B(false)}), "1");
    EXPECT_EQ(office.messages(), QStringList{"Nothing has been set to be changed!"});
    office.clear();
    EXPECT_EQ(text("SetHeaderFooter", {source, dest, B(true), B(false), B(true)}), "1");
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
    text("OpenDoc", {dest});
    EXPECT_EQ(text("NumberOfSections"), "2");
    EXPECT_EQ(text("ReadHeaderFooterText", {L(1), B(true), Value::byte(1), L(0), L(0)}), "Header of Alpha");
    EXPECT_EQ(text("ReadHeaderFooterText", {L(2), B(true), Value::byte(1), L(0), L(0)}), "Header of Beta");
    EXPECT_EQ(text("ReadHeaderFooterText", {L(2), B(false), Value::byte(1), L(0), L(0)}), "Footer of Two");
    // A source that cannot be opened is reported and nothing stays open.
    office.clear();
    EXPECT_EQ(text("SetHeaderFooter", {Value(office.folder() + "missing.odt"), dest, B(true), B(true), B(true)}), "0");
    ASSERT_EQ(office.messages().size(), 1);
    EXPECT_TRUE(office.messages()[0].startsWith("Set Header/Footer "));
}

TEST_F(WordControl, MissingFilesAndPathKindsAreReported)
{
    EXPECT_EQ(text("OpenDoc", {Value(office.folder() + "absent.odt")}), "0");
    EXPECT_EQ(text("CreateDoc", {Value(office.folder() + "absent.dot")}), "0");
    ASSERT_EQ(office.messages().size(), 2);
    EXPECT_TRUE(office.messages()[0].startsWith("OpenDoc ")) << office.messages()[0].toStdString();
    EXPECT_TRUE(office.messages()[1].startsWith("Create Doc ")) << office.messages()[1].toStdString();
    office.clear();
    const QString documents = text("GetDefaultPaths", {Value::integer(0)});
    EXPECT_TRUE(QFileInfo(documents).isDir()) << documents.toStdString();
    EXPECT_EQ(text("GetDefaultPaths", {Value::integer(99)}), "");
    EXPECT_EQ(office.messages(), QStringList{"GetDefaultPaths There is no default path of kind 99."});
}

TEST(OfficeControls, TwoOfficesKeepTheirDocumentsApart)
{
    TestOffice& office = TestOffice::get();
    office.clear();
    std::unique_ptr<Object> shared = office.started();
    std::unique_ptr<Object> own = office.make();
    ASSERT_EQ(own->call("Start", {Value::boolean(true)}).text(), "1");
    ASSERT_EQ(shared->call("CreateDoc").text(), "1");
    ASSERT_EQ(own->call("CreateDoc").text(), "1");
    shared->call("SendText", {Value("shared office")});
    own->call("SendText", {Value("own office")});
    EXPECT_EQ(shared->call("ReadText", {Value::longValue(0), Value::longValue(0)}).text(), "shared office");
    EXPECT_EQ(own->call("ReadText", {Value::longValue(0), Value::longValue(0)}).text(), "own office");
    // Without force a quit waits for the open document; forced it ends that office only.
    own->call("StopWord");
    EXPECT_EQ(own->call("ReadText", {Value::longValue(0), Value::longValue(0)}).text(), "own office");
    own->call("StopWord", {Value::boolean(true)});
    EXPECT_EQ(own->call("SendText", {Value("x")}).text(), "0");
    EXPECT_EQ(shared->call("ReadText", {Value::longValue(0), Value::longValue(0)}).text(), "shared office");
    shared->call("CloseDoc");
    EXPECT_EQ(office.messages(), QStringList{"SendText LibreOffice Writer has not been started."});
}

TEST(OfficeControls, NewProfilesSpareTheOfficeItsFirstRunChecks)
{
    TestOffice& office = TestOffice::get();
    office.clear();
    std::unique_ptr<Object> shared = office.started();
    std::unique_ptr<Object> own = office.make();
    ASSERT_EQ(own->call("Start", {Value::boolean(true)}).text(), "1");
    // Every office this process started has a profile made for it, in which
    // the office has not checked the display's drawing as a first run does.
    const QDir offices(QDir::tempPath() + QStringLiteral("/zarn-office-%1").arg(getuid()));
    int profiles = 0;
    for (const QString& name : offices.entryList({QStringLiteral("%1-*").arg(getpid())}, QDir::Dirs)) {
        const QString user = offices.filePath(name + QStringLiteral("/profile/user"));
        if (!QFileInfo::exists(user + QStringLiteral("/registrymodifications.xcu")))
            continue;
        ++profiles;
        EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/GraphicsRenderTests.log"))) << name.toStdString();
    }
    EXPECT_GE(profiles, 2);
    own->call("StopWord", {Value::boolean(true)});
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}

TEST(OfficeControls, WriterControlDrivesTheSameOffice)
{
    TestOffice& office = TestOffice::get();
    office.clear();
    std::unique_ptr<Object> writer = office.started("ZarnOffice50.OpenWriter");
    const QString letter = office.writeFile("WriterLetter.fodt", TestOffice::letterDocument());
    ASSERT_EQ(writer->call("CreateDoc", {letter}).text(), "1");
    // Positions are not used: always the whole text.
    EXPECT_TRUE(
        writer->call("ReadText", {Value::longValue(5), Value::longValue(9)}).text().startsWith("Dear <i:Name>,"));
    EXPECT_EQ(writer->call("Search", {Value("<i:Item>")}).text(), "1");
    EXPECT_EQ(writer->call("SelectionText").text(), "<i:Item>");
    EXPECT_EQ(writer->call("Search", {Value("<i:Nothing>")}).text(), "0");
    EXPECT_EQ(writer->call("Replace", {Value("<i:Name>"), Value("Ann")}).text(), "1");
    // The three flags are Bytes.
    EXPECT_EQ(writer->call("SetHeaderFooter", {Value("a"), Value("b"), Value::byte(0), Value::byte(0), Value::byte(0)})
                  .text(),
              "1");
    EXPECT_EQ(writer
                  ->call("SetHeaderFooter",
                         {Value("a"), Value("b"), Value::byte(255), Value::byte(0), Value::boolean(true)})
                  .status,
              CallStatus::Overflow);
    EXPECT_EQ(office.messages(), QStringList{"Nothing has been set to be changed!"});
    // A close keeps the reference: later calls fail on the closed document, silently for CloseDoc.
    office.clear();
    writer->call("CloseDoc");
    writer->call("CloseDoc");
    EXPECT_EQ(writer->call("SendText", {Value("x")}).text(), "0");
    EXPECT_EQ(office.messages(), QStringList{"SendText The document has been closed."});
}

TEST(OfficeControls, AKilledOfficeLeavesNoPipeBehind)
{
    TestOffice& office = TestOffice::get();
    office.clear();
    std::unique_ptr<Object> word = office.started();
    const Offices before = runningOffices();
    ASSERT_EQ(before.groups.size(), 1);
    ASSERT_FALSE(before.pipes.isEmpty());
    for (const QString& pipe : before.pipes)
        EXPECT_TRUE(QFileInfo(pipe).fileName().startsWith("OSL_PIPE_")) << pipe.toStdString();

    // Another session's pipe beside them, which is not the control's to remove.
    const QString other =
        QFileInfo(before.pipes[0]).path() + QStringLiteral("/OSL_PIPE_%1_zarn-other-%2").arg(getuid()).arg(getpid());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(other).constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << other.toStdString();
    const auto removeOther = qScopeGuard([&] {
        ::close(listener);
        QFile::remove(other);
    });

    // Killed as a crash would end it: the next Start finds it gone and starts another.
    ASSERT_EQ(::kill(-before.groups[0], SIGKILL), 0);
    // Until the office's first process has ended and waits to be reaped by the control.
    QFile leader(QStringLiteral("/proc/%1/stat").arg(before.groups[0]));
    ASSERT_TRUE(zarn::test::waitUntil(
        [&leader] {
            QByteArray stat;
            if (leader.open(QIODevice::ReadOnly)) {
                stat = leader.readAll();
                leader.close();
            }
            return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
        },
        "the killed office's first process to end"));
    ASSERT_EQ(word->call("Start").text(), "1") << office.messages().join('|').toStdString();
    ASSERT_EQ(word->call("CreateDoc").text(), "1");
    word->call("CloseDoc");
    for (const QString& pipe : before.pipes)
        EXPECT_FALSE(QFileInfo::exists(pipe)) << pipe.toStdString();
    EXPECT_TRUE(QFileInfo::exists(other));
    const Offices after = runningOffices();
    ASSERT_EQ(after.groups.size(), 1);
    EXPECT_NE(after.groups[0], before.groups[0]);
    for (const QString& pipe : after.pipes)
        EXPECT_FALSE(before.pipes.contains(pipe)) << pipe.toStdString();
}

// The word processor dies while the office's first process lingers (held
// stopped here, as it may be for a moment after a crash): the control that
// finds the bridge gone says the office no longer runs and ends what is left,
// so the next document starts another office.
TEST(OfficeControls, ALostBridgeEndsTheOfficeWhileItsFirstProcessLingers)
{
    TestOffice& office = TestOffice::get();
    office.clear();
    std::unique_ptr<Object> word = office.started();
    ASSERT_EQ(word->call("CreateDoc").text(), "1");
    const std::vector<zarn::test::ProcessEntry> all = zarn::test::processes();
    const std::vector<pid_t> groups = zarn::test::officeGroups(all);
    ASSERT_EQ(groups.size(), 1u);
    const pid_t leader = groups[0];
    ASSERT_EQ(::kill(leader, SIGSTOP), 0);
    const auto resume = qScopeGuard([leader] { ::kill(leader, SIGCONT); });
    int others = 0;
    for (const zarn::test::ProcessEntry& p : all)
        if (p.group == leader && p.pid.toInt() != leader && ::kill(p.pid.toInt(), SIGKILL) == 0)
            ++others;
    ASSERT_GT(others, 0);

    // Until the bridge has seen the office go.
    ASSERT_TRUE(zarn::test::waitUntil(
        [&] {
            word->call("ReadText", {L(0), L(0)});
            return !office.messages().isEmpty();
        },
        "the control to see the office go"));
    EXPECT_TRUE(office.messages().join(u'|').contains(QStringLiteral("The connection to LibreOffice Writer was lost.")))
        << office.messages().join(u'|').toStdString();
    EXPECT_EQ(word->call("OfficeRunning").text(), "0");
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(leader)));

    office.clear();
    ASSERT_EQ(word->call("CreateDoc").text(), "1") << office.messages().join(u'|').toStdString();
    word->call("CloseDoc");
    const std::vector<pid_t> after = zarn::test::officeGroups(zarn::test::processes());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], leader);
}

// The shared office is killed under a control's document, and started again
// before that control next asks for it: by another control's new document, or
// by the control's own question whether it prints. The document went with the
// office it was opened in: the control says so, answers that its office no
// longer runs (a generator then tells the user the connection was lost, and
// does not close or show the document in the new office), leaves the new
// office and the other control's document alone, and opens its next document there.
TEST(OfficeControls, ADocumentLostWithItsOfficeIsNotFoundInTheOfficeStartedAgain)
{
    TestOffice& office = TestOffice::get();
    for (const bool byAnother : {true, false}) {
        SCOPED_TRACE(byAnother ? "started again by another control" : "started again by the control itself");
        office.clear();
        std::unique_ptr<Object> word = office.started();
        std::unique_ptr<Object> other = office.started();
        ASSERT_EQ(word->call("CreateDoc").text(), "1");
        word->call("SendText", {Value("lost")});
        const std::vector<pid_t> groups = zarn::test::officeGroups(zarn::test::processes());
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(::kill(-groups[0], SIGKILL), 0);
        ASSERT_TRUE(zarn::test::waitUntil(
            [leader = groups[0]] {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(leader));
                if (!stat.open(QIODevice::ReadOnly))
                    return true;
                const QByteArray line = stat.readAll();
                return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
            },
            "the killed office's first process to end"));

        // The first call to meet the loss tells it: a save, or the question, which fails without a message.
        QString told;
        if (byAnother) {
            ASSERT_EQ(other->call("CreateDoc").text(), "1") << office.messages().join(u'|').toStdString();
            other->call("SendText", {Value("other")});
        } else {
            told = word->call("IsPrinting").errorText;
        }
        const QString saved = office.folder() + QStringLiteral("/Lost.odt");
        word->call("SaveDoc", {Value(saved)});
        told += office.messages().join(u'|');
        EXPECT_TRUE(told.contains(QStringLiteral("The connection to LibreOffice Writer was lost.")))
            << told.toStdString();
        EXPECT_EQ(word->call("OfficeRunning").text(), "0");
        EXPECT_FALSE(QFileInfo::exists(saved));
        if (byAnother) {
            EXPECT_EQ(other->call("ReadText", {L(0), L(0)}).text(), "other");
            EXPECT_EQ(other->call("OfficeRunning").text(), "-1");
        }

        office.clear();
        ASSERT_EQ(word->call("CreateDoc").text(), "1") << office.messages().join(u'|').toStdString();
        word->call("SendText", {Value("next")});
        EXPECT_EQ(word->call("ReadText", {L(0), L(0)}).text(), "next");
        EXPECT_EQ(word->call("OfficeRunning").text(), "-1");
        word->call("CloseDoc");
        other->call("CloseDoc");
        EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join(u'|').toStdString();
        EXPECT_EQ(zarn::test::officeGroups(zarn::test::processes()).size(), 1u);
    }
}

TEST(OfficeControls, AnOrphansPipesGoWithItsFolderAndNothingElse)
{
    TestOffice& office = TestOffice::get();
    office.clear();
    // The folder a killed program's office left: its owner is gone, and its
    // list names the pipes it bound, with what is not an office pipe.
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(owner, nullptr, 0), owner);
    const QString orphan = QDir::tempPath() + QStringLiteral("/zarn-office-%1/%2-1-1").arg(getuid()).arg(owner);
    ASSERT_TRUE(QDir().mkpath(orphan));
    const QString dir = office.folder();
    const QString pipe = dir + QStringLiteral("OSL_PIPE_%1_orphan").arg(getuid());
    const QString plainFile = dir + QStringLiteral("OSL_PIPE_%1_plain").arg(getuid());
    const QString otherSocket = dir + QStringLiteral("other-socket");
    for (const QString& path : {pipe, otherSocket}) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path.toStdString();
        ::close(s);
    }
    office.writeFile(QFileInfo(plainFile).fileName(), "not a socket");
    QFile list(orphan + QStringLiteral("/sockets"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QStringList{pipe, plainFile, otherSocket, QString()}.join(u'\n').toUtf8());
    list.close();

    // Found when the next office starts.
    std::unique_ptr<Object> own = office.make();
    ASSERT_EQ(own->call("Start", {Value::boolean(true)}).text(), "1");
    own->call("StopWord", {Value::boolean(true)});
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_FALSE(QFileInfo::exists(pipe));
    EXPECT_TRUE(QFileInfo::exists(plainFile));
    EXPECT_TRUE(QFileInfo::exists(otherSocket));
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();
}
