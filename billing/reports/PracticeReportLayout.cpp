// The pages of the practice reports: heading band on every page, one band per
// printed line, the page number at the foot.

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QVarLengthArray>

#include "billing/reports/PracticeReports.h"
#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"
#include "ledger/reports/AccrualReports.h"
#include "ledger/reports/ReportBands.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// The width of every page's bands, chosen in Pages by orientation; full-width rows and rules in
// the reports below span from 0 to this width.
constexpr double kPortrait = 7270;
constexpr double kLandscape = 10690;

// A picture parsed once per thread: a report formats thousands of numbers
// with a handful of pictures (all literals, so their address names them).
const Picture& picture(const char16_t* text)
{
    // Keyed on the literal's address, not its text, so each literal is parsed once per thread. The
    // map is never cleared: it gains one entry per distinct literal used.
    thread_local std::unordered_map<const char16_t*, Picture> parsed;
    auto it = parsed.find(text);
    // Elements of an unordered_map keep their addresses across rehashes, so the reference returned
    // here stays valid while later pictures are added.
    if (it == parsed.end())
        it = parsed.emplace(text, Picture(text)).first;
    return it->second;
}

QString fmt(const char16_t* text, const Decimal& v, const PictureContext& pc)
{
    // Surrounding whitespace is trimmed off, so where the text sits in its column is decided by
    // the report item's alignment.
    return picture(text).format(v, pc).trimmed();
}

// A report prints the same dates many times over: each is formatted once,
// and its lines share the text.
QString dateText(int32_t date)
{
    // One cache per thread, keyed on the stored date number, so reports built on different threads
    // never share it.
    thread_local QHash<int32_t, QString> formatted;
    if (const auto it = formatted.constFind(date); it != formatted.cend())
        return *it;
    // Past 8192 dates the whole cache is dropped instead of evicting entries one by one, which
    // bounds its memory on reports that span many dates.
    if (formatted.size() > 8192)
        formatted.clear();
    // insert() returns an iterator to the stored text; the caller gets a copy that shares its data
    // with the cached string.
    return *formatted.insert(date, picture(u"@d17").format(int64_t(date)).trimmed());
}

// A report under construction: the page setup with the heading on every page.
class Pages {
public:
    // width is declared before m_header and m_layout, so it is set before setup() runs and reads
    // it; setup() fills m_header, which exists by then. Reordering these members would break that.
    Pages(const FirmLines& firm, const QString& title, const QString& heading, const QString& dates, bool landscape,
          const std::vector<Column>& columns, const std::vector<QStringList>& headingRows,
          const QString& footerLabel = QStringLiteral("Page "), std::vector<Column> firstRowColumns = {})
        : width(landscape ? kLandscape : kPortrait),
          m_layout(setup(firm, heading, dates, landscape, columns, headingRows, firstRowColumns))
    {
        // The header band was finished inside setup() by now, so it is passed to the layout only
        // after it has all its heading rows.
        m_layout.setTitle(title);
        m_layout.setPageHeader(m_header);
        m_layout.setPageFooter(pageFooterBand(width, footerLabel));
    }

