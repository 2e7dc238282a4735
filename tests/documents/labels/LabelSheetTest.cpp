/*
 * Checks how label sheets are laid out and printed. placeLabels turns a LabelGroup's millimetre
 * measurements into a page placement. LabelSheetLayout fills positions across then down and breaks
 * to a new page. checkLabelDefinition refuses measurements placement cannot use, and LabelRun
 * merges each record's text onto those pages in batches. Expected values are written in
 * millimetres and report geometry is compared through inMm; the prompt recorder is checked for the
 * single message a run may raise. The last test writes the pages to PDF and reads them back with
 * pdftotext, so that tool must be on the path.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "documents/labels/LabelRun.h"
#include "documents/labels/LabelSheet.h"
#include "framework/report/PdfReportWriter.h"
#include "tests/common/PromptRecorder.h"

using namespace zarn;

namespace {

// Builds a two-place Decimal from millimetres, rounding to the nearest hundredth: mm(63.5) gives
// Decimal(6350, 2) and mm(-0.5) gives Decimal(-50, 2).
Decimal mm(double v)
{
    return Decimal(int64_t(std::llround(v * 100)), 2);
}

// Report geometry is in thousandths of an inch, and 1000 of them are 25.4 mm, so the expectations
// below can be written in millimetres.
double inMm(double thou)
{
    return thou * 25.4 / 1000.0;
}

// A sheet of 24 labels 70 x 30 mm in 3 columns of 8 on A4, 10 mm margins.
LabelGroup sheet24()
{
    LabelGroup g;
    g.NAME = QStringLiteral("TEST 24");
    g.LWIDTH = mm(70);
    g.LHEIGHT = mm(30);
    g.HPITCH = mm(70);
    g.VPITCH = mm(30);
    g.SMARGIN = mm(10);
    g.TMARGIN = mm(10);
    // 24 labels at 8 to a column make 3 columns, and 3 x 70 mm is more than the page leaves them.
    // Placement therefore narrows these labels, and a run with them shows the dimensions prompt.
    g.LPSHEET = 24;
    g.LPCOLUMN = 8;
    g.PWIDTH = mm(210);
    g.PHEIGHT = mm(297);
    // The 10 point size is what the line step and the font size checks below are measured against.
    g.TSIZE = 10;
    return g;
}

// The texts on a page with their top left corners, in millimetres.
struct Placed {
    QString text;
    double x, y;
};
// Keeps only the text items of one page, in the order the model holds them, with each rect's top
// left corner converted to millimetres.
std::vector<Placed> textsOn(const PageModel& model, int page)
{
    std::vector<Placed> out;
    for (const ReportItem& i : model.itemsOf(page))
        if (i.kind == ReportItem::Kind::Text)
            out.push_back({i.text, inMm(i.rect.left()), inMm(i.rect.top())});
    return out;
}

} // namespace

// Each case changes some measurements of the 24-label sheet and checks every field of the
// resulting placement, including whether the label had to be narrowed.
TEST(LabelSheet, PlacementFitsTheLabelsToTheSheet)
{
    struct Case {
        const char* what;
        LabelGroup group;
        double pageWidth, pageHeight;
        int columns, rows;
        double columnPitch, rowPitch, labelWidth, labelHeight;
        bool narrowed;
    };
    // With no page size, placement uses 210 x 297 mm. The 70 mm pitch still asks for 210 mm
    // across, so columns shrink to 200/3 mm, but the 63.5 mm label fits inside one and is not
    // narrowed. Eight 33.9 mm rows from a 10 mm top margin end at 281.2 mm, so the row pitch is
    // kept.
    LabelGroup a4 = sheet24();
    a4.PWIDTH = mm(0);
    a4.PHEIGHT = mm(0);
    a4.LWIDTH = mm(63.5);
    a4.LHEIGHT = mm(33.9);
    a4.VPITCH = mm(33.9);
    // Eight 55 mm rows need 440 mm, so rows shrink to 287/8 = 35.875 mm. The label keeps its 5 mm
    // gap, leaving 30.875 mm of height, and this counts as narrowed.
    LabelGroup tall = sheet24();
    tall.LWIDTH = mm(60);
    tall.LHEIGHT = mm(50);
    tall.VPITCH = mm(55);           // 5 mm between rows
    LabelGroup pitched = sheet24(); // 21 labels 63.5 x 38.1 mm, 2.5 mm apart across
    pitched.LWIDTH = mm(63.5);
    pitched.LHEIGHT = mm(38.1);
    // 3 x 66 mm from a 7.2 mm margin ends at 205.2 mm, and 7 x 38.1 mm from 15.1 mm ends at 281.8
    // mm. Both are inside A4, so the sheet's own pitches are kept.
    pitched.HPITCH = mm(66);
    pitched.VPITCH = mm(38.1);
    pitched.SMARGIN = mm(7.2);
    pitched.TMARGIN = mm(15.1);
    pitched.LPSHEET = 21;
    pitched.LPCOLUMN = 7;
    // With zero counts, placement uses one column and one row, taking the pitches and label size
    // straight from the group.
    LabelGroup zeros = sheet24();
    zeros.LPSHEET = 0;
    zeros.LPCOLUMN = 0;
    zeros.LWIDTH = mm(60);
    // The expected pitches of 200/3 and 287/8 mm are the 210 and 297 mm page less one 10 mm
    // margin, shared among 3 columns or 8 rows.
    const Case cases[] = {
        {"70 mm label in a 66.67 mm column", sheet24(), 210, 297, 3, 8, 200.0 / 3, 30, 200.0 / 3, 30, true},
        {"no page size prints on A4", a4, 210, 297, 3, 8, 200.0 / 3, 33.9, 63.5, 33.9, false},
        {"labels step by the sheet's pitches", pitched, 210, 297, 3, 7, 66, 38.1, 63.5, 38.1, false},
        {"a label taller than its row less the gap", tall, 210, 297, 3, 8, 200.0 / 3, 287.0 / 8, 60, 287.0 / 8 - 5,
         true},
        {"no counts place one label to the sheet", zeros, 210, 297, 1, 1, 70, 30, 60, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LabelPlacement p = placeLabels(c.group);
        EXPECT_NEAR(inMm(p.page.width()), c.pageWidth, 0.01);
        EXPECT_NEAR(inMm(p.page.height()), c.pageHeight, 0.01);
        EXPECT_EQ(p.columns, c.columns);
        EXPECT_EQ(p.rows, c.rows);
        EXPECT_NEAR(inMm(p.columnPitch), c.columnPitch, 0.01);
        EXPECT_NEAR(inMm(p.rowPitch), c.rowPitch, 0.01);
        EXPECT_NEAR(inMm(p.labelWidth), c.labelWidth, 0.01);
        EXPECT_NEAR(inMm(p.labelHeight), c.labelHeight, 0.01);
        EXPECT_EQ(p.narrowed, c.narrowed);
        // In every case the text starts at or right of the label's left edge and has a positive
        // width.
        EXPECT_GE(p.textX, 0);
        EXPECT_GT(p.textWidth, 0);
    }
}

// Start position 3 leaves two positions empty; labels go across, then down,
// and the 25th of a 24-label sheet starts the second sheet.
TEST(LabelSheet, LabelsGoAcrossThenDownFromTheStartPosition)
{
    // A 60 mm label fits in the 66.67 mm column, so nothing is narrowed and no prompt is raised.
    LabelGroup g = sheet24();
    g.LWIDTH = mm(60);
    LabelSheetLayout sheet(g);
    const LabelPlacement& p = sheet.placement();
    // Skipping two leaves positions 1 and 2 empty, so label k lands at position k + 2 and only 22
    // of the 23 labels fit the first sheet.
    sheet.skip(2);
    for (int i = 1; i <= 23; ++i)
        sheet.add(QStringLiteral("Name %1\r\nStreet %1").arg(i));
    const PageModel model = sheet.finish();
    ASSERT_EQ(model.pageCount(), 2);

    const std::vector<Placed> first = textsOn(model, 0);
    // 22 labels of two lines each make 44 text items on the first page.
    ASSERT_EQ(first.size(), 2u * 22);
    const double textX = inMm(p.textX);
    // The offset placement gives the first line of a two-line label, measured down from the
    // label's top.
    const double top2 = inMm(p.textTop(2));
    // Label 1 at the third position (row 0, column 2), label 2 at row 1, column 0.
    EXPECT_EQ(first[0].text, QStringLiteral("Name 1"));
    // Column 2 starts at the 10 mm margin plus two pitches of 200/3 mm.
    EXPECT_NEAR(first[0].x, 10 + 2 * 200.0 / 3 + textX, 0.05);
    EXPECT_NEAR(first[0].y, 10 + top2, 0.05);
    EXPECT_EQ(first[1].text, QStringLiteral("Street 1"));
    EXPECT_NEAR(first[1].y - first[0].y, 5, 0.05); // 0.5 x 10 points
    EXPECT_EQ(first[2].text, QStringLiteral("Name 2"));
    EXPECT_NEAR(first[2].x, 10 + textX, 0.05);
    EXPECT_NEAR(first[2].y, 10 + 30 + top2, 0.05);
    // The last row of the first sheet holds labels 20 to 22.
    EXPECT_EQ(first.back().text, QStringLiteral("Street 22"));
    // Label 22 is at position 24, row 7, so its second line sits 7 x 30 mm down plus the 5 mm line
    // step.
    EXPECT_NEAR(first.back().y, 10 + 7 * 30 + top2 + 5, 0.05);

    // Label 23 starts the second sheet at position 1, so that page holds only its two lines.
    const std::vector<Placed> second = textsOn(model, 1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].text, QStringLiteral("Name 23"));
    EXPECT_NEAR(second[0].x, 10 + textX, 0.05);
    EXPECT_NEAR(second[0].y, 10 + top2, 0.05);
}

TEST(LabelSheet, DefinitionsPlacementCannotUseAreRefused)
{
    // 21 labels at 7 per column make 3 whole columns. A zero side margin is accepted here, while a
    // negative one is refused below.
    LabelDefinition good;
    good.NAME = QStringLiteral("Sheet");
    good.WIDTH = mm(63.5);
    good.HEIGHT = mm(38.1);
    good.HORIZONTALPITCH = mm(66);
    good.VERTICALPITCH = mm(38.1);
    good.SIDEMARGIN = mm(0);
    good.TOPMARGIN = mm(15.1);
    good.LABELSPERSHEET = 21;
    good.LABELSPERCOLUMN = 7;
    EXPECT_TRUE(checkLabelDefinition(good).isOk());

    struct Case {
        const char* what;
        std::function<void(LabelDefinition&)> change;
    };
    // Each case breaks one rule of the good definition, such as 22 labels not being whole columns
    // of 7. Every refusal comes under the Label Details title.
    const Case cases[] = {
        {"no name", [](LabelDefinition& d) { d.NAME = QStringLiteral("  "); }},
        {"width 0", [](LabelDefinition& d) { d.WIDTH = mm(0); }},
        {"negative height", [](LabelDefinition& d) { d.HEIGHT = mm(-1); }},
        {"vertical pitch 0", [](LabelDefinition& d) { d.VERTICALPITCH = mm(0); }},
        {"negative margin", [](LabelDefinition& d) { d.SIDEMARGIN = mm(-0.5); }},
        {"no labels per column", [](LabelDefinition& d) { d.LABELSPERCOLUMN = 0; }},
        {"no labels per sheet", [](LabelDefinition& d) { d.LABELSPERSHEET = 0; }},
        {"a part column", [](LabelDefinition& d) { d.LABELSPERSHEET = 22; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelDefinition d = good;
        c.change(d);
        const Status s = checkLabelDefinition(d);
        EXPECT_FALSE(s.isOk());
        EXPECT_EQ(s.title, QStringLiteral("Label Details"));
    }
}

TEST(LabelRun, PrintsTenLabelsATickUntilEveryRecordIsDone)
{
    // 25 records is one more than a 24-label sheet, so the run spans two pages and its last batch
    // is short.
    std::vector<int32_t> ids;
    for (int i = 1; i <= 25; ++i)
        ids.push_back(i);
    std::vector<int32_t> merged;
    // The merge callback records the ids in the order it is given them and writes a one-line text
    // for each.
    LabelRun run(QStringLiteral("Ms <i:f-fn>"), sheet24(), ids, [&](QString& text, int32_t id) {
        merged.push_back(id);
        text = QStringLiteral("Ms Lee %1").arg(id);
        return Level::Done;
    });
    std::vector<int> batches;
    bool more = true;
    // step prints up to 10 labels and returns whether any remain. The loop records how many each
    // call added, including the final call that returns false.
    while (more) {
        const int before = run.printed();
        more = run.step();
        batches.push_back(run.printed() - before);
    }
    EXPECT_EQ(batches, (std::vector<int>{10, 10, 5}));
    EXPECT_EQ(run.percent(), 100);
    EXPECT_TRUE(run.complete());
    EXPECT_EQ(merged, ids);
    EXPECT_EQ(run.pages()->pageCount(), 2);
    // The 70 mm labels are cut to their columns, said once for the whole run.
    EXPECT_EQ(test::prompts().shown(),
              QStringList{QStringLiteral("|Invalid Label Dimensions: Check Label Measurements")});
}

TEST(LabelRun, UpperCaseCancelAndAFailedMergeEndTheRunAsTheySay)
{
    LabelGroup g = sheet24();
    g.LWIDTH = mm(60);
    // UC set makes the run upper-case each merged text, and SP 3 starts at the third position.
    g.UC = 1;
    g.SP = 3;
    const auto mixed = [](QString& text, int32_t id) {
        text = QStringLiteral("Hale & Partners %1").arg(id);
        return Level::Done;
    };
    LabelRun upper(QStringLiteral("<i:f-fn>"), g, {7}, mixed);
    EXPECT_FALSE(upper.step());
    ASSERT_TRUE(upper.complete());
    const std::vector<Placed> texts = textsOn(*upper.pages(), 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QStringLiteral("HALE & PARTNERS 7"));
    // A 60 mm label fits its column, so no dimensions prompt is shown.
    EXPECT_TRUE(test::prompts().shown().isEmpty());

    // Thirty records need three steps, so cancelling after the first leaves 10 printed and the run
    // unfinished.
    std::vector<int32_t> many(30, 1);
    LabelRun cancelled(QStringLiteral("x"), g, many, mixed);
    EXPECT_TRUE(cancelled.step());
    cancelled.cancel();
    // After cancel, the next step prints nothing more and reports no work left.
    EXPECT_FALSE(cancelled.step());
    EXPECT_EQ(cancelled.printed(), 10);
    EXPECT_FALSE(cancelled.complete());

    // The merge fails on the third id. The two labels before it stay printed, the step ends the
    // run, and the run is not complete.
    LabelRun failing(QStringLiteral("x"), g, {1, 2, 3, 4},
                     [](QString&, int32_t id) { return id == 3 ? Level::Failed : Level::Done; });
    EXPECT_FALSE(failing.step());
    EXPECT_EQ(failing.printed(), 2);
    EXPECT_FALSE(failing.complete());
}

// A start position past the first sheet leaves its blanks on as many sheets
// as they take; the first label lands where the position says.
TEST(LabelRun, AStartPositionPastTheFirstSheetPrintsItsBlanks)
{
    LabelGroup g = sheet24();
    g.LWIDTH = mm(60);
    const auto named = [](QString& text, int32_t id) {
        text = QStringLiteral("Label %1").arg(id);
        return Level::Done;
    };
    struct Case {
        int start;
        int pages;
        int page;   // where the first label is
        int column; // and its column
    } cases[] = {{24, 1, 0, 2}, {27, 2, 1, 2}, {49, 3, 2, 0}};
    // The position within a sheet is (start - 1) % 24, and its column is that value % 3. Start 24
    // gives 23, column 2, on the first sheet. Start 27 fills the first sheet with blanks and lands
    // two past it, column 2 on the second. Start 49 skips two whole sheets and lands in column 0
    // on the third.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        g.SP = c.start;
        LabelRun run(QStringLiteral("x"), g, {1}, named);
        EXPECT_FALSE(run.step());
        ASSERT_TRUE(run.complete());
        const auto pages = run.pages();
        ASSERT_EQ(pages->pageCount(), c.pages);
        // Sheets filled only with blanks hold no text items.
        for (int page = 0; page < c.page; ++page)
            EXPECT_TRUE(textsOn(*pages, page).empty()) << page;
        const std::vector<Placed> texts = textsOn(*pages, c.page);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, QStringLiteral("Label 1"));
        // The expected x is the 10 mm margin, plus the column times the 200/3 mm pitch, plus the
        // text offset within the label.
        EXPECT_NEAR(texts[0].x, 10 + c.column * 200.0 / 3 + inMm(run.placement().textX), 0.05);
    }
}

namespace {

// The sheet's pages as a PDF, read back as text.
QString pdfText(const PageModel& pages)
{
    // The temporary folder and the PDF in it are removed when the function returns, after the text
    // has been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    EXPECT_TRUE(PdfReportWriter().write(pages, path).isOk());
    QProcess p;
    // With -layout, pdftotext keeps each printed line together, and the "-" target sends the text
    // to standard output so whole address lines can be searched for.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits up to 60 seconds for the tool to finish.
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// A label prints every line it has room for: a 6-line address on a small
// label in a smaller size, a long line across a wide label at its own size;
// one that cannot be held even in the smallest size is named before printing.
TEST(LabelRun, EveryLineALabelCanHoldPrintsAndOneCutIsNamed)
{
    LabelGroup small = sheet24(); // 65 to the sheet, 38.1 x 21.2 mm
    small.LWIDTH = mm(38.1);
    small.LHEIGHT = mm(21.2);
    small.HPITCH = mm(40.6);
    small.VPITCH = mm(21.2);
    small.SMARGIN = mm(4.7);
    small.TMARGIN = mm(10.7);
    small.LPSHEET = 65;
    // 13 rows of 21.2 mm from a 10.7 mm margin end at 286.3 mm, and 5 columns of 40.6 mm from 4.7
    // mm end at 207.7 mm, so the pitches stand. Six lines at the 5 mm step of 10 point text need
    // 30 mm, more than the 21.2 mm label, so the text must shrink.
    small.LPCOLUMN = 13;
    LabelGroup wide = sheet24(); // 14 to the sheet, 99.1 x 38.1 mm
    wide.LWIDTH = mm(99.1);
    wide.LHEIGHT = mm(38.1);
    wide.HPITCH = mm(101.6);
    wide.VPITCH = mm(38.1);
    wide.SMARGIN = mm(4.7);
    wide.TMARGIN = mm(15.1);
    wide.LPSHEET = 14;
    // Two columns of 101.6 mm from 4.7 mm end at 207.9 mm, and the long line is expected to fit
    // across 99.1 mm at 10 points.
    wide.LPCOLUMN = 7;
    const QStringList address{QStringLiteral("Ms Jo Lee"),      QStringLiteral("Hale & Co"),
                              QStringLiteral("Level 3"),        QStringLiteral("14 Bay St"),
                              QStringLiteral("Glebe NSW 2037"), QStringLiteral("AUSTRALIA")};
    const QStringList longLine{QStringLiteral("Hale Partners"),
                               QStringLiteral("Level 12 Harbourside Tower Two Boulevard")};
    struct Case {
        const char* what;
        LabelGroup group;
        QStringList lines;
        bool smaller;
    };
    for (const Case& c : {Case{"six lines on 21.2 mm", small, address, true},
                          Case{"a long line on 99.1 mm", wide, longLine, false}}) {
        SCOPED_TRACE(c.what);
        // The recorder is cleared for each case so the empty-prompt check sees only this run's
        // messages.
        test::prompts().clear();
        LabelRun run(QStringLiteral("x"), c.group, {1},
                     [&](QString& text, int32_t) {
                         text = c.lines.join(QStringLiteral("\r\n"));
                         return Level::Done;
                     });
        EXPECT_FALSE(run.step());
        const auto pages = run.pages();
        // An empty recorder means no line was cut and no label was narrowed.
        EXPECT_TRUE(test::prompts().shown().isEmpty()) << test::prompts().shown().join(u'\n').toStdString();
        const QString text = pdfText(*pages);
        for (const QString& line : c.lines)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << text.toStdString();
        for (const ReportItem& i : pages->itemsOf(0)) {
            if (i.kind == ReportItem::Kind::Text) {
                // Every text item is below 10 points exactly when the case expects the text to
                // shrink.
                EXPECT_EQ(i.font.size < 10, c.smaller) << i.text.toStdString();
            }
        }
    }

    // Thirty lines do not go on 21.2 mm even in the smallest size: said before the pages are shown.
    test::prompts().clear();
    LabelRun crowded(QStringLiteral("x"), small, {1}, [](QString& text, int32_t) {
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        text = lines.join(QLatin1Char('\n'));
        return Level::Done;
    });
    EXPECT_FALSE(crowded.step());
    // Only pages() is called after the step, and by then exactly one message is recorded. Its text
    // ends with the label's first line, which names the label that was cut.
    crowded.pages();
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    EXPECT_TRUE(test::prompts().messages().front().text.endsWith(QStringLiteral("|Line 1")))
        << test::prompts().messages().front().text.toStdString();
}
