/*
 * Tests that PDF and HTML report writers turn a laid-out report into files that hold the right
 * pages, texts and page sizes. Each test builds a PageModel through ReportLayout: a PageSetup of
 * header, detail and footer rectangles, page header and footer bands, then detail rows added from
 * one shared band shape with a value list per row, and finish() to close the model. A writer then
 * writes it into the fixture's temporary folder. The result is read back with the external tools
 * pdftotext and pdfinfo, with test::pdfWords for word boxes, or as HTML text.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "framework/report/HtmlReportWriter.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "framework/report/ReportLayout.h"
#include "tests/framework/report/PdfWords.h"

namespace zarn {
namespace {

// A two-page list: a title and headings on every page, five rows of three per
// page, a footer with the page number.
PageModel smallReport()
{
    // Rectangles are left, top, width and height. The 750-high detail area holds three rows of
    // 250, so the five rows run to two pages: three rows on page 1 and two on page 2.
    PageSetup setup;
    setup.header = {500, 500, 7250, 600};
    setup.detail = {500, 1200, 7250, 750};
    setup.footer = {500, 2000, 7250, 300};
    ReportLayout layout(setup);
    layout.setTitle(QStringLiteral("Matter List"));

    ReportBand header;
    header.items.push_back(
        ReportItem::makeText({10, 52, 7229, 177}, QStringLiteral("Matter List"), {.size = 12, .bold = true}));
    // This navy box is what the HTML test finds as background:#000080.
    header.items.push_back(ReportItem::makeBox({0, 300, 7250, 250}, QColor(0, 0, 128)));
    ReportItem heading =
        ReportItem::makeText({10, 340, 3000, 177}, QStringLiteral("Client"), {.size = 8, .bold = true});
    // The heading is white so it shows on the navy box beneath it.
    heading.colour = Qt::white;
    header.items.push_back(heading);
    layout.setPageHeader(header);

    ReportBand footer;
    footer.items.push_back(ReportItem::makeLine({0, 31}, {7250, 31}));
    ReportItem number =
        ReportItem::makeText({5000, 80, 2250, 177}, QStringLiteral("Page {page} of {pages}"), {}, Align::Right);
    // The tests read this text back with {page} and {pages} filled in, as "Page 1 of 2".
    number.pageFields = true;
    footer.items.push_back(number);
    layout.setPageFooter(footer);

    ReportBand row;
    row.height = 250;
    // Text items made with no text take the row's values given to add, in order: client first,
    // then amount.
    row.items.push_back(ReportItem::makeText({10, 28, 3000, 180}, {}));
    row.items.push_back(ReportItem::makeText({4000, 28, 2000, 180}, {}, {}, Align::Decimal, 300));
    // One const shape is shared by every row; only the value lists differ.
    auto shape = std::make_shared<const ReportBand>(row);
    // The ampersand and angle brackets test HTML escaping, and the umlaut tests UTF-8 output.
    const QStringList clients{QStringLiteral("Smith v Jones"), QStringLiteral("Blacksmith & Co <Holdings>"),
                              QStringLiteral("Re Estate of Brown"), QStringLiteral("Nguyen"),
                              QStringLiteral("Ölmez Pty Ltd")};
    for (int i = 0; i < clients.size(); ++i)
        layout.add(shape, {clients[i], QStringLiteral("%1.50").arg(100 * (i + 1))});
    return layout.finish();
}

// The 60-second wait guards against a stalled pdftotext. On a timeout or a non-zero exit it
// records a non-fatal failure and returns an empty string, so the caller's page-count assert fails
// next.
QString pdfText(const QString& path)
{
    QProcess p;
    // With "-" as the output file, the text goes to standard output, and each page ends in a form
    // feed.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets its own temporary folder, removed when the fixture is destroyed, and a freshly
// built two-page model.
class ReportWriterTest : public testing::Test {
protected:
    QTemporaryDir dir;
    PageModel model = smallReport();
};

TEST_F(ReportWriterTest, PdfHoldsTheSamePagesAndTexts)
{
    ASSERT_EQ(model.pageCount(), 2);
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    const Status s = PdfReportWriter().write(model, path);
    ASSERT_TRUE(s) << s.message.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");

    const QString text = pdfText(path);
    // SkipEmptyParts drops the empty piece after the last page's form feed, so two pages give two
    // parts.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << text.toStdString();
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Matter List")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Client")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of 2").arg(p + 1)));
    }
    for (const char* row : {"Smith v Jones", "Blacksmith & Co <Holdings>", "Re Estate of Brown", "100.50", "300.50"})
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(row))) << row;
    for (const char* row : {"Nguyen", "Ölmez Pty Ltd", "500.50"})
        EXPECT_TRUE(pages[1].contains(QString::fromUtf8(row))) << row;
    // Rows are placed once; the first page's rows do not repeat on page 2.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Smith v Jones")));
}

TEST_F(ReportWriterTest, PdfPagesLieAsTheSetupSays)
{
    ReportLayout layout(PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Landscape));
    // A band of height 200 with fixed text and no values, just enough to make one page.
    layout.add(ReportBand{200, {ReportItem::makeText({0, 0, 3000, 180}, QStringLiteral("wide"))}});
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(PdfReportWriter().write(layout.finish(), path));

    QProcess p;
    // pdfinfo reports "Page size: W x H pts", which the regular expression captures.
    p.start(QStringLiteral("pdfinfo"), {path});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    // A4 is 11.69 by 8.27 inches, about 841.7 by 595.4 points at 72 a inch. A width larger than
    // the height shows the landscape orientation was kept, within one point.
    EXPECT_NEAR(m.captured(1).toDouble(), 11.69 * 72, 1.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 8.27 * 72, 1.0);
}

TEST_F(ReportWriterTest, HtmlHoldsTheSamePagesWithTextsEscaped)
{
    const QString path = dir.filePath(QStringLiteral("list.html"));
    const Status s = HtmlReportWriter().write(model, path);
    ASSERT_TRUE(s) << s.message.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    // Each page is one div, so the two-page model gives two.
    EXPECT_EQ(html.count(QStringLiteral("<div class=\"page\"")), 2);
    EXPECT_TRUE(html.contains(QStringLiteral(">Blacksmith &amp; Co &lt;Holdings&gt;</div>")));
    // The raw client name must not survive, or it would be parsed as a tag.
    EXPECT_FALSE(html.contains(QStringLiteral("<Holdings>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Ölmez Pty Ltd")));

    // Each page block carries its own texts.
    const QStringList pages = html.split(QStringLiteral("<div class=\"page\""));
    // Splitting at the page div gives the text before the first page plus one part per page.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[1].contains(QStringLiteral(">Page 1 of 2<")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral(">Smith v Jones<")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral(">Page 2 of 2<")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral(">Nguyen<")));
    // The page header repeats on page 2.
    EXPECT_TRUE(pages[2].contains(QStringLiteral(">Matter List<")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("font-weight:bold")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("background:#000080")));
}

// A report whose values are wider than their columns, over several pages,
// with a detail area drawn into the footer.
PageModel crampedReport(const QStringList& amounts)
{
    PageSetup setup;
    setup.header = {500, 500, 7250, 600};
    // Detail ends at 1100 + 10000 = 11100, while the footer starts at 10900.
    setup.detail = {500, 1100, 7250, 10000}; // runs 200 into the footer
    setup.footer = {500, 10900, 7250, 302};
    ReportLayout layout(setup);
    ReportBand header;
    header.items.push_back(
        ReportItem::makeText({10, 52, 7229, 177}, QStringLiteral("Matters"), {.size = 12, .bold = true}));
    layout.setPageHeader(header);
    ReportBand footer;
    footer.items.push_back(ReportItem::makeLine({52, 31}, {7250, 31}));
    ReportItem number = ReportItem::makeText({5000, 80, 2250, 177}, QStringLiteral("Page {page}"), {}, Align::Right);
    number.pageFields = true;
    footer.items.push_back(number);
    layout.setPageFooter(footer);

    ReportBand row;
    row.height = 250;
    // An amount at the page's left edge, a client too long for its column, an
    // amount, a count and a date each in a column far too narrow.
    row.items.push_back(ReportItem::makeText({0, 28, 400, 180}, {}, {}, Align::Right));
    row.items.push_back(ReportItem::makeText({1200, 28, 800, 180}, {}));
    row.items.push_back(ReportItem::makeText({2300, 28, 500, 180}, {}, {}, Align::Decimal, 100));
    row.items.push_back(ReportItem::makeText({3100, 28, 150, 180}, {}, {}, Align::Right));
    row.items.push_back(ReportItem::makeText({3350, 28, 300, 180}, {}));
    auto shape = std::make_shared<const ReportBand>(row);
    for (const QString& amount : amounts)
        layout.add(shape, {amount, QStringLiteral("Blacksmith & Co Holdings Pty Ltd"), amount, QStringLiteral("1242"),
                           QStringLiteral("12/03/2026")});
    return layout.finish();
}

TEST_F(ReportWriterTest, PrintedWordsStayWholeOnThePageAndAboveTheFooter)
{
    QStringList amounts;
    for (int i = 0; i < 90; ++i)
        amounts << QStringLiteral("$%1,514,207.%2").arg(10 + i).arg(i % 90 + 10);
    const PageModel report = crampedReport(amounts);
    // Ninety rows of 250 cannot fit a 10000-high detail area, so the report spans pages.
    ASSERT_GE(report.pageCount(), 2);
    const QString path = dir.filePath(QStringLiteral("cramped.pdf"));
    ASSERT_TRUE(PdfReportWriter().write(report, path));

    const std::vector<test::PdfWord> words = test::pdfWords(path);
    ASSERT_FALSE(words.empty());
    constexpr double kTolerance = 10; // a font's box reaches a little past its line
    QStringList printedAmounts;
    int ellipses = 0;
    for (const test::PdfWord& w : words) {
        SCOPED_TRACE(w.text.toStdString());
        // The bounds come from the setup: left 500, right 500 + 7250 = 7750, top 500, and bottom
        // at the footer's end, 10900 + 302 = 11202.
        EXPECT_GE(w.box.left(), 500 - kTolerance);
        EXPECT_LE(w.box.right(), 7750 + kTolerance);
        EXPECT_GE(w.box.top(), 500 - kTolerance);
        EXPECT_LE(w.box.bottom(), 11202 + kTolerance);
        // Footer words are "Page" and the number right of 6000. The count 1242 is also a positive
        // number, but its column starts near 3600, so the position test keeps it out. toInt gives
        // 0 for words like "$10,...".
        const bool footer = w.text == QLatin1String("Page") || (w.text.toInt() > 0 && w.box.left() > 6000);
        // Detail words must stop at the footer's top, though the detail rectangle runs 200
        // further.
        if (footer)
            EXPECT_GT(w.box.top(), 10900);
        else
            EXPECT_LT(w.box.bottom(), 10900 + kTolerance) << "a detail word in the footer band";
        if (w.text.startsWith(QLatin1Char('$')))
            printedAmounts << w.text;
        // U+2026 is the ellipsis that marks cut text. Only the long client column should carry
        // one, once per row.
        if (w.text.endsWith(QChar(0x2026)))
            ++ellipses;
    }
    // Each amount prints whole twice (at the edge and in its column), the
    // long client is cut visibly, counts and dates stay whole.
    QStringList expected;
    for (const QString& a : amounts)
        expected << a << a;
    // Sorting both lists makes the check ignore print order. Joining them gives a readable diff on
    // failure.
    printedAmounts.sort();
    expected.sort();
    EXPECT_EQ(printedAmounts.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(ellipses, amounts.size());
    // The narrow count and date columns still print their values whole, once per row.
    EXPECT_EQ(std::count_if(words.begin(), words.end(),
                            [](const test::PdfWord& w) { return w.text == QLatin1String("1242"); }),
              amounts.size());
    EXPECT_EQ(std::count_if(words.begin(), words.end(),
                            [](const test::PdfWord& w) { return w.text == QLatin1String("12/03/2026"); }),
              amounts.size());

    // The HTML copy lets a whole figure show past its box.
    const QString html = HtmlReportWriter::documentStart(report) + HtmlReportWriter::pageHtml(report, 0);
    EXPECT_TRUE(html.contains(QStringLiteral(".t{white-space:pre;overflow:visible;}")));
    // This is the first amount, i = 0, shown whole despite its 500-wide column.
    EXPECT_TRUE(html.contains(QStringLiteral(">$10,514,207.10<")));
}

TEST_F(ReportWriterTest, HtmlKeepsAFontNameInsideItsStyle)
{
    ReportLayout layout(PageSetup{});
    ReportFont font;
    // The face holds a quote, a brace and tags that would end the style attribute if copied as
    // they are.
    font.face = QStringLiteral("Arial';}</style><script>x()</script>");
    layout.add(ReportBand{200, {ReportItem::makeText({0, 0, 1000, 180}, QStringLiteral("a"), font)}});
    const QString html = HtmlReportWriter::pageHtml(layout.finish(), 0);
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
    EXPECT_FALSE(html.contains(QStringLiteral("</style")));
    // The expected family keeps the name's letters in order and drops its quote, punctuation and
    // brackets.
    EXPECT_TRUE(html.contains(QStringLiteral("font-family:'Arialstylescriptxscript',sans-serif;")))
        << html.toStdString();
}

// Each writer must fail for both bad paths with a status that names its operation, the step and
// the path, and must leave no file behind.
TEST_F(ReportWriterTest, AFileThatCannotBeWrittenNamesTheStep)
{
    // A path under a regular file, or a folder where the file should be:
    // neither can be written, even as root.
    QFile blocker(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Making folders under the names the writers will target stops them from creating files there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder.pdf")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder.html")));

    const PdfReportWriter pdf;
    const HtmlReportWriter html;
    // Both writers are driven through the shared base, using suffix() to build each path.
    const ReportDocumentWriter* writers[] = {&pdf, &html};
    for (const ReportDocumentWriter* w : writers) {
        for (const QString& name : {QStringLiteral("plain/report."), QStringLiteral("folder.")}) {
            // suffix() completes "plain/report." and "folder." into names such as
            // plain/report.pdf.
            const QString path = dir.filePath(name + w->suffix());
            SCOPED_TRACE(path.toStdString());
            const Status s = w->write(model, path);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.title, w->operation());
            EXPECT_TRUE(s.message.contains(QStringLiteral("Step: creating the file"))) << s.message.toStdString();
            EXPECT_TRUE(s.message.contains(path));
            // For the folder cases the path is a directory, so isFile stays false.
            EXPECT_FALSE(QFileInfo(path).isFile());
        }
    }
}

// A band taller than a page (an invoice's long text in a detail line) goes on
// over the pages it needs: every line printed once, none over the footer,
// and the band's other texts with its first piece only.
TEST_F(ReportWriterTest, ABandTallerThanAPageGoesOnOverThePages)
{
    PageSetup setup = PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Portrait, 500, 600, 300);
    ReportLayout layout(setup);
    ReportBand footer;
    footer.items.push_back(ReportItem::makeText({0, 50, 3000, 177}, QStringLiteral("FOOTER")));
    layout.setPageFooter(footer);
    ReportBand row;
    row.height = 250;
    row.items.push_back(ReportItem::makeText({10, 28, 1000, 180}, {}));
    ReportItem text = ReportItem::makeText({1200, 28, 4000, 180}, {});
    // Wrapping lets the 120-line text make the band taller than a page.
    text.wrap = true;
    row.items.push_back(text);
    row.items.push_back(ReportItem::makeText({5500, 28, 1500, 180}, {}, {}, Align::Right));
    auto shape = std::make_shared<const ReportBand>(row);
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("Line%1 of the advice").arg(i, 3, 10, QLatin1Char('0'));
    layout.add(shape, {QStringLiteral("12/03/2026"), QStringLiteral("Short")});
    layout.add(shape, {QStringLiteral("13/03/2026"), lines.join(QLatin1Char('\n')), QStringLiteral("$1,234.50")});
    layout.add(shape, {QStringLiteral("14/03/2026"), QStringLiteral("After")});
    const PageModel report = layout.finish();
    // 120 wrapped lines of the advice need at least three pages.
    ASSERT_GE(report.pageCount(), 3);

    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(PdfReportWriter().write(report, path));
    const std::vector<test::PdfWord> words = test::pdfWords(path);
    QStringList printed;
    int amounts = 0;
    for (const test::PdfWord& w : words) {
        if (w.text.startsWith(QLatin1String("Line"))) {
            printed << w.text;
            // A line word may reach at most 10 past the footer's top.
            EXPECT_LT(w.box.bottom(), setup.footer.top() + 10) << w.text.toStdString() << " over the footer";
        }
        if (w.text == QLatin1String("$1,234.50"))
            ++amounts;
    }
    QStringList expected;
    for (int i = 1; i <= 120; ++i)
        expected << QStringLiteral("Line%1").arg(i, 3, 10, QLatin1Char('0'));
    // Compared in print order, not sorted, so each line appears once and in sequence across pages.
    EXPECT_EQ(printed.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    // The amount column prints with the band's first piece only.
    EXPECT_EQ(amounts, 1);
    const QString all = pdfText(path);
    EXPECT_TRUE(all.contains(QStringLiteral("After")));
    // The footer band prints once on every page.
    EXPECT_EQ(all.count(QStringLiteral("FOOTER")), report.pageCount());
}

} // namespace
} // namespace zarn