    // One line of texts in the columns; bold per column when `bold` holds.
    // Lines of one shape share one band and keep only their texts: a report
    // of some hundred thousand lines would otherwise hold a band of its own
    // items for each.
    void row(const std::vector<Column>& cols, QStringList texts, bool bold = false,
             const std::vector<bool>& boldColumns = {}, double size = 8, int wrapColumn = -1)
    {
        // Extra texts beyond the columns get no item. Example: five columns and one text give n =
        // 1 and a one-item band.
        const int n = int(std::min(texts.size(), qsizetype(cols.size())));
        QVarLengthArray<uint8_t, 16> flags(n);
        for (int i = 0; i < n; ++i) {
            // Columns past the end of boldColumns count as not bold; `bold` alone makes every
            // column strong.
            const bool strong = bold || (i < int(boldColumns.size()) && boldColumns[i]);
            // Any text holding a line break wraps in any column, so a multi-line text is never cut
            // to its first line.
            const bool wrap = i == wrapColumn || texts[i].contains(QLatin1Char('\n'));
            flags[i] = uint8_t((strong ? kStrong : 0) | (wrap ? kWrap : 0));
        }
        // The band comes from the shared cache; only this line's texts are stored with it.
        m_layout.add(lineBand(cols, n, flags, size), std::move(texts));
    }
    // A band 60 high holding one line from `from` to `to`, at its vertical middle, made once for
    // each pair of ends.
    void rule(double from, double to)
    {
        // operator[] inserts an empty pointer the first time a pair is seen; std::map nodes never
        // move, so the reference stays valid while the band is built.
        std::shared_ptr<const ReportBand>& band = m_rules[{from, to}];
        if (!band) {
            ReportBand b;
            b.height = 60;
            b.items.push_back(ReportItem::makeLine({from, 30}, {to, 30}, 8));
            band = std::make_shared<const ReportBand>(std::move(b));
        }
        m_layout.add(band);
    }
    // An empty band of height h, one per height; the default of 120 separates report sections.
    void space(double h = 120)
    {
        std::shared_ptr<const ReportBand>& band = m_spaces[h];
        if (!band) {
            ReportBand b;
            b.height = h;
            band = std::make_shared<const ReportBand>(std::move(b));
        }
        m_layout.add(band);
    }
    // The finished layout is wrapped in a shared, read-only page model for the caller.
    std::shared_ptr<const PageModel> finish() { return std::make_shared<const PageModel>(m_layout.finish()); }

    // Public so that reports can build full-width columns such as {0, p.width}.
    const double width;

private:
    // Builds the page header: the firm band, then each heading row at the current height, then a
    // rule. Example: two heading rows add 2 × (kLine + 10) + 60 to the firm band's height.
    PageSetup setup(const FirmLines& firm, const QString& heading, const QString& dates, bool landscape,
                    const std::vector<Column>& columns, const std::vector<QStringList>& headingRows,
                    const std::vector<Column>& firstRowColumns)
    {
        m_header = firmBand(firm, heading, dates, width, true);
        for (std::size_t r = 0; r < headingRows.size(); ++r) {
            const QStringList& texts = headingRows[r];
            // The first row may span columns of its own.
            const std::vector<Column>& cols = r == 0 && !firstRowColumns.empty() ? firstRowColumns : columns;
            // Heading texts beyond the columns are dropped, as in row().
            for (int i = 0; i < texts.size() && i < int(cols.size()); ++i)
                m_header.items.push_back(reportText(cols[i].left, m_header.height, cols[i].width, texts[i], 8, true,
                                                    cols[i].align, cols[i].align == Align::Right));
            // Each heading row moves the next one down by one line plus 10.
            m_header.height += kLine + 10;
        }
        // With no heading rows, as in the GST statement, no rule is drawn and the header is the
        // firm band alone.
        if (!headingRows.empty()) {
            m_header.items.push_back(
                ReportItem::makeLine({0, m_header.height + 10}, {width, m_header.height + 10}, 10));
            m_header.height += 60;
        }
        PageSetup s = PageSetup::standard(QPageSize(QPageSize::A4),
                                          landscape ? QPageLayout::Landscape : QPageLayout::Portrait, 500, 0, 300);
        // The header box starts at (500, 500) and takes the full width and the height built above.
        s.header = QRectF(500, 500, width, m_header.height);
        // The detail area starts 50 below the header. Example: a header 1000 high puts the detail
        // top at 1550.
        s.detail.setTop(500 + m_header.height + 50);
        return s;
    }

    // Bits in the per-column flags: kStrong makes a column bold and kWrap lets its text wrap.
    static constexpr uint8_t kStrong = 1;
    static constexpr uint8_t kWrap = 2;

    // A line's band: its columns, each bold or wrapped or not, at one size.
    struct Shape {
        std::vector<Column> columns;
        QVarLengthArray<uint8_t, 16> flags;
        double size = 0;
        std::shared_ptr<const ReportBand> band;
    };

