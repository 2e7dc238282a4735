/*
 * Tests the list's export to a file in each format, the Export File window and the copy to the
 * clipboard, comparing exact bytes or text. The fixture adds two matters and opens a window whose
 * formatting is reset and whose date and notes columns are hidden, leaving four columns. Most
 * checks call writeExport directly with a path, a format name, a headings flag and sometimes a
 * formula-guard flag, then read the file back and check the one message the list shows. dir is a
 * temporary directory that holds every output, and readAll gives empty bytes when a file cannot be
 * opened, so a missing file fails the comparison.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dictionary/WriteTransaction.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two matters shown in four columns: short name (12 characters), matter
// (16), billing (4) and total (10, right-aligned by its picture).
class EditListExportTest : public ListFixture {
protected:
    MatterWindow* openTwo()
    {
        // The first matter has an embedded quote, an empty matter and a total of 1250, shown as
        // 12.50. The second has a matter that starts with "=" and a total of -500, shown as -5.00.
        addMatter(QStringLiteral("Say \"hi\""), QString(), {}, QStringLiteral("T"), 1250);
        addMatter(QStringLiteral("Zed"), QStringLiteral("=SUM(A1)"), {}, QStringLiteral("F"), -500);
        MatterWindow* w = open();
        // Resetting restores the designed widths, which the fixed-width output below depends on.
        w->list.ResetFormatting();         // the widths as designed, in characters
        w->view->setColumnHidden(3, true); // date
        w->view->setColumnHidden(5, true); // notes
        return w;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// Each format, byte for byte: separators, CSV quoting, the blanks that
// right-align a number kept, an empty cell, CR LF line ends, UTF-8.
TEST_F(EditListExportTest, EachFormatWritesTheRowsAsShown)
{
    MatterWindow* w = openTwo();
    struct Case {
        const char* name;
        const char* format;
        bool headers;
        bool guard;
        bool hideFirst;
        QByteArray expected;
    };
    // The CSV format quotes every cell and doubles inner quotes, so Say "hi" becomes "Say ""hi""".
    // With the guard, only the cell starting with "=" gains a leading apostrophe. The fixed format
    // pads or cuts each cell to its width: "Billing" is cut to "Bill" in a 4-wide column, and the
    // total keeps 10 characters, "     12.50".
    const Case cases[] = {
        {"tab", "Tab", false, false, false, "Say \"hi\"\t\tT\t         12.50\r\nZed\t=SUM(A1)\tF\t         -5.00\r\n"},
        {"tab with headings", "Tab", true, false, false,
         "Short Name\tMatter\tBilling\tTotal\r\nSay \"hi\"\t\tT\t         12.50\r\nZed\t=SUM(A1)\tF\t         "
         "-5.00\r\n"},
        {"vertical bar", "Vertical", false, false, false,
         "Say \"hi\"||T|         12.50\r\nZed|=SUM(A1)|F|         -5.00\r\n"},
        {"csv", "CSV", false, false, false,
         "\"Say \"\"hi\"\"\",\"\",\"T\",\"         12.50\"\r\n\"Zed\",\"=SUM(A1)\",\"F\",\"         -5.00\"\r\n"},
        {"csv guarded against formulas; amounts stay numbers", "CSV", false, true, false,
         "\"Say \"\"hi\"\"\",\"\",\"T\",\"         12.50\"\r\n\"Zed\",\"'=SUM(A1)\",\"F\",\"         -5.00\"\r\n"},
        {"fixed width: each cell padded or cut to its column", "Fixed", true, false, false,
         "Short Name  Matter          Bill     Total\r\n"
         "Say \"hi\"                    T        12.50\r\n"
         "Zed         =SUM(A1)        F        -5.00\r\n"},
        {"a hidden first column leaves an empty first field", "Tab", false, false, true,
         "\t\tT\t         12.50\r\n\t=SUM(A1)\tF\t         -5.00\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Column 0 is set in every case, so only the last case hides it. Hidden columns 3 and 5
        // drop out, but a hidden first column still leaves an empty leading field.
        w->view->setColumnHidden(0, c.hideFirst);
        // Clearing first lets each case check exactly its own success message.
        prompts().clear();
        // The same file is rewritten each time, and the byte comparison shows that no earlier
        // contents remain.
        const QString file = path(QStringLiteral("out.txt"));
        ASSERT_EQ(w->list.writeExport(file, QString::fromLatin1(c.format), c.headers, c.guard), Level::Done);
        EXPECT_EQ(readAll(file), c.expected);
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Export Data"));
        EXPECT_EQ(prompts().messages().front().text, QStringLiteral("The data has been exported to : ") + file);
    }
}

// A cell never changes the shape of the output: a tab, a "|" or a line break
// inside it is one blank in the delimited and fixed formats and on the
// clipboard; CSV keeps the cell whole inside its quotes.
TEST_F(EditListExportTest, CellsWithSeparatorsOrLineBreaksKeepTheirRecordOnOneLine)
{
    // A tab, a "|", CR LF and a lone LF inside cells, plus a non-ASCII letter that must come out
    // as UTF-8.
    addMatter(QStringLiteral("Tab\there"), QStringLiteral("A|B"), {}, QStringLiteral("T"), 100);
    addMatter(QStringLiteral("Zoë"), QStringLiteral("one\r\ntwo\nthree"), {}, QStringLiteral("F"), 200);
    MatterWindow* w = open();
    w->list.ResetFormatting();
    w->view->setColumnHidden(3, true); // date
    w->view->setColumnHidden(4, true); // total
    w->view->setColumnHidden(5, true); // notes
    struct Case {
        const char* format;
        QByteArray expected;
    } cases[] = {
        {"Tab", "Tab here\tA|B\tT\r\nZo\xc3\xab\tone two three\tF\r\n"},
        {"Vertical", "Tab here|A B|T\r\nZo\xc3\xab|one two three|F\r\n"},
        {"Fixed", "Tab here    A|B             T   \r\nZo\xc3\xab         one two three   F   \r\n"},
        {"CSV", "\"Tab\there\",\"A|B\",\"T\"\r\n\"Zo\xc3\xab\",\"one\r\ntwo\nthree\",\"F\"\r\n"},
    };
    const QString file = path(QStringLiteral("shape.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(w->list.writeExport(file, QString::fromLatin1(c.format), false), Level::Done);
        EXPECT_EQ(readAll(file), c.expected);
    }
    // The clipboard always gets headings and uses tabs, unlike writeExport called with headings
    // off.
    w->list.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Short Name\tMatter\tBilling\r\nTab here\tA|B\tT\r\nZo\u00eb\tone two three\tF\r\n"));
}

// The notes wrap onto several display rows (a long text, a line break), but
// every format and the clipboard write one line per record, with the whole text.
TEST_F(EditListExportTest, ARecordShownOnSeveralRowsIsExportedAsOneLine)
{
    const QByteArray note = "a note long enough to wrap onto a second line of the list";
    addMatter(QStringLiteral("A long"), QStringLiteral("M1"), QString::fromLatin1(note));
    addMatter(QStringLiteral("Break"), QStringLiteral("M2"), QStringLiteral("first\nsecond"));
    MatterWindow* w = open();
    w->list.ResetFormatting();
    for (int hidden : {2, 3, 4}) // billing, date, total
        w->view->setColumnHidden(hidden, true);
    // The note texts must span extra display rows, or the one-line-per-record checks would prove
    // nothing.
    ASSERT_GT(w->list.rows().size(), 3u) << "the notes show on more than one row each";
    struct Case {
        const char* format;
        QByteArray expected;
    } cases[] = {
        {"Tab", "A long\tM1\t" + note + "\r\nBreak\tM2\tfirst second\r\n"},
        {"Vertical", "A long|M1|" + note + "\r\nBreak|M2|first second\r\n"},
        {"CSV", "\"A long\",\"M1\",\"" + note + "\"\r\n\"Break\",\"M2\",\"first\nsecond\"\r\n"},
        {"Fixed", "A long      M1              a note long enough to wrap ont\r\n"
                  "Break       M2              first second                  \r\n"},
    };
    const QString file = path(QStringLiteral("wrapped.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(w->list.writeExport(file, QString::fromLatin1(c.format), false), Level::Done);
        EXPECT_EQ(readAll(file), c.expected);
    }
    w->list.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1("Short Name\tMatter\tNotes\r\nA long\tM1\t"
                                                                        + note + "\r\nBreak\tM2\tfirst second\r\n"));
}

TEST_F(EditListExportTest, FailuresAreReportedAndWriteNothing)
{
    MatterWindow* w = openTwo();
    // A plain file named "file" blocks the path "file/out.txt", because its parent is not a
    // directory.
    QFile blocker(path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EQ(w->list.writeExport(path(QStringLiteral("file/out.txt")), QStringLiteral("Tab"), false), Level::Failed);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().back().text,
              QStringLiteral("The system was unable to create the export file. The data has not been exported"));

    // An unknown format name gives NotAvailable, and no file is created.
    EXPECT_EQ(w->list.writeExport(path(QStringLiteral("out.txt")), QStringLiteral("Columns"), false),
              Level::NotAvailable);
    EXPECT_EQ(prompts().messages().back().text, QStringLiteral("Bad Format Type"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.txt"))));
}

// The "Export File" window: a name is needed, "..." chooses one, and the
// window offers the last name again.
TEST_F(EditListExportTest, TheExportWindowAsksForAFileAndRemembersIt)
{
    MatterWindow* w = openTwo();
    const QString file = path(QStringLiteral("matters.csv"));
    // The queued file answers the chooser that "Select Export File" opens, and whenModal acts on
    // the next modal dialog.
    prompts().answerFile(file);
    whenModal([](QDialog& d) {
        auto* exportButton = childNamed<QPushButton>(d, QStringLiteral("Export"));
        ASSERT_TRUE(exportButton);
        exportButton->click();
        EXPECT_TRUE(d.isVisible()) << "no file name: the window stays";
        childNamed<QPushButton>(d, QStringLiteral("Select Export File"))->click();
        childNamed<QRadioButton>(d, QStringLiteral("CSV"))->setChecked(true);
        childNamed<QCheckBox>(d, QStringLiteral("Include Headers"))->setChecked(true);
        exportButton->click();
    });
    EXPECT_EQ(w->list.ExportList(), Level::Done);
    // Two messages: the refusal of the empty name and the export's success.
    ASSERT_EQ(prompts().messages().size(), 2u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Export Data"));
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral("You must enter the name of the file that the data will be saved in"));
    ASSERT_EQ(prompts().fileChoices().size(), 1u);
    EXPECT_EQ(prompts().fileChoices().front().title, QStringLiteral("Select Export File"));
    EXPECT_TRUE(readAll(file).startsWith("\"Short Name\",\"Matter\",\"Billing\",\"Total\"\r\n"));

    QString offered;
    // The second opening is read for the offered name and then rejected, so ExportList fails as
    // cancelled.
    whenModal([&offered](QDialog& d) {
        offered = childNamed<QLineEdit>(d, QStringLiteral("Export File"))->text();
        d.reject();
    });
    EXPECT_EQ(w->list.ExportList(), Level::Failed) << "cancelled";
    EXPECT_EQ(offered, file);
}

TEST_F(EditListExportTest, TheClipboardGetsTheHeadingsAndRowsUpToItsLimit)
{
    MatterWindow* w = openTwo();
    EXPECT_EQ(w->list.CopyToClipboard(), Level::Done);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Short Name\tMatter\tBilling\tTotal\r\n"
                                                                   "Say \"hi\"\t\tT\t         12.50\r\n"
                                                                   "Zed\t=SUM(A1)\tF\t         -5.00\r\n"));
    // Below the limit the copy shows no message.
    EXPECT_TRUE(prompts().messages().empty());

    // Some 300 rows of about 270 characters: more than the clipboard takes.
    {
        ThreadContext c;
        WriteTransaction tx(c);
        // 300 rows of a 255-character matter plus a short name like "M0007" come to well over
        // 65530 characters. One transaction commits them all at once.
        for (int i = 0; i < 300; ++i) {
            Matter m = c.file<Matter>().prime();
            m.ShortName = QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0'));
            m.Matter = QString(255, QLatin1Char('x'));
            ASSERT_TRUE(c.file<Matter>().insert(m).isOk());
        }
        ASSERT_TRUE(tx.commit().isOk());
    }
    w->list.Reset(true);
    // The reload is awaited so that every row is present before the copy.
    waitLoaded(w->list);
    w->list.CopyToClipboard();
    // The copied text stops at exactly 65530 characters, and one message explains the cut.
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), 65530);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Error copying to clipboard"));
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral(
                  "There is too much data to put it all on the clipboard. The system will only put the first 64K "
                  "of data on the clipboard"));
}

} // namespace
} // namespace zarn::test
