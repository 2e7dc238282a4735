/*
 * Tests the report layout: how bands fill the detail area and break pages, how page headers and
 * footers repeat with page numbers, how wrapped text grows its band, how shrinkFactor scales wide
 * bands, and how texts are aligned and fitted to their boxes when placed on the paper. Most tests
 * use smallSetup, whose areas are small enough for a few bands to fill a page, then read the
 * placed bands and items back from the finished PageModel. All sizes are thousandths of an inch.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QStringList>

#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"
#include "framework/report/ReportMetrics.h"

namespace zarn {
namespace {

// A4 with a detail area 1000 thousandths tall: a few bands fill a page.
PageSetup smallSetup()
{
    // On the paper the header spans 500 to 900, the detail area 1000 to 2000 and the footer 2100
    // to 2300.
    PageSetup s;
    s.header = {500, 500, 7000, 400};
    s.detail = {500, 1000, 7000, 1000};
    s.footer = {500, 2100, 7000, 200};
    return s;
}

ReportBand lineBand(double height, const QString& text = {})
{
    ReportBand b;
    b.height = height;
    b.items.push_back(ReportItem::makeText({10, 10, 3000, 180}, text));
    return b;
}

QStringList textsOf(const std::vector<ReportItem>& items)
{
    QStringList out;
    for (const ReportItem& i : items)
        if (i.kind == ReportItem::Kind::Text)
            out << i.text;
    return out;
}

// Returns the first text item with that text, pointing into `items`, so the vector must outlive
// the pointer.
const ReportItem* findText(const std::vector<ReportItem>& items, const QString& text)
{
    for (const ReportItem& i : items)
        if (i.kind == ReportItem::Kind::Text && i.text == text)
            return &i;
    return nullptr;
}

TEST(PageSetup, StandardAreasFollowTheOrientation)
{
    // A4 is 8270 by 11690; with margins 500, header 800 and footer 300 the detail area starts at
    // 500 + 800 = 1300 and is 11690 - 1000 - 800 - 300 = 9590 high, and the footer starts at 11690
    // - 500 - 300 = 10890.
    const PageSetup portrait = PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Portrait, 500, 800, 300);
    EXPECT_EQ(portrait.pageSize(), QSizeF(8270, 11690));
    EXPECT_EQ(portrait.header, QRectF(500, 500, 7270, 800));
    EXPECT_EQ(portrait.detail, QRectF(500, 1300, 7270, 9590));
    EXPECT_EQ(portrait.footer, QRectF(500, 10890, 7270, 300));

    // Letter turned on its side is 11000 by 8500; with no header or footer given, the detail area
    // is the page less 250 on each side.
    const PageSetup landscape = PageSetup::standard(QPageSize(QPageSize::Letter), QPageLayout::Landscape, 250);
    EXPECT_EQ(landscape.pageSize(), QSizeF(11000, 8500));
    EXPECT_TRUE(landscape.header.isEmpty());
    EXPECT_EQ(landscape.detail, QRectF(250, 250, 10500, 8000));
    EXPECT_EQ(landscape.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST(ReportLayout, BreaksPagesWhenABandDoesNotFit)
{
    struct Case {
        double bandHeight;
        int bands;
        std::vector<int> perPage;
    };
    // With 1000 of detail height, 300 high bands fit three a page, so ten give 3, 3, 3, 1; 250
    // high bands fit exactly four; the 0.1 bands add up to 1000 only as a floating sum yet must
    // fill a page exactly.
    const Case cases[] = {
        {300, 10, {3, 3, 3, 1}},
        {250, 8, {4, 4}},             // bands that fill a page exactly leave no empty page behind
        {0.1, 20000, {10000, 10000}}, // the sum of many small heights still fills exactly
        {1500, 2, {1, 1}},            // taller than the area: a page each, no endless loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bandHeight);
        ReportLayout layout(smallSetup());
        auto band = std::make_shared<const ReportBand>(lineBand(c.bandHeight));
        for (int i = 0; i < c.bands; ++i)
            layout.add(band, {QString::number(i)});
        const PageModel model = layout.finish();
        ASSERT_EQ(model.pageCount(), int(c.perPage.size()));
        int row = 0;
        for (int p = 0; p < model.pageCount(); ++p) {
            const auto& bands = model.bandsOf(p);
            ASSERT_EQ(int(bands.size()), c.perPage[p]) << "page " << p;
            // Each page's first band sits at the top and carries the next running row number, so
            // no band is dropped or repeated across a break.
            EXPECT_DOUBLE_EQ(bands.front().top, 0);
            EXPECT_EQ(bands.front().texts.value(0), QString::number(row));
            row += int(bands.size());
        }
    }
}

TEST(ReportLayout, PlacesBandsDownTheDetailAreaOnThePaper)
{
    ReportLayout layout(smallSetup());
    layout.add(lineBand(300, QStringLiteral("first")));
    layout.add(lineBand(300, QStringLiteral("second")));
    const PageModel model = layout.finish();

    const auto items = model.itemsOf(0);
    const ReportItem* second = findText(items, QStringLiteral("second"));
    ASSERT_NE(second, nullptr);
    // detail area left 500 + item 10; detail top 1000 + band top 300 + item 10
    EXPECT_EQ(second->rect, QRectF(510, 1310, 3000, 180));
}

TEST(ReportLayout, RepeatsHeaderAndFooterWithPageNumbers)
{
    ReportLayout layout(smallSetup());
    ReportBand header;
    header.items.push_back(
        ReportItem::makeText({0, 0, 7000, 200}, QStringLiteral("Matter List"), {.size = 12, .bold = true}));
    header.items.push_back(ReportItem::makeBox({0, 250, 7000, 150}, Qt::darkBlue));
    layout.setPageHeader(header);
    ReportBand footer;
    footer.items.push_back(ReportItem::makeLine({0, 30}, {7000, 30}));
    ReportItem number = ReportItem::makeText({0, 50, 7000, 150}, QStringLiteral("Page {page} of {pages}"));
    number.pageFields = true;
    footer.items.push_back(number);
    // A text that is not marked keeps its braces: data never becomes a field.
    footer.items.push_back(ReportItem::makeText({0, 50, 2000, 150}, QStringLiteral("{page}")));
    layout.setPageFooter(footer);
    for (int i = 0; i < 7; ++i)
        layout.add(lineBand(300, QStringLiteral("row %1").arg(i)));
    const PageModel model = layout.finish();

    // Seven 300 high rows fit three a page: 3, 3 and 1 over three pages.
    ASSERT_EQ(model.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const auto items = model.itemsOf(p);
        const QStringList texts = textsOf(items);
        EXPECT_EQ(texts.front(), QStringLiteral("Matter List"));
        EXPECT_TRUE(texts.contains(QStringLiteral("Page %1 of 3").arg(p + 1)));
        EXPECT_TRUE(texts.contains(QStringLiteral("{page}")));
        EXPECT_EQ(findText(items, QStringLiteral("Matter List"))->rect.topLeft(), QPointF(500, 500));
        // The footer area's top 2100 plus the item's own top 50.
        EXPECT_EQ(findText(items, QStringLiteral("Page %1 of 3").arg(p + 1))->rect.top(), 2150);
    }
    // The seventh row is alone on the last page.
    EXPECT_EQ(textsOf(model.itemsOf(2)).filter(QStringLiteral("row")), QStringList{QStringLiteral("row 6")});
}

TEST(ReportLayout, NewPageAndEmptyReports)
{
    {
        ReportLayout layout(smallSetup());
        layout.newPage(); // nothing on the page yet: no empty page
        layout.add(lineBand(100, QStringLiteral("a")));
        layout.newPage();
        layout.newPage(); // twice still one break
        EXPECT_DOUBLE_EQ(layout.remaining(), 1000);
        layout.add(lineBand(100, QStringLiteral("b")));
        EXPECT_DOUBLE_EQ(layout.remaining(), 900);
        const PageModel model = layout.finish();
        ASSERT_EQ(model.pageCount(), 2);
        EXPECT_EQ(textsOf(model.itemsOf(1)), QStringList{QStringLiteral("b")});
    }
    {
        // An empty list still prints its headings: one page with header and footer.
        ReportLayout layout(smallSetup());
        layout.setPageHeader(lineBand(0, QStringLiteral("Heading")));
        const PageModel model = layout.finish();
        ASSERT_EQ(model.pageCount(), 1);
        EXPECT_EQ(textsOf(model.itemsOf(0)), QStringList{QStringLiteral("Heading")});
    }
}

TEST(ReportLayout, SharedBandsTakeTheirTextsInOrder)
{
    ReportBand totals;
    totals.height = 200;
    totals.items.push_back(ReportItem::makeText({0, 0, 1000, 180}, QStringLiteral("Totals")));
    totals.items.push_back(ReportItem::makeLine({0, 0}, {7000, 0}));
    totals.items.push_back(ReportItem::makeText({2000, 0, 1000, 180}, QStringLiteral("x")));
    totals.items.push_back(ReportItem::makeText({4000, 0, 1000, 180}, QStringLiteral("kept")));
    ReportLayout layout(smallSetup());
    layout.add(std::make_shared<const ReportBand>(totals), {QStringLiteral("Total"), QStringLiteral("12.50")});
    const PageModel model = layout.finish();
    // The two texts replace the first two text items in order, the line takes none, and the third
    // text item keeps its own text.
    EXPECT_EQ(textsOf(model.itemsOf(0)),
              (QStringList{QStringLiteral("Total"), QStringLiteral("12.50"), QStringLiteral("kept")}));
}

TEST(ReportLayout, WrappedTextGrowsItsBandAndMovesThePageBreak)
{
    ReportBand memo;
    memo.height = 200;
    ReportItem text = ReportItem::makeText({0, 10, 1500, 180}, {});
    text.wrap = true;
    memo.items.push_back(text);
    auto shape = std::make_shared<const ReportBand>(memo);

    // Four lines of a 10 point font, whatever its widths: about 650 high.
    const QString fourLines = QStringLiteral("one\ntwo\nthree\nfour");
    const QString longLine = QStringLiteral("the quick brown fox jumps over the lazy dog");
    ReportLayout layout(smallSetup());
    layout.add(shape, {QStringLiteral("short")});
    layout.add(shape, {fourLines});
    layout.add(shape, {QStringLiteral("after")}); // would fit unwrapped; the grown band pushes it over
    layout.add(shape, {longLine});
    const PageModel model = layout.finish();

    // The first two bands fill page 1, which pushes "after" onto page 2 with the long line.
    ASSERT_EQ(model.pageCount(), 2);
    const auto& first = model.bandsOf(0);
    ASSERT_EQ(first.size(), 2u);
    ReportMetrics metrics;
    // One line keeps the band as designed unless the font on this machine is
    // taller than the item.
    EXPECT_DOUBLE_EQ(first[0].height,
                     std::max(200.0, 200 - 180 + metrics.wrappedHeight({}, QStringLiteral("short"), 1500)));
    const double grown = first[1].height;
    // The band keeps its 20 of space beyond the item and grows by the text's wrapped height in
    // 1500 of width.
    EXPECT_DOUBLE_EQ(grown, 200 - 180 + metrics.wrappedHeight({}, fourLines, 1500));
    EXPECT_GT(grown, 500);
    const std::vector<ReportItem> items = model.itemsOf(0);
    const ReportItem* item = findText(items, fourLines);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->wrap);
    // The item grows with its band and keeps the same 20 of space.
    EXPECT_DOUBLE_EQ(item->rect.height(), grown - 20);

    const auto& second = model.bandsOf(1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].texts, QStringList{QStringLiteral("after")});
    EXPECT_GT(second[1].height, 200); // a line wider than its box breaks at words
}

// A wrapped text's height is the text laid out in its width, whether the
// metrics measure it quickly (plain one-line texts) or lay it out: amounts,
// names, wide and narrow letters, texts just within and beyond their width.
TEST(ReportMetrics, WrappedHeightIsTheHeightOfTheTextLaidOut)
{
    // 39370 dots per metre is about 1000 per inch, so the reference metrics measure in thousandths
    // of an inch, as the layout does.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(39370);
    device.setDotsPerMeterY(39370);
    ReportMetrics metrics;
    const QStringList texts{QStringLiteral("$1,234.56"),
                            QStringLiteral("$-99,999,999.99"),
                            QStringLiteral("0"),
                            QStringLiteral("Smith v Jones"),
                            QStringLiteral("WWWWWWWWWW"),
                            QStringLiteral("iiiiiiiiii"),
                            QStringLiteral("AVAWAY To Ta Yo"),
                            QStringLiteral("one two three four five six"),
                            QStringLiteral("Caf\u00e9 na\u00efve"),
                            QStringLiteral("tab\there")};
    for (const ReportFont& font : {ReportFont{}, ReportFont{.size = 8}, ReportFont{.size = 8, .bold = true}}) {
        const QFontMetricsF reference(ReportMetrics::toQFont(font), &device);
        for (const QString& text : texts) {
            const double own = reference.horizontalAdvance(text);
            // Widths from half to three times the text's own width test where wrapping starts,
            // just below, at and just above the width.
            for (const double width : {own * 0.5, own * 0.95, own, own * 1.05, own * 1.1, own * 1.2, own * 3}) {
                // A very tall box never cuts the text; the height is rounded up to a whole unit,
                // the value wrappedHeight must match.
                const double laidOut =
                    std::ceil(reference
                                  .boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e9),
                                                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                                  .height());
                EXPECT_DOUBLE_EQ(metrics.wrappedHeight(font, text, width), laidOut)
                    << text.toStdString() << " in " << width << " at " << font.size << (font.bold ? " bold" : "");
            }
        }
    }
}

TEST(ReportLayout, ShrinkFactorScalesBandsToFitTheWidth)
{
    struct Case {
        double needed, available, factor;
    };
    // A band that fits is not scaled; otherwise the factor is available / needed cut to four
    // decimals: 7250 / 14000 gives 0.5178 and 10000 / 30000 gives 0.3333.
    const Case cases[] = {
        {7000, 7250, 1.0},
        {7250, 7250, 1.0},
        {14000, 7250, 0.5178}, // 0.517857... cut, never rounded up
        {30000, 10000, 0.3333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needed);
        EXPECT_DOUBLE_EQ(shrinkFactor(c.needed, c.available), c.factor);
    }

    ReportBand wide;
    wide.height = 250;
    wide.items.push_back(
        ReportItem::makeText({10, 28, 14000, 180}, QStringLiteral("wide"), {.size = 8}, Align::Right, 40));
    // The item reaches 10 + 14000 = 14010; 7000 / 14010 cut to four decimals is 0.4996.
    const double s = shrinkFactor(14010, 7000);
    const ReportBand shrunk = wide.scaled(s);
    EXPECT_DOUBLE_EQ(shrunk.height, 250 * s);
    const ReportItem& item = shrunk.items.front();
    EXPECT_LE(item.rect.right(), 7000);
    EXPECT_DOUBLE_EQ(item.rect.left(), 10 * s);
    EXPECT_DOUBLE_EQ(item.rect.top(), 28 * s);
    EXPECT_DOUBLE_EQ(item.font.size, 8 * s);
    EXPECT_DOUBLE_EQ(item.offset, 40 * s);

    // The shrunk band is shorter, so more of them fit on a page.
    auto countFirstPage = [](const ReportBand& band) {
        ReportLayout layout(smallSetup());
        for (int i = 0; i < 20; ++i)
            layout.add(band);
        return layout.finish().bandsOf(0).size();
    };
    // 250 high bands fit four in 1000; scaled to 124.9, eight fit (999.2) and a ninth would not.
    EXPECT_EQ(countFirstPage(wide), 4u);
    EXPECT_EQ(countFirstPage(shrunk), 8u);
}

TEST(ReportLayout, SettlesAlignmentOnThePage)
{
    ReportBand band;
    band.height = 200;
    const QRectF cell(1000, 0, 2000, 180);
    band.items.push_back(ReportItem::makeText(cell, QStringLiteral("left"), {}, Align::Left, 50));
    band.items.push_back(ReportItem::makeText(cell, QStringLiteral("right"), {}, Align::Right, 50));
    band.items.push_back(ReportItem::makeText(cell, QStringLiteral("centre"), {}, Align::Centre, 50));
    band.items.push_back(ReportItem::makeText(cell, QStringLiteral("1,234.5"), {}, Align::Decimal, 300));
    band.items.push_back(ReportItem::makeText(cell, QStringLiteral("12.50"), {}, Align::Decimal, 300));
    band.items.push_back(ReportItem::makeText(cell, QStringLiteral("7"), {}, Align::Decimal, 300));
    ReportLayout layout(smallSetup());
    layout.add(band);
    const auto items = layout.finish().itemsOf(0);

    // The cell's left on the paper is the detail left 500 plus 1000, so x is 1500 and right is
    // 3500.
    const double x = 500 + cell.left();
    const double right = x + cell.width();
    // The offset is an inset from the aligned edge: a left text starts 50 in and loses 50 of
    // width, a right text keeps its left and loses 50 of width, and a centred one moves 50 right
    // at full width.
    EXPECT_EQ(findText(items, QStringLiteral("left"))->rect, QRectF(x + 50, 1000, 1950, 180));
    EXPECT_EQ(findText(items, QStringLiteral("right"))->rect, QRectF(x, 1000, 1950, 180));
    EXPECT_EQ(findText(items, QStringLiteral("centre"))->rect, QRectF(x + 50, 1000, 2000, 180));

    // The decimal points of every amount fall on one line, 300 from the right.
    ReportMetrics metrics;
    const struct {
        QString text, fraction;
    } amounts[] = {{QStringLiteral("1,234.5"), QStringLiteral(".5")},
                   {QStringLiteral("12.50"), QStringLiteral(".50")},
                   {QStringLiteral("7"), QString()}};
    for (const auto& a : amounts) {
        SCOPED_TRACE(a.text.toStdString());
        const ReportItem* item = findText(items, a.text);
        ASSERT_NE(item, nullptr);
        // A decimal item is settled into a right aligned one with no offset, its right edge placed
        // so the fraction's width ends the integer part at 3500 - 300 = 3200; "7" has no fraction
        // and ends there itself.
        EXPECT_EQ(item->align, Align::Right);
        EXPECT_DOUBLE_EQ(item->offset, 0);
        EXPECT_NEAR(item->rect.right() - metrics.width({}, a.fraction), right - 300, 0.001);
    }
}

// A figure too wide for its box shrinks, keeps its aligned edge and, below a
// readable size, runs out of the box on the other side; other text is cut
// with an ellipsis; nothing prints past the page's areas.
TEST(ReportLayout, FitsTextsTooWideForTheirBoxes)
{
    struct Case {
        const char* name;
        QRectF box; // in the band
        QString text;
        Align align;
        bool whole;
        // expected:
        QString printed; // empty: the text as given
        bool shrunk;
        bool runsOut;
    };
    const QString grand = QStringLiteral("$68,514,207.62");
    const Case cases[] = {
        {"fits", {1000, 0, 3000, 180}, grand, Align::Right, false, {}, false, false},
        {"amount a little too wide", {1000, 0, 700, 180}, grand, Align::Right, false, {}, true, false},
        {"amount far too wide", {1000, 0, 200, 180}, grand, Align::Right, false, {}, true, true},
        {"date far too wide", {1000, 0, 200, 180}, QStringLiteral("12/03/2026"), Align::Left, false, {}, true, true},
        {"worded date kept whole", {1000, 0, 200, 180}, QStringLiteral("12 Dec 2026"), Align::Left, true, {}, true, true},
        {"name cut",
         {1000, 0, 900, 180},
         QStringLiteral("Blacksmith & Co Holdings"),
         Align::Left,
         false,
         QStringLiteral("\u2026"),
         false,
         false},
        {"off the page", {7100, 0, 900, 180}, grand, Align::Right, false, QStringLiteral("-"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportBand band;
        band.height = 200;
        ReportItem item = ReportItem::makeText(c.box, c.text, {}, c.align);
        item.whole = c.whole;
        band.items.push_back(item);
        ReportLayout layout(smallSetup());
        layout.add(band);
        const ReportItem fitted = layout.finish().itemsOf(0).front();
        const QRectF placed = c.box.translated(500, 1000);
        ReportMetrics metrics;

        // "-" marks the case whose box starts at 7600 on the paper, past the detail area's right
        // edge at 7500; its text is dropped.
        if (c.printed == QLatin1String("-")) {
            EXPECT_TRUE(fitted.text.isEmpty());
            continue;
        }
        if (c.printed.isEmpty()) {
            EXPECT_EQ(fitted.text, c.text);
        } else {
            EXPECT_TRUE(fitted.text.endsWith(c.printed)) << fitted.text.toStdString();
            // Chopping the one character ellipsis must leave a start of the original text.
            EXPECT_TRUE(c.text.startsWith(fitted.text.chopped(1)));
        }
        // Texts are set in 10 point by default, so a smaller size means the fitting shrank the
        // font; it never goes below 6.
        EXPECT_EQ(fitted.font.size < 10, c.shrunk);
        EXPECT_GE(fitted.font.size, 6);
        EXPECT_LE(metrics.width(fitted.font, fitted.text), fitted.rect.width() + 0.5);
        // A box wider than the one placed means the text runs out past the edge opposite its
        // aligned one.
        EXPECT_EQ(fitted.rect.width() > placed.width() + 0.5, c.runsOut);
        // The aligned edge stays where the column puts it.
        if (c.align == Align::Right)
            EXPECT_NEAR(fitted.rect.right(), placed.right(), 0.001);
        else
            EXPECT_NEAR(fitted.rect.left(), placed.left(), 0.001);
    }
}

TEST(ReportLayout, TheDetailAreaNeverRunsIntoTheFooter)
{
    PageSetup setup = smallSetup();
    // The detail area is stretched to end at the footer's bottom, 2300, overlapping the footer
    // that starts at 2100.
    setup.detail.setHeight(setup.footer.bottom() - setup.detail.top());
    ReportLayout layout(setup);
    for (int i = 0; i < 12; ++i)
        layout.add(lineBand(250, QString::number(i)));
    const PageModel model = layout.finish();
    EXPECT_DOUBLE_EQ(model.setup().detail.bottom(), setup.footer.top());
    // Every band's bottom, measured from the detail top, stays above the footer.
    for (int p = 0; p < model.pageCount(); ++p)
        for (const PlacedBand& b : model.bandsOf(p))
            EXPECT_LE(model.setup().detail.top() + b.top + b.height, setup.footer.top());
}

} // namespace
} // namespace zarn