    // A linear search over the shapes seen so far. The reference returned points into m_shapes and
    // holds only until the next new shape is pushed, so row() hands it to the layout at once.
    const std::shared_ptr<const ReportBand>& lineBand(const std::vector<Column>& cols, int n,
                                                      const QVarLengthArray<uint8_t, 16>& flags, double size)
    {
        const auto same = [&](const Shape& s) {
            // Comparing the flag arrays also compares their lengths, so a match has the same n and
            // s.columns has at least n entries to index below.
            if (s.size != size || s.flags != flags)
                return false;
            for (int i = 0; i < n; ++i) {
                const Column &a = s.columns[std::size_t(i)], &b = cols[std::size_t(i)];
                if (a.left != b.left || a.width != b.width || a.align != b.align)
                    return false;
            }
            return true;
        };
        if (const auto it = std::find_if(m_shapes.begin(), m_shapes.end(), same); it != m_shapes.end())
            return it->band;
        ReportBand b;
        // Every line band is one line plus 20 high, with its texts placed 10 down from the top.
        b.height = kLine + 20;
        b.items.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const Column& c = cols[std::size_t(i)];
            // The item text is empty; each line's own texts are stored beside the shared band by
            // ReportLayout::add.
            ReportItem item = reportText(c.left, 10, c.width, QString(), size, (flags[i] & kStrong) != 0, c.align,
                                         c.align == Align::Right);
            item.wrap = (flags[i] & kWrap) != 0;
            b.items.push_back(std::move(item));
        }
        // Only the first n columns are kept, since those are all that later lines are compared
        // against.
        m_shapes.push_back(Shape{std::vector<Column>(cols.begin(), cols.begin() + n), flags, size,
                                 std::make_shared<const ReportBand>(std::move(b))});
        return m_shapes.back().band;
    }

    ReportBand m_header;
    ReportLayout m_layout;
    std::vector<Shape> m_shapes;
    std::map<std::pair<double, double>, std::shared_ptr<const ReportBand>> m_rules;
    std::map<double, std::shared_ptr<const ReportBand>> m_spaces;
};

} // namespace

// ---- GST statement ----

