// The pages of the accrual reports: the firm lines and headings at the top,
// one band per kind of line, "Page : n" at the foot.

#include <map>

#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"
#include "ledger/reports/AccrualReports.h"
#include "ledger/reports/ReportBands.h"

namespace zarn {

namespace {

// Detail columns and headings per report; a landscape page for the ledgers.
struct Shape {
    // When true, the page is A4 landscape and the print width is 10690 instead of 7270.
    bool landscape = false;
    std::vector<Column> columns;
    QStringList headings;
};

// Gives each list report its columns (left, width, alignment) and column headings. The profit and
// loss and balance sheet fall to the default, an empty shape with no headings, so they get no
// heading row.
Shape shapeOf(AccrualReport r)
{
    switch (r) {
    case AccrualReport::TrialBalance:
        return {false,
                {{0, 4300, Align::Left}, {4400, 1400, Align::Right}, {5850, 1400, Align::Right}},
                {QString(), QStringLiteral("Debit"), QStringLiteral("Credit")}};
    case AccrualReport::LedgerSummary:
        return {true,
                {{0, 3500, Align::Left},
                 {3550, 1500, Align::Right},
                 {5100, 1300, Align::Right},
                 {6450, 1300, Align::Right},
                 {7800, 1400, Align::Right},
                 {9250, 1400, Align::Right}},
                {QStringLiteral("Acct #      Acount Name"), QStringLiteral("Opening Balance"), QStringLiteral("Debit"),
                 QStringLiteral("Credit"), QStringLiteral("Net Activity"), QStringLiteral("Ending Balance")}};
    case AccrualReport::LedgerDetail:
        return {true,
                {{0, 950, Align::Left},
                 {1000, 4000, Align::Left},
                 {5100, 1300, Align::Right},
                 {6450, 1300, Align::Right},
                 {7800, 1400, Align::Right},
                 {9250, 1400, Align::Right}},
                {QString(), QString(), QStringLiteral("Debit"), QStringLiteral("Credit"),
                 QStringLiteral("Net Activity"), QStringLiteral("Ending Balance")}};
    case AccrualReport::GeneralJournal:
        return {false,
                {{0, 950, Align::Left},
                 {1000, 800, Align::Left},
                 {1850, 2500, Align::Left},
                 {4400, 1400, Align::Right},
                 {5850, 1400, Align::Right}},
                {QStringLiteral("Date"), QStringLiteral("Acct #"), QStringLiteral("Account Name"),
                 QStringLiteral("Debit"), QStringLiteral("Credit")}};
    default: return {};
    }
}

// Adds one text item per column at y 10, stopping at the shorter of texts and columns.
// Right-aligned columns pass true as the last argument.
ReportBand row(const std::vector<Column>& cols, const QStringList& texts, bool bold, double size = 8)
{
    ReportBand b;
    b.height = kLine + 20;
    for (int i = 0; i < texts.size() && i < int(cols.size()); ++i)
        b.items.push_back(reportText(cols[i].left, 10, cols[i].width, texts[i], size, bold, cols[i].align,
                                     cols[i].align == Align::Right));
    return b;
}

void addRule(ReportBand& b, double from, double to)
{
    // A horizontal rule 5 units below the band's top, from `from` to `to`.
    b.items.push_back(ReportItem::makeLine({from, 5}, {to, 5}, 8));
}

} // namespace

std::shared_ptr<const PageModel> layoutAccrualReport(const AccrualReportData& data, const FirmLines& firm)
{
    const AccrualReportInfo& info = reportInfo(data.report);
    const bool statement = data.report == AccrualReport::ProfitAndLoss || data.report == AccrualReport::BalanceSheet;
    const Shape shape = shapeOf(data.report);
    const double width = shape.landscape ? 10690 : 7270;
    PageSetup setup =
        PageSetup::standard(QPageSize(QPageSize::A4), shape.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                            500, 0, 300);

    // Holds the firm lines, the report heading and the date text, for example "as at" and the To
    // Date.
    ReportBand header = firmBand(firm, info.heading, data.DATESTRING, width, true);
    if (!shape.headings.isEmpty()) {
        ReportBand h = row(shape.columns, shape.headings, true, 9);
        // The heading row is moved below the firm lines by the header's height so far, then a rule
        // is drawn 10 below it and 60 is added as a gap.
        for (ReportItem i : h.items) {
            i.rect.translate(0, header.height);
            header.items.push_back(i);
        }
        header.height += h.height;
        header.items.push_back(ReportItem::makeLine({0, header.height + 10}, {width, header.height + 10}, 10));
        header.height += 60;
    }
    // The profit and loss statement prints its firm lines once, the others on every page.
    const bool everyPage = data.report != AccrualReport::ProfitAndLoss;
    // Only a repeated header reserves page space: the header box sits at 500,500 and the detail
    // area starts 50 below it.
    if (everyPage) {
        setup.header = QRectF(500, 500, width, header.height);
        setup.detail.setTop(500 + header.height + 50);
    }
    ReportLayout layout(setup);
    layout.setTitle(info.title);
    if (everyPage)
        layout.setPageHeader(header);
    layout.setPageFooter(pageFooterBand(width, QStringLiteral("Page : ")));
    // The profit and loss adds the header once, as the first body band, with 100 extra height
    // below it.
    if (data.report == AccrualReport::ProfitAndLoss) {
        header.height += 100;
        layout.add(header);
    }

    if (statement) {
        // Positions follow the level: the profit and loss steps wider than the balance sheet.
        const double step = data.report == AccrualReport::ProfitAndLoss ? 750 : 250;
        const double amountWidth = 1500;
        for (const ReportLine& l : data.lines) {
            const double x = l.level * step;
            const double amountLeft = 5600 - l.level * step;
            ReportBand b;
            b.height = kLine + 30;
            switch (l.kind) {
            case ReportLine::Kind::GroupHeader:
                b.items.push_back(reportText(x, 15, width - x, l.texts.value(0), 9,
                                             l.bold || data.report == AccrualReport::ProfitAndLoss));
                break;
            case ReportLine::Kind::Detail: {
                // A deep account's name keeps the room its indent leaves and
                // wraps there rather than being cut.
                ReportItem name = reportText(x, 15, amountLeft - x - 50, l.texts.value(0), 9, l.bold);
                name.wrap = true;
                b.items.push_back(std::move(name));
                b.items.push_back(
                    reportText(amountLeft, 15, amountWidth, l.texts.value(1), 9, l.bold, Align::Right, true));
                break;
            }
            case ReportLine::Kind::GroupFooter:
                // The rule spans only this level's amount column, over the figure that ends the
                // group.
                addRule(b, amountLeft, amountLeft + amountWidth);
                // "Total" takes 400 units; the group's name follows it, up to 50 short of the
                // amount.
                b.items.push_back(reportText(x, 25, 400, l.texts.value(0), 9, true));
                b.items.push_back(reportText(x + 400, 25, amountLeft - x - 450, l.texts.value(1), 9, true));
                b.items.push_back(
                    reportText(amountLeft, 25, amountWidth, l.texts.value(2), 9, true, Align::Right, true));
                b.height += 80;
                break;
            case ReportLine::Kind::Total:
                // The rule runs across the whole width; the label and figure sit 60 below it. The
                // figure is at 5600, the level-0 amount column.
                b.height += 120;
                addRule(b, 0, width);
                b.items.push_back(reportText(0, 60, 4000, l.texts.value(0), 10, true));
                b.items.push_back(reportText(5600, 60, amountWidth, l.texts.value(1), 10, true, Align::Right, true));
                break;
            }
            layout.add(std::move(b));
        }
        return std::make_shared<const PageModel>(layout.finish());
    }

    // The list reports: shared bands per kind, texts per line.
    const auto& cols = shape.columns;
    // Keyed by line kind (0 detail, 1 heading, 2 footing). Each kind's band is built on first use
    // and then shared by every line of that kind, with layout.add given only that line's texts.
    std::map<int, std::shared_ptr<const ReportBand>> bands;
    const auto bandFor = [&](int key, const std::function<ReportBand()>& make) {
        auto& b = bands[key];
        if (!b)
            b = std::make_shared<const ReportBand>(make());
        return b;
    };
    const int n = int(cols.size());
    for (const ReportLine& l : data.lines) {
        switch (l.kind) {
        case ReportLine::Kind::Detail:
            // The journal's detail skips the date column, which its heading uses; the texts are
            // label, name, debit and credit.
            if (data.report == AccrualReport::GeneralJournal)
                layout.add(bandFor(0,
                                   [&] {
                                       return row({cols[1], cols[2], cols[3], cols[4]}, {{}, {}, {}, {}}, false);
                                   }),
                           l.texts);
            else if (data.report == AccrualReport::LedgerDetail)
                layout.add(bandFor(0,
                                   [&] {
                                       // The ledger detail uses the date, memo, debit and credit
                                       // columns, leaving out the two balance columns.
                                       return row({cols[0], cols[1], cols[2], cols[3]}, {{}, {}, {}, {}}, false);
                                   }),
                           l.texts);
            else
                layout.add(bandFor(0, [&] { return row(cols, QStringList(n, QString()), false); }), l.texts);
            break;
        case ReportLine::Kind::GroupHeader:
            if (data.report == AccrualReport::GeneralJournal)
                layout.add(bandFor(1,
                                   [&] {
                                       // The journal heading puts the date in column 0 and the
                                       // description across the rest. It is moved down 60 to leave
                                       // space above each entry.
                                       ReportBand b = row({cols[0], {1000, width - 1000, Align::Left}}, {{}, {}}, true);
                                       b.height += 60;
                                       for (ReportItem& i : b.items)
                                           i.rect.translate(0, 60);
                                       return b;
                                   }),
                           l.texts);
            else
                layout.add(bandFor(1,
                                   [&] {
                                       // The only other report that sends headings is the ledger
                                       // detail. Its heading has the account name up to 5000,
                                       // "Beginning Balance" from 5100 and the opening balance in
                                       // the net-activity column.
                                       ReportBand b = row({{0, 5000, Align::Left}, {5100, 2650, Align::Left}, cols[4]},
                                                          {{}, {}, {}}, true);
                                       b.height += 60;
                                       for (ReportItem& i : b.items)
                                           i.rect.translate(0, 60);
                                       return b;
                                   }),
                           l.texts);
            break;
        case ReportLine::Kind::GroupFooter:
            // Only the ledger detail sends footings. Its four texts land in the debit, credit, net
            // and ending columns, below a rule from the debit column to the page edge.
            layout.add(bandFor(2,
                               [&] {
                                   ReportBand b = row({cols[2], cols[3], cols[4], cols[5]}, {{}, {}, {}, {}}, true);
                                   addRule(b, cols[2].left, width);
                                   // Only the texts move down 30, so the rule stays above the
                                   // figures.
                                   for (ReportItem& i : b.items)
                                       if (i.kind == ReportItem::Kind::Text)
                                           i.rect.translate(0, 30);
                                   b.height += 60;
                                   return b;
                               }),
                       l.texts);
            break;
        case ReportLine::Kind::Total: {
            // The total's figures go under the report's own debit and credit columns: 1 for the
            // trial balance, 3 for the journal and 2 for the ledgers.
            const std::size_t debitCol = data.report == AccrualReport::TrialBalance     ? 1
                                         : data.report == AccrualReport::GeneralJournal ? 3
                                                                                        : 2;
            // The label column ends 100 short of the debit column. For the trial balance that is
            // 4400 - 100 = 4300 wide, and the rule runs from 4400 to 5850 + 1400 = 7250.
            ReportBand b = row({{0, cols[debitCol].left - 100, Align::Left}, cols[debitCol], cols[debitCol + 1]},
                               l.texts, true, 9);
            addRule(b, cols[debitCol].left, cols[debitCol + 1].left + cols[debitCol + 1].width);
            for (ReportItem& i : b.items)
                if (i.kind == ReportItem::Kind::Text)
                    i.rect.translate(0, 60);
            // Each total is built fresh rather than cached, as it occurs once per report; the
            // extra 100 leaves space for the figures moved down 60.
            b.height += 100;
            layout.add(std::move(b));
            break;
        }
        }
    }
    return std::make_shared<const PageModel>(layout.finish());
}

} // namespace zarn
