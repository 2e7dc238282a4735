/*
 * Checks the printed form of the matter list. layoutReport builds a PageModel of text items and
 * bands per page, which tests read directly or, after PdfReportWriter, back from the PDF through
 * pdftotext and pdfWords. Positions are in the report's own units: the tests take 500 as the top
 * and left edge of the printed area, and 7250 or 10000 as its width in portrait or landscape.
 * Prompts are answered ahead of time through the recorder. Truncated texts are matched by the
 * prefix before their ellipsis.
 */
#include <algorithm>
#include <numeric>

#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/list/ListFixture.h"
#include "tests/framework/report/PdfWords.h"

namespace zarn::test {
namespace {

// Heading positions are multiples of this: headings are expected at 500 + 42 * 13.9 = 1083.8.
constexpr double kUnit = 13.9;

// Every non-empty text item from every page, in page order, then in the order the model returns a
// page's items.
QStringList textsOf(const PageModel& model)
{
    QStringList out;
    for (int p = 0; p < model.pageCount(); ++p)
        for (const ReportItem& item : model.itemsOf(p))
            if (item.kind == ReportItem::Kind::Text && !item.text.isEmpty())
                out << item.text;
    return out;
}

// A text printed as it is or, too long for its column, cut with an ellipsis.
bool printedAs(const QString& printed, const QString& text)
{
    // For example "Char…" counts as "Charlie" because "Char" starts it. The size check stops a
    // lone ellipsis, whose prefix is empty, from matching every text.
    return printed == text
           || (printed.size() > 1 && printed.endsWith(QChar(0x2026)) && text.startsWith(printed.chopped(1)));
}

bool printed(const QStringList& texts, const QString& text)
{
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return printedAs(t, text); });
}

// Returns the first text item that prints as text, or null. The pointer is valid only while items
// lives.
const ReportItem* itemWithText(const std::vector<ReportItem>& items, const QString& text)
{
    for (const ReportItem& i : items)
        if (i.kind == ReportItem::Kind::Text && printedAs(i.text, text))
            return &i;
    return nullptr;
}

class EditListReportTest : public ListFixture {
protected:
    MatterWindow* openThree()
    {
        addMatter(QStringLiteral("Alpha"), QStringLiteral("Lease"), {}, QStringLiteral("T"), 1000);
        addMatter(QStringLiteral("Bravo"), QStringLiteral("Estate"), {}, QStringLiteral("F"), 250);
        addMatter(QStringLiteral("Charlie"), QStringLiteral("Wills"), {}, QStringLiteral("T"), 0);
        return open();
    }
};

// The report shows the list's title, filter, headings, rows and totals, the
// headings on the box at the top of every page.
TEST_F(EditListReportTest, TheReportFollowsTheList)
{
    MatterWindow* w = openThree();
    // Every short name contains "a", so the filter keeps all three rows while its description is
    // still printed.
    w->list.setUserFilter(Filter::contains(QStringLiteral("ShortName"), QStringLiteral("a")),
                          QStringLiteral("Short Name Contains a"));
    w->list.Reset(true);
    waitLoaded(w->list);

    const std::shared_ptr<const PageModel> report = w->list.layoutReport(false);
    ASSERT_EQ(report->pageCount(), 1);
    const std::vector<ReportItem> items = report->itemsOf(0);
    const QStringList texts = textsOf(*report);
    // 12.50 is the total of 1000 + 250 + 0 hundredths. "Page 1" and "Printed:  " come from the
    // page's own lines, not the rows.
    for (const char* t : {"Matters", "Short Name Contains a", "Short Name", "Matter", "Billing", "Date", "Total",
                          "Notes", "Alpha", "Bravo", "Charlie", "Lease", "12.50", "Totals", "Page 1"})
        EXPECT_TRUE(printed(texts, QString::fromLatin1(t))) << t;
    EXPECT_FALSE(texts.join(QLatin1Char(' ')).contains(QChar(0x00bb))) << "the sort mark stays in the list";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QString& t) { return t.startsWith(QLatin1String("Printed:  ")); }));

    // Headings sit at 42 units below the header's top, left to right in the list's order.
    const ReportItem* first = itemWithText(items, QStringLiteral("Short Name"));
    const ReportItem* second = itemWithText(items, QStringLiteral("Matter"));
    ASSERT_TRUE(first && second);
    // 42 * 13.9 = 583.8 below the top at 500, giving 1083.8.
    EXPECT_DOUBLE_EQ(first->rect.top(), 500 + 42 * kUnit);
    EXPECT_LT(first->rect.left(), second->rect.left());
    EXPECT_TRUE(first->font.bold);
    EXPECT_EQ(first->colour, QColor(Qt::white));
    // The rows follow in the list's order.
    const ReportItem* alpha = itemWithText(items, QStringLiteral("Alpha"));
    const ReportItem* charlie = itemWithText(items, QStringLiteral("Charlie"));
    ASSERT_TRUE(alpha && charlie);
    EXPECT_LT(alpha->rect.top(), charlie->rect.top());
    EXPECT_FALSE(alpha->font.bold);
}