std::shared_ptr<const PageModel> layoutGstStatement(const GstStatement& s, const FirmLines& firm,
                                                    const PictureContext& pc)
{
    // Amount inc GST, date, description, amount ex GST, GST.
    const std::vector<Column> cols{{0, 1300, Align::Right},
                                   {1400, 950, Align::Left},
                                   {2400, 5200, Align::Left},
                                   {7700, 1400, Align::Right},
                                   {9200, 1400, Align::Right}};
    // No heading rows are given: column titles are printed in the body at the start of each class
    // instead. The footer label is "Page : ".
    Pages p(firm, QStringLiteral("GST Report"), QStringLiteral("GST STATEMENT"), s.DATESTRING, true, {}, {},
            QStringLiteral("Page : "));
    const QStringList titles{QStringLiteral("Amount Inc-GST"), QStringLiteral("Date"), QStringLiteral("Description"),
                             QStringLiteral("Amount Ex-GST"), QStringLiteral("GST")};
    // Prints one section, income or expenditure, with lines grouped under consecutive runs of the
    // same class. A class that comes back after another class starts a new group with its own
    // total.
    const auto section = [&](bool income) {
        p.row({{0, p.width, Align::Left}}, {income ? QStringLiteral("All Income") : QStringLiteral("All Expenditure")},
              true, {}, 10);
        QString cls;
        GstTotals classSum, all;
        bool open = false;
        // Prints the open class's total only if a class has been started, so a section with no
        // lines gets just its heading and zero totals.
        const auto close = [&] {
            if (!open)
                return;
            p.rule(0, p.width);
            p.row(cols,
                  {fmt(u"@n$-14.2", classSum.total, pc), QString(), QStringLiteral("Total for ") + cls,
                   fmt(u"@n$-14.2", classSum.amount, pc), fmt(u"@n$-14.2", classSum.gst, pc)},
                  true);
            p.space(80);
        };
        for (const GstLine& l : s.lines) {
            if (l.income != income)
                continue;
            // Classes are compared ignoring case, so adjacent "Fees" and "FEES" lines share one
            // group under the first spelling.
            if (!open || l.cls.compare(cls, Qt::CaseInsensitive) != 0) {
                close();
                cls = l.cls;
                classSum = GstTotals{};
                open = true;
                p.row({{0, p.width, Align::Left}}, {cls}, true, {}, 9);
                p.row(cols, titles, true);
            }
            const bool mixed = l.kind == GstKind::Mixed;
            // Mixed-GST lines are bold in their three amount columns; the description column
            // (index 2) wraps.
            p.row(cols,
                  {fmt(u"@n$-14.2", l.amount + l.gst, pc), dateText(l.date), l.DESC, fmt(u"@n$-14.2", l.amount, pc),
                   fmt(u"@n$-14.2b", l.gst, pc)},
                  false, {mixed, false, false, mixed, mixed}, 8, 2); // a receipt's allocations wrap, never cut
            // Each line adds to its class total and to the section total.
            classSum.add(l.amount, l.gst);
            all.add(l.amount, l.gst);
        }
        close();
        p.rule(0, p.width);
        p.row(cols,
              {fmt(u"@n$-14.2", all.total, pc), QString(),
               income ? QStringLiteral("All Income Totals") : QStringLiteral("All Expenditure Totals"),
               fmt(u"@n$-14.2", all.amount, pc), fmt(u"@n$-14.2", all.gst, pc)},
              true);
        p.space();
    };
    section(true);
    section(false);

    // GST summary.
    const std::vector<Column> sum{{0, 2500, Align::Left},
                                  {2600, 1500, Align::Right},
                                  {4200, 1500, Align::Right},
                                  {5800, 1500, Align::Right}};
    p.row({{0, p.width, Align::Left}}, {QStringLiteral("GST SUMMARY")}, true, {}, 11);
    // t is indexed by the GstKind values, so Full, Free and Mixed must each fall within 0 to 2.
    // The total row prints the `all` totals passed in, not a sum of the three rows shown.
    const auto block = [&](const QString& name, const GstTotals(&t)[3], const GstTotals& all) {
        p.row(sum, {name, QStringLiteral("Amount Ex GST"), QStringLiteral("GST"), QStringLiteral("Total")}, true);
        const GstTotals& full = t[int(GstKind::Full)];
        const GstTotals& free = t[int(GstKind::Free)];
        const GstTotals& mixed = t[int(GstKind::Mixed)];
        p.row(sum, {QStringLiteral("GST 10 %"), fmt(u"@n$-14.2", full.amount, pc), fmt(u"@n$-14.2", full.gst, pc),
                    fmt(u"@n$-14.2", full.total, pc)});
        // GST-free amounts leave the GST cell blank.
        p.row(sum, {QStringLiteral("GST 0 %"), fmt(u"@n$-14.2", free.amount, pc), QString(),
                    fmt(u"@n$-14.2", free.total, pc)});
        p.row(sum, {QStringLiteral("GST Mixed"), fmt(u"@n$-14.2", mixed.amount, pc), fmt(u"@n$-14.2", mixed.gst, pc),
                    fmt(u"@n$-14.2", mixed.total, pc)});
        // The rule runs under the three amount columns only: from 2600 to 5800 + 1500 = 7300.
        p.rule(sum[1].left, sum[3].left + sum[3].width);
        p.row(sum,
              {QStringLiteral("Total"), fmt(u"@n$-14.2", all.amount, pc), fmt(u"@n$-14.2", all.gst, pc),
               fmt(u"@n$-14.2", all.total, pc)},
              true);
        p.space(80);
    };
    block(QStringLiteral("Income Summary"), s.income, s.incomeAll);
    block(QStringLiteral("Expense Summary"), s.expense, s.expenseAll);
    p.row(sum,
          {QStringLiteral("Cash Profit / Loss"), fmt(u"@n$(14.2)", s.cash.amount, pc),
           fmt(u"@n$(14.2)", s.cash.gst, pc), fmt(u"@n$(14.2)", s.cash.total, pc)},
          true);
    p.space();

    // BAS summary.
    const std::vector<Column> bas{{0, 700, Align::Left}, {800, 4200, Align::Left}, {5100, 1500, Align::Right}};
    p.row({{0, p.width, Align::Left}}, {QStringLiteral("BAS SUMMARY")}, true, {}, 11);
    // The first text goes beside the code and the rest go on rows of their own with an empty code
    // column. Every call passes at least one text, as takeFirst() needs.
    const auto label = [&](const char* name, int64_t value, QStringList texts) {
        // A Picture is parsed fresh for each label here, without the picture() cache; whole-number
        // values are made decimal first.
        const QString amount = Picture(u"@n$13").format(Decimal::fromWhole(value), pc).trimmed();
        // The code and the first line of its description are bold.
        p.row(bas, {QString::fromLatin1(name), texts.takeFirst(), amount}, false, {true, true, false});
        for (const QString& t : texts)
            p.row(bas, {QString(), t});
        p.space(40);
    };
    label("G1", s.G1, {QStringLiteral("Total sales & income"), QStringLiteral("& other supplies")});
    label("G3", s.G3, {QStringLiteral("Other GST-free supplies")});
    label("G5 *", s.G5,
          {QStringLiteral("Add G2 + G3 + G4"), QStringLiteral("This is the total of your GST-free"),
           QStringLiteral("and input taxed supplies.")});
    label("G6 *", s.G6,
          {QStringLiteral("G1 minus G5"), QStringLiteral("This is the total of your"),
           QStringLiteral("taxable supplies.")});
    label("G8 *", s.G8,
          {QStringLiteral("Add G6 + G7"), QStringLiteral("This is the total of your taxable"),
           QStringLiteral("supplies after adjustments.")});
    label("G9 *", s.G9,
          {QStringLiteral("Divide G8 by eleven"), QStringLiteral("The amount at G9 is your GST payable."),
           QStringLiteral("Transfer this amount to 1A on the front.")});
    label("G10", s.G10, {QStringLiteral("Capital acquisitions")});
    label("G11", s.G11, {QStringLiteral("Other acquisitions")});
    label("G12", s.G12, {QStringLiteral("Add G10 + G11"), QStringLiteral("This is the total of your acquisitions.")});
    label("G14", s.G14, {QStringLiteral("Acquisitions with no GST in the price")});
    label("G16 *", s.G16,
          {QStringLiteral("Add G13 + G14 + G15"), QStringLiteral("This is the total of your non-creditable "),
           QStringLiteral("acquisitions.")});
    label("G17 *", s.G17,
          {QStringLiteral("G12 minus G16"), QStringLiteral("This is the total of your creditable "),
           QStringLiteral("acquisitions.")});
    label("G19 *", s.G19,
          {QStringLiteral("Add G17 + G18"), QStringLiteral("This is the total of your creditable "),
           QStringLiteral("acquisitions after adjustments.")});
    label("G20 *", s.G20,
          {QStringLiteral("Divide G19 by eleven"), QStringLiteral("The amount at G20 is your GST credit."),
           QStringLiteral("Transfer this amount to 1B on the front.")});
    p.space(80);
    const Column note{0, p.width, Align::Left};
    p.row({note}, {QStringLiteral("Amounts at G1, G10, G11 & G15 are GST-inclusive.")}, true);
    // Each literal becomes a row of its own, in the full-width note column.
    for (const char* line :
         {"* - This information has been calculated on the basis of",
          "what has been entered into ZARN and only relates to GST. ",
          "ZARN DOES NOT deal with all items on a BAS statement,",
          "as such the calculation of these fields may be affected", "fields may be affected these other fields."})
        p.row({note}, {QString::fromLatin1(line)});
    return p.finish();
}

