/*
 * Lays out the write-offs report as a page model: one header band joins the firm's lines and the
 * column headings over a rule, each write-off becomes one detail line, and a footer numbers the
 * pages. lineBand places up to five texts at the fixed kColumns positions, and writeOffTexts turns
 * one WriteOffLine into those five texts in column order.
 */
#include "exchange/myob/WriteOffsReport.h"

#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"
#include "ledger/reports/AccrualReports.h"
#include "ledger/reports/ReportBands.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

constexpr double kWidth = 7270;

// Date, invoice, matter, instructing solicitor and amount across the page.
const Column kColumns[] = {
    {0, 850, Align::Left},     {900, 750, Align::Left},   {1700, 1900, Align::Left},
    {3650, 2600, Align::Left}, {6300, 970, Align::Right},
};

ReportBand lineBand(const QStringList& texts, bool bold, double size)
{
    ReportBand b;
    b.height = kLine + 30;
    // Texts beyond the five columns are dropped; fewer texts leave the later columns empty.
    for (int i = 0; i < texts.size() && i < int(std::size(kColumns)); ++i) {
        const Column& c = kColumns[i];
        b.items.push_back(reportText(c.left, 15, c.width, texts[i], size, bold, c.align, c.align == Align::Right));
    }
    return b;
}

} // namespace

QStringList writeOffTexts(const WriteOffLine& line)
{
    return {Picture(u"@d17").format(int64_t(line.IncomeDate)).trimmed(),
            Picture(u"@n08").format(int64_t(line.InvoiceCode)).trimmed(),
            Picture(u"@s40").format(line.ShortName).trimmed(), Picture(u"@s50").format(line.ContactName).trimmed(),
            Picture(u"@n$-17.2").format(line.Amount).trimmed()};
}

std::shared_ptr<const PageModel> layoutWriteOffs(const FirmLines& firm, const std::vector<WriteOffLine>& lines)
{
    ReportBand header = firmBand(firm, QStringLiteral("WRITE OFFS"), QString(), kWidth, true);
    const ReportBand headings =
        lineBand({QStringLiteral("Date"), QStringLiteral("Invoice #"), QStringLiteral("Matter"),
                  QStringLiteral("Instructing Solicitor/Direct Brief"), QStringLiteral("Amount")},
                 true, 9);
    // The headings are moved down by the firm band's height so they sit under it in a single
    // header band.
    for (ReportItem i : headings.items) {
        i.rect.translate(0, header.height);
        header.items.push_back(i);
    }
    header.height += headings.height;
    // The rule is drawn 10 below the headings, and 60 is added to the height so the detail starts
    // clear of it.
    header.items.push_back(ReportItem::makeLine({0, header.height + 10}, {kWidth, header.height + 10}, 10));
    header.height += 60;

    PageSetup setup = PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Portrait, 500, 0, 300);
    setup.header = QRectF(500, 500, kWidth, header.height);
    // Detail begins 50 below the header's bottom: the header starts at 500, so a header 900 tall
    // puts the first line at 1450.
    setup.detail.setTop(500 + header.height + 50);
    ReportLayout layout(setup);
    layout.setTitle(QStringLiteral("Write Offs"));
    layout.setPageHeader(header);
    layout.setPageFooter(pageFooterBand(kWidth, QStringLiteral("Page : ")));
    // A single band with five blank texts serves every line; each add supplies that line's own
    // texts from writeOffTexts.
    const auto detail = std::make_shared<const ReportBand>(lineBand(QStringList(5, QString()), false, 9));
    for (const WriteOffLine& l : lines)
        layout.add(detail, writeOffTexts(l));
    return std::make_shared<const PageModel>(layout.finish());
}

} // namespace zarn