// Columns wider than the page: the user prints them as they are or shrinks
// every part of the report by one factor.
TEST_F(EditListReportTest, AWideListAsksWhetherToShrink)
{
    MatterWindow* w = openThree();
    // Widening section 1 to 2500 pushes the columns past the page in both orientations, so each
    // layoutReport asks first.
    w->view->horizontalHeader()->resizeSection(1, 2500);
    const QString start =
        QStringLiteral("The data is wider than the report can display, so some data may be truncated.||");
    const QString end = QStringLiteral("resizing the columns inside the window so that they use less width.||"
                                       "Do you want to display the report as is or do you want to shrink the columns?");
    struct Case {
        const char* name;
        bool landscape;
        QString advice;
    };
    const Case cases[] = {
        {"portrait", false, QStringLiteral("Using Landscape mode may help. Otherwise try ")},
        {"landscape", true, QStringLiteral("Try ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The width from the left edge at 500: 7250 in portrait, 10000 in landscape.
        const double width = c.landscape ? 10000 : 7250;
        // The recorder is cleared and answered before each call. Answer 1 picks "As Is", the first
        // custom button; answer 2 picks "Shrink", which is also the default.
        prompts().clear();
        prompts().answer(1);
        const std::shared_ptr<const PageModel> asIs = w->list.layoutReport(c.landscape);
        ASSERT_EQ(prompts().messages().size(), 1u);
        const PromptMessage& m = prompts().messages().front();
        EXPECT_EQ(m.title, QStringLiteral("Report not wide enough"));
        EXPECT_EQ(m.text, start + c.advice + end);
        EXPECT_EQ(m.customButtons, QStringLiteral("As Is|Shrink"));
        EXPECT_EQ(m.defaultButton, 2);
        EXPECT_EQ(m.icon, Icon::Exclamation);

        prompts().answer(2);
        const std::shared_ptr<const PageModel> shrunk = w->list.layoutReport(c.landscape);
        const std::vector<ReportItem> asIsItems = asIs->itemsOf(0);
        const std::vector<ReportItem> shrunkItems = shrunk->itemsOf(0);
        // As is, the last column lies beyond the page and prints nothing there.
        EXPECT_FALSE(itemWithText(asIsItems, QStringLiteral("Notes")));
        ASSERT_TRUE(itemWithText(shrunkItems, QStringLiteral("Notes")));
        for (const ReportItem& i : asIsItems) {
            if (i.kind == ReportItem::Kind::Text && !i.text.isEmpty()) {
                // The 1-unit slack allows for rounding at the right edge.
                EXPECT_LE(i.rect.right(), 500 + width + 1) << i.text.toStdString();
            }
        }
        EXPECT_LE(itemWithText(shrunkItems, QStringLiteral("Notes"))->rect.right(), 500 + width + 1);
        const ReportItem* wide = itemWithText(asIsItems, QStringLiteral("Short Name"));
        const ReportItem* narrow = itemWithText(shrunkItems, QStringLiteral("Short Name"));
        ASSERT_TRUE(wide && narrow);
        // Fonts, positions and the height of the lines all scale by the same factor.
        const double s = narrow->font.size / wide->font.size;
        EXPECT_LT(s, 1.0);
        EXPECT_NEAR(asIs->bandsOf(0).front().height * s, shrunk->bandsOf(0).front().height, 0.01);
        const ReportItem* lease = itemWithText(shrunkItems, QStringLiteral("Lease"));
        const ReportItem* leaseAsIs = itemWithText(asIsItems, QStringLiteral("Lease"));
        ASSERT_TRUE(lease && leaseAsIs);
        EXPECT_NEAR(lease->font.size, leaseAsIs->font.size * s, 1e-9);
    }
}

// Group headings print bold and never count in the totals; a list without
// rows still prints its headings and zero totals.
TEST_F(EditListReportTest, GroupRowsPrintBoldAndTotalsCountRecordsOnly)
{
    MatterWindow* w = openThree();
    // Groups on column 3, whose group headings read like "Billing : T".
    ASSERT_EQ(w->list.GroupBy(3), Level::Done);
    const std::vector<ReportItem> items = w->list.layoutReport(false)->itemsOf(0);
    const ReportItem* heading = itemWithText(items, QStringLiteral("Billing : T"));
    ASSERT_TRUE(heading);
    EXPECT_TRUE(heading->font.bold);
    // The total is still 12.50, the sum of the three record totals alone, so group headings add
    // nothing.
    EXPECT_TRUE(itemWithText(items, QStringLiteral("12.50"))) << "the sum of the three records";

    // With every record removed and grouping turned off with -1, the reloaded list is empty. Its
    // report still prints the headings and 0.00 in the totals row.
    for (const Matter& m : stored())
        removeMatter(m.JobCode);
    w->list.GroupBy(-1);
    w->list.Reset(true);
    waitLoaded(w->list);
    const QStringList empty = textsOf(*w->list.layoutReport(false));
    EXPECT_TRUE(printed(empty, QStringLiteral("Short Name")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Totals")));
    EXPECT_TRUE(empty.contains(QStringLiteral("0.00")));
}

TEST_F(EditListReportTest, ThePdfOfTheReportHoldsTheRows)
{
    MatterWindow* w = openThree();
    // Only Alpha (Lease) and Charlie (Wills) contain "l", so the total reads 10.00 and Bravo must
    // be absent.
    w->list.setUserFilter(Filter::contains(QStringLiteral("Matter"), QStringLiteral("l")),
                          QStringLiteral("Matter Contains l"));
    w->list.Reset(true);
    waitLoaded(w->list);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(PdfReportWriter().write(*w->list.layoutReport(true), path).isOk());
    QProcess p;
    // Given "-", pdftotext writes the text to standard output; the test waits up to 30 seconds for
    // it.
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* t : {"Matters", "Matter Contains l", "Alpha", "Charlie", "Lease", "Wills", "Totals", "10.00"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(t))) << t << " in:\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Bravo"))) << "filtered out";
}