// ---- Aged debtors ----

std::shared_ptr<const PageModel> layoutAgedDebtors(const AgedDebtorsData& d, const FirmLines& firm,
                                                   const PictureContext& pc)
{
    const std::vector<Column> cols{{0, 2100, Align::Left},     {2150, 1000, Align::Right}, {3200, 1000, Align::Right},
                                   {4250, 1000, Align::Right}, {5300, 1000, Align::Right}, {6300, 970, Align::Right}};
    // One heading row over the six debtor columns, and no dates under the heading.
    Pages p(firm, QStringLiteral("Aged Debtors Report"), QStringLiteral("AGED DEBTORS REPORT"), QString(), false, cols,
            {{QStringLiteral("Solicitor"), QStringLiteral("Current"), QStringLiteral("31-60"), QStringLiteral("61-90"),
              QStringLiteral("90+"), QStringLiteral("Total")}});
    const std::vector<Column> detail{{300, 900, Align::Left},
                                     {1250, 900, Align::Left},
                                     {2200, 3600, Align::Left},
                                     {5900, 1370, Align::Right}};
    // Each solicitor's invoices, in their order, found once.
    QHash<QString, std::vector<const AgedInvoice*>> invoicesOf;
    // The index is built only when detail is shown. Each client code maps to its invoices in input
    // order.
    if (d.SHOWDETAIL)
        for (const AgedInvoice& a : d.invoices)
            invoicesOf[a.ClientCode].push_back(&a);
    for (const AgedDebtor& e : d.debtors) {
        // Debtor rows are bold only when their invoices follow, so they stand out from the detail
        // lines.
        p.row(cols,
              {e.Client, fmt(u"@n$12.2", e.AmountCurrent, pc), fmt(u"@n$12.2", e.Amount31To60, pc),
               fmt(u"@n$12.2", e.Amount61To90, pc), fmt(u"@n$12.2", e.Amount90Plus, pc), fmt(u"@n$12.2", e.Total, pc)},
              d.SHOWDETAIL);
        if (!d.SHOWDETAIL)
            continue;
        // band is the current aged section id. A heading is printed when the id changes, with a
        // rule before each new section except the first and one after the last.
        int band = 0;
        // value() gives an empty list for a debtor with no invoices, which then gets no rule, only
        // the space below.
        for (const AgedInvoice* invoice : invoicesOf.value(e.ClientCode)) {
            const AgedInvoice& a = *invoice;
            if (a.AgedSectionId != band) {
                if (band != 0)
                    p.rule(detail[0].left, p.width);
                band = a.AgedSectionId;
                p.row({{150, 3000, Align::Left}}, {a.AgedSection}, true);
            }
            // The matter with its client's details wraps; the amount stays on one line.
            p.row(detail, {a.Account, dateText(a.Date), a.Matter, fmt(u"@n$-17.2b", a.Amount, pc)}, false, {}, 8, 2);
        }
        if (band != 0)
            p.rule(detail[0].left, p.width);
        p.space(80);
    }
    p.rule(0, p.width);
    // The total row prints the sums stored in d, not a sum of the rows printed above.
    p.row(cols,
          {QStringLiteral("Total"), fmt(u"@n$-17.2", d.CURRENTSUM, pc), fmt(u"@n$-17.2", d.AMOUNT31TO60SUM, pc),
           fmt(u"@n$-17.2", d.AMOUNT61TO90SUM, pc), fmt(u"@n$-17.2", d.AMOUNT90PLUSSUM, pc),
           fmt(u"@n$-17.2", d.TOTALSUM, pc)},
          true);
    return p.finish();
}