// Amounts wider than their column, on pages full of rows: read back from the
// PDF, every word lies on the page, no row reaches into the footer, every
// amount reads as stored and a count is a whole number.
TEST_F(EditListReportTest, EveryAmountPrintsWholeAndNoRowEntersTheFooter)
{
    // One amount of 6800000000 hundredths (68,000,000.00) overflows the column. The other 74 are
    // 700000 + i * 7443, from 7,074.43 at i = 1 upward, enough rows for at least two pages.
    std::vector<int64_t> cents{6800000000};
    for (int i = 1; i < 75; ++i)
        cents.push_back(700000 + i * 7443);
    for (std::size_t i = 0; i < cents.size(); ++i)
        addMatter(QStringLiteral("M%1").arg(i), QStringLiteral("A description far too long for the column it is in"),
                  {}, QStringLiteral("T"), cents[i]);
    MatterWindow* w = open();
    // Narrowing section 4 to 40 means the amounts no longer fit their column, so they must still
    // print whole.
    w->view->horizontalHeader()->resizeSection(4, 40);
    ASSERT_EQ(w->list.AddSummaryColumn(QStringLiteral("MAT:ShortName"), SummaryColumn::Operation::Count,
                                       [](const Decimal&) {}),
              Level::Done);
    // The expected amounts are every record, then the sum, the smallest and the largest. Sum =
    // 6800000000 + 74 * 700000 + 7443 * 2775 = 6872454325; min = 707443; max = 6800000000.
    const int64_t sum = std::accumulate(cents.begin(), cents.end(), int64_t(0));
    std::vector<int64_t> expected = cents;
    expected.insert(expected.end(), {sum, *std::min_element(cents.begin(), cents.end()),
                                     *std::max_element(cents.begin(), cents.end())});
    std::sort(expected.begin(), expected.end());

    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        // The right edge of the printed area and the top of the footer, in report units, for each
        // orientation.
        const double right = 500 + (landscape ? 10000 : 7250);
        const double footerTop = landscape ? 7750 : 11000;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        const std::shared_ptr<const PageModel> report = w->list.layoutReport(landscape);
        ASSERT_GE(report->pageCount(), 2);
        ASSERT_TRUE(PdfReportWriter().write(*report, path).isOk());

        constexpr double kTolerance = 15; // a font's box reaches a little past its line
        // Matches an amount in full, with thousands separators and two decimals. Stripping "," and
        // "." turns "68,000,000.00" back into 6800000000 hundredths. An amount cut short would not
        // match and would be missing from the comparison.
        static const QRegularExpression amount(QStringLiteral("^-?[0-9,]+\\.[0-9]{2}$"));
        std::vector<int64_t> printed;
        QStringList allWords;
        int ellipses = 0;
        const std::vector<PdfWord> words = pdfWords(path);
        for (const PdfWord& word : words) {
            SCOPED_TRACE(word.text.toStdString());
            // Every word must lie inside the printed area, with the footer reaching at most 302
            // units below its top.
            EXPECT_GE(word.box.left(), 500 - kTolerance);
            EXPECT_LE(word.box.right(), right + kTolerance);
            EXPECT_GE(word.box.top(), 500 - kTolerance);
            EXPECT_LE(word.box.bottom(), footerTop + 302 + kTolerance);
            // At or below the footer's top, only "Page" and a positive page number may appear;
            // every other word must end before the footer begins.
            if (word.box.top() >= footerTop)
                EXPECT_TRUE(word.text == QLatin1String("Page") || word.text.toInt() > 0) << "a row in the footer";
            else
                EXPECT_LT(word.box.bottom(), footerTop + kTolerance);
            if (amount.match(word.text).hasMatch())
                printed.push_back(QString(word.text).remove(QLatin1Char(',')).remove(QLatin1Char('.')).toLongLong());
            ellipses += word.text.endsWith(QChar(0x2026));
            allWords << word.text;
        }
        std::sort(printed.begin(), printed.end());
        EXPECT_EQ(printed, expected);
        EXPECT_GT(ellipses, 0) << "the long descriptions end with an ellipsis";
        // The count of 75 records prints as the whole "75", never as "75.00".
        EXPECT_TRUE(allWords.contains(QString::number(cents.size())));
        EXPECT_FALSE(allWords.contains(QStringLiteral("%1.00").arg(cents.size())));
    }
}

// The report opens in the frame's preview, under "Window Report" with no sub id.
TEST_F(EditListReportTest, PrintListShowsThePreview)
{
    MatterWindow* w = openThree();
    // Counting the frame's sub-windows first lets exactly one new window be attributed to
    // PrintList.
    const int before = int(area->subWindowList().size());
    EXPECT_EQ(w->list.PrintList(false), Level::Done);
    settle();
    ASSERT_EQ(int(area->subWindowList().size()), before + 1);
    // The new sub-window is the last one, and its widget must be the preview holding the report.
    auto* preview = qobject_cast<ThreadPrintPreviewClass*>(area->subWindowList().last()->widget());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->threadId(), QStringLiteral("Window Report"));
    EXPECT_TRUE(preview->subThreadId().isEmpty());
    ASSERT_TRUE(preview->report());
    EXPECT_TRUE(textsOf(*preview->report()).contains(QStringLiteral("Charlie")));
    // Closing the preview and settling returns the frame to its former count.
    area->subWindowList().last()->close();
    settle();
    EXPECT_EQ(int(area->subWindowList().size()), before);
}

} // namespace
} // namespace zarn::test