// ---- Solicitor payment history ----

std::shared_ptr<const PageModel> layoutPaymentHistory(const PaymentHistoryData& d, const FirmLines& firm,
                                                      const PictureContext& pc)
{
    const std::vector<Column> cols{{0, 2300, Align::Left},     {2350, 800, Align::Right},  {3200, 800, Align::Right},
                                   {4050, 800, Align::Right},  {4900, 800, Align::Right},  {5750, 900, Align::Right},
                                   {6700, 1000, Align::Right}, {7750, 1000, Align::Right}, {8800, 900, Align::Right},
                                   {9750, 940, Align::Right}};
    // Two heading rows. The first uses five columns of its own, two of them centred spans: 4900 +
    // 800 − 2350 = 3350 wide over columns 1 to 4, and 8800 + 900 − 6700 = 3000 wide over columns 6
    // to 8.
    Pages p(firm, QStringLiteral("Solicitor Payment History"), QStringLiteral("SOLICITOR PAYMENT HISTORY"), QString(),
            true, cols,
            {{QString(), QStringLiteral("Number of invoices paid within"), QStringLiteral("Average Days"),
              QStringLiteral("Invoices"), QStringLiteral("Total")},
             {QStringLiteral("Solicitor"), QStringLiteral("0-30 days"), QStringLiteral("31-60 days"),
              QStringLiteral("61-90 days"), QStringLiteral("90+ days"), QStringLiteral("taken to pay"),
              QStringLiteral("Unpaid"), QStringLiteral("Paid"), QStringLiteral("Written Off"),
              QStringLiteral("Value")}},
            QStringLiteral("Page "),
            {cols[0],
             {cols[1].left, cols[4].left + cols[4].width - cols[1].left, Align::Centre},
             cols[5],
             {cols[6].left, cols[8].left + cols[8].width - cols[6].left, Align::Centre},
             cols[9]});
    // A default row used as the running total. AverageDays is not summed, so its cell in the total
    // row is blank.
    PaymentHistoryRow t;
    for (const PaymentHistoryRow& r : d.rows) {
        p.row(cols,
              {r.Client, QString::number(r.Current), QString::number(r.P31_60), QString::number(r.P61_90),
               QString::number(r.P91), r.AverageDays.toText(), fmt(u"@n$13.2b", r.Unpaid, pc),
               fmt(u"@n$13.2b", r.Paid, pc), fmt(u"@n$13.2b", r.WrittenOffValue, pc), fmt(u"@n$13.2b", r.Total, pc)});
        t.Current += r.Current;
        t.P31_60 += r.P31_60;
        t.P61_90 += r.P61_90;
        t.P91 += r.P91;
        t.Unpaid += r.Unpaid;
        t.Paid += r.Paid;
        t.WrittenOffValue += r.WrittenOffValue;
        t.Total += r.Total;
    }
    p.rule(0, p.width);
    p.row(cols,
          {QStringLiteral("Totals"), QString::number(t.Current), QString::number(t.P31_60), QString::number(t.P61_90),
           QString::number(t.P91), QString(), fmt(u"@n$13.2b", t.Unpaid, pc), fmt(u"@n$13.2b", t.Paid, pc),
           fmt(u"@n$13.2b", t.WrittenOffValue, pc), fmt(u"@n$13.2b", t.Total, pc)},
          true);
    return p.finish();
}

// ---- Unbilled work ----

std::shared_ptr<const PageModel> layoutUnbilledWork(const UnbilledWorkData& d, const FirmLines& firm,
                                                    const PictureContext& pc)
{
    // Grouping by solicitor happens only when the sort order equals this text exactly, with the
    // same case.
    const bool grouped = d.options.SORTORDER == QLatin1String("Solicitor Name");
    const std::vector<Column> flat{{0, 2900, Align::Left},
                                   {2950, 1950, Align::Left},
                                   {4950, 1150, Align::Right},
                                   {6120, 1150, Align::Right}};
    // Grouped rows merge the matter and solicitor columns into one column 4900 wide and keep the
    // two amount columns.
    const std::vector<Column> group{{0, 4900, Align::Left}, flat[2], flat[3]};
    const std::vector<Column> detail{{200, 900, Align::Left}, {1150, 3750, Align::Left}, flat[2], flat[3]};
    Pages p(firm, QStringLiteral("Unbilled Work"), QStringLiteral("UNBILLED WORK REPORT"), QString(), false,
            grouped ? group : flat,
            {grouped
                 ? QStringList{QStringLiteral("Matter"), QStringLiteral("Amount Excl."), QStringLiteral("Amount Inc.")}
                 : QStringList{QStringLiteral("Matter"), QStringLiteral("Solicitor"), QStringLiteral("Amount Excl."),
                               QStringLiteral("Amount Inc.")}});
    // The same amounts come back line after line (one rate, the same time):
    // each is formatted once and its lines share the text.
    QHash<std::pair<int64_t, int>, QString> amountTexts;
    // Invalid values are formatted every time without caching. Valid ones are keyed on units() and
    // scale() together, so two values share a text only when both match.
    const auto amount = [&](const Decimal& v) {
        if (!v.isValid())
            return fmt(u"@n$-17.2b", v, pc);
        const std::pair<int64_t, int> key{v.units(), v.scale()};
        if (const auto it = amountTexts.constFind(key); it != amountTexts.cend())
            return *it;
        return *amountTexts.insert(key, fmt(u"@n$-17.2b", v, pc));
    };
    const auto items = [&](const UnbilledMatter& m) {
        if (!d.options.SHOWDETAIL)
            return;
        // lower_bound needs d.items sorted by MatterCode with this same < ordering. The loop stops
        // at the first item of another matter, so a matter with no items prints only the rule.
        const auto first = std::lower_bound(d.items.begin(), d.items.end(), m.MatterCode,
                                            [](const UnbilledItem& i, const QString& k) { return i.MatterCode < k; });
        for (auto it = first; it != d.items.end() && it->MatterCode == m.MatterCode; ++it)
            p.row(detail, {dateText(it->Date), it->Description, amount(it->AmountEx), amount(it->Amount)}, false, {}, 8,
                  -1);
        p.rule(0, p.width);
    };
    if (!grouped) {
        for (const UnbilledMatter& m : d.matters) {
            p.row(flat, {m.Matter, m.Client, fmt(u"@n$-17.2b", m.AmountEx, pc), fmt(u"@n$-17.2b", m.Amount, pc)},
                  d.options.SHOWDETAIL);
            items(m);
        }
    } else {
        // i advances only in the inner loop. The inner loop always runs at least once, since its
        // first matter has this client. Matters must be ordered by client to get one group per
        // solicitor.
        for (std::size_t i = 0; i < d.matters.size();) {
            const QString client = d.matters[i].Client;
            p.row({{0, 900, Align::Left}, {950, 4000, Align::Left}}, {QStringLiteral("Solicitor"), client}, true, {},
                  9);
            // Per-solicitor totals are summed here from the matters, while the grand total below
            // prints d's stored totals.
            Decimal ex(0, 2), inc(0, 2);
            for (; i < d.matters.size() && d.matters[i].Client == client; ++i) {
                const UnbilledMatter& m = d.matters[i];
                p.row(group, {m.Matter, fmt(u"@n$-17.2b", m.AmountEx, pc), fmt(u"@n$-17.2b", m.Amount, pc)},
                      d.options.SHOWDETAIL);
                items(m);
                ex += m.AmountEx;
                inc += m.Amount;
            }
            p.row(group, {QStringLiteral("Total for ") + client, fmt(u"@n$-17.2b", ex, pc), fmt(u"@n$-17.2b", inc, pc)},
                  true);
            p.space(100);
        }
    }
    p.rule(0, p.width);
    // In the flat layout the total row uses an inline column list equal to `group`, so both
    // layouts print their total across the same columns.
    p.row(grouped ? group : std::vector<Column>{{0, 4900, Align::Left}, flat[2], flat[3]},
          {QStringLiteral("Total Unbilled Work"), fmt(u"@n$-17.2", d.TOTALWIPEX, pc), fmt(u"@n$-17.2", d.TOTALWIP, pc)},
          true);
    return p.finish();
}

} // namespace zarn
