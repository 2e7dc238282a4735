// The list printed the way it is shown: the list report and its preview.

#include "framework/list/EditListClass.h"

#include <map>

#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

#include "framework/list/ListRowModel.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/ReportLayout.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// One dialog unit of the list printed, in thousandths of an inch.
constexpr double kUnit = 13.9;
// The box behind the column headings, which print white on it.
const QColor kHeadingFill(0x40, 0x40, 0x40);

// Right wins when both right and centre bits are set; every other alignment, justified included,
// prints left.
Align alignOf(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return Align::Right;
    if (a & Qt::AlignHCenter)
        return Align::Centre;
    return Align::Left;
}

// The font comes by value, so making it bold here leaves the caller's copy as it was; the colour
// is set after makeText builds the item.
ReportItem textItem(const QRectF& rect, const QString& text, ReportFont font, bool bold, const QColor& colour,
                    Align align = Align::Left, double offset = 0)
{
    font.bold = bold;
    ReportItem item = ReportItem::makeText(rect, text, font, align, offset);
    item.colour = colour;
    return item;
}

// Numbers, dates and times print whole, however narrow their column.
bool printsWhole(const QString& picture)
{
    // Trimmed and upper-cased first, so " @n10" reads as "@N10" and prints whole; a bare "@", or a
    // picture whose second character is not one of N, D, T or E, can be cut at its column's edge.
    const QString p = picture.trimmed().toUpper();
    return p.size() > 1 && p.at(0) == QLatin1Char('@') && QStringLiteral("NDTE").contains(p.at(1));
}

// "Printing Window": a progress bar while the report is laid out.
class PrintingWindow final : public QWidget {
public:
    // A tool window over the list's window, shown as soon as it is built. layoutReport holds it in
    // a unique_ptr, so it goes away when the layout returns.
    explicit PrintingWindow(QWidget* owner) : QWidget(owner, Qt::Tool)
    {
        setWindowTitle(QStringLiteral("Printing Window"));
        bar = new QProgressBar(this);
        bar->setRange(0, 100);
        bar->setAccessibleName(QStringLiteral("Printing"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(bar);
        resize(260, 50);
        show();
    }
    void advance(int rows)
    {
        // The bar counts rows modulo 100, so it shows activity rather than the share done. At row
        // 250 it reads 50, and at each hundredth row it falls back to 0.
        bar->setValue(rows % 100);
        // Painted now: the layout runs without returning to the event loop.
        if (rows % 100 == 0)
            repaint();
    }

    // A child of this window, deleted with it.
    QProgressBar* bar;
};

} // namespace

std::shared_ptr<const PageModel> EditListClass::layoutReport(bool landscape)
{
    // Every row must be in the model before the report walks rows(), so a chunked load is read
    // through first.
    finishLoading();
    // Sizes are in thousandths of an inch: a portrait detail area is 7250 wide and 11000 − 1350 =
    // 9650 high.
    const double width = landscape ? 10000 : 7250;
    PageSetup setup;
    setup.paper = QPageSize(QPageSize::A4);
    setup.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    setup.header = QRectF(500, 500, width, 833);
    // The detail area ends where the footer starts.
    const double footerTop = landscape ? 7750 : 11000;
    setup.detail = QRectF(500, 1350, width, footerTop - 1350);
    setup.footer = QRectF(500, footerTop, width, 302);

    // No view means no progress window; the layout then runs unseen.
    std::unique_ptr<PrintingWindow> progress;
    if (m_view)
        progress = std::make_unique<PrintingWindow>(m_view->window());

    ReportLayout layout(setup);
    layout.setTitle(GetTitle());
    // Totals start from zero here, because AddToTotals below only adds to them.
    ClearTotals();

    // Columns wider than the page print as they are, cut at its edge, unless
    // the user shrinks them all by one factor.
    double needed = 10;
    // The estimate counts every column of the model plus a 3-unit gap after each, and a 10-unit
    // left margin. Two columns of 60 and 80 give 10 + 63 + 83 = 156 units, 156 × 13.9 ≈ 2168.
    for (int c = 1; c <= m_model->columnCount(); ++c)
        needed += columnDialogUnits(c) + 3;
    double S = 1;
    if (needed * kUnit > width) {
        const QString text =
            Translate(QStringLiteral("The data is wider than the report can display, so some data may be truncated."))
            + QStringLiteral("||")
            + (landscape ? Translate(QStringLiteral("Try"))
                         : Translate(QStringLiteral("Using Landscape mode may help. Otherwise try ")))
            + QLatin1Char(' ')
            + Translate(QStringLiteral("resizing the columns inside the window so that they use less width."))
            + QStringLiteral("||")
            + Translate(
                QStringLiteral("Do you want to display the report as is or do you want to shrink the columns?"));
        // Only the second button, Shrink, changes S; As Is keeps 1 and lets wide columns run past
        // the page.
        if (askCustom(Translate(QStringLiteral("Report not wide enough")), text, Icon::Exclamation,
                      Translate(QStringLiteral("As Is|Shrink")), 2)
            == 2)
            S = shrinkFactor(needed * kUnit, width);
    }

    ReportFont listFont;
    if (m_view) {
        listFont.face = m_view->font().family();
        // A font sized in pixels reports a negative point size; the report's own default size is
        // then kept.
        if (m_view->font().pointSizeF() > 0)
            listFont.size = m_view->font().pointSizeF();
    }
    ReportMetrics metrics;
    // A printed line is never shorter than 10 units (139). Its height and the font size both scale
    // by S.
    const double designedText = std::max(10 * kUnit, metrics.lineHeight(listFont));
    ReportFont font = listFont;
    font.size = listFont.size * S;
    const double textHeight = designedText * S;

    // The page header: title, filter, printed stamp, heading box and headings.
    ReportBand header;
    header.height = 833;
    // The title, filter and printed-stamp fonts are fixed and never shrink with S.
    ReportFont titleFont{QStringLiteral("Arial"), 12, true};
    ReportFont smallFont{QStringLiteral("Arial"), 8, true};
    header.items.push_back(textItem({10, 52, width - 21, 177}, GetTitle(), titleFont, true, Qt::black));
    header.items.push_back(textItem({10, 230, width - 21, 177}, GetFilterDescription(), smallFont, true, Qt::black));
    const PictureContext pc = Translator().pictureContext();
    const QString printed = Translate(QStringLiteral("Printed")) + QStringLiteral(":  ")
                            + Picture(QStringLiteral("@d8")).format(int64_t(DateTime::today()), pc).trimmed()
                            + QStringLiteral("  ")
                            + Picture(QStringLiteral("@t4")).format(int64_t(DateTime::clockNow()), pc).trimmed();
    smallFont.bold = false;
    header.items.push_back(
        textItem({width - 2250, 365, 2250, 177}, printed, smallFont, false, Qt::black, Align::Right));
    // The dark heading box; it is put in front of the band's items once every column is known.
    QRectF box(52, 542, width, 250);

    struct Printed {
        int column;
        const ListField* field;
        QRectF rect;
        Align align;
        double offset;
    };
    std::vector<Printed> printedColumns;
    struct Total {
        const SummaryColumn* summary;
        QRectF rect;
    };
    std::vector<Total> totals;
    const std::vector<int> columns = shownColumns();
    double X = 10;
    bool grouped = false;
    QStringList groupsMade;
    // X runs in dialog units: the first printed column starts at 10, and a column of width 50
    // moves the next one to 63.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        const ListField* f = fieldAtColumn(c);
        const int w = columnDialogUnits(c);
        // A skipped or zero-width column leaves X where it is, so no gap is left for it.
        if (SkipPrintColumn(f->FIELDID) || w == 0)
            continue;
        const double left = X * kUnit * S;
        const double columnWidth = w * kUnit * S;
        const QString group = f->group.trimmed();
        if (!group.isEmpty() && !groupsMade.contains(group)) {
            groupsMade << group;
            // The group spans its columns, which stand side by side.
            double span = -3;
            for (std::size_t j = i; j < columns.size(); ++j) {
                const ListField* g = fieldAtColumn(columns[j]);
                if (g->group.trimmed() != group)
                    break;
                if (!SkipPrintColumn(g->FIELDID))
                    span += columnDialogUnits(columns[j]) + 3;
            }
            header.items.push_back(
                textItem({left, 35 * kUnit, span * kUnit * S, textHeight}, group, font, true, Qt::white));
            if (!grouped) {
                // The first group found grows the box 5 units upward and 8 in all, so it also
                // holds the group line; later groups leave it as it is.
                box = QRectF(box.left(), box.top() - 5 * kUnit, box.width(), box.height() + 8 * kUnit);
                grouped = true;
            }
        }
        QString heading = GetColumnHeader(f->FIELDID, false);
        if (heading.trimmed().isEmpty())
            heading = Translate(QStringLiteral("Column")) + QLatin1Char(' ') + QString::number(c);
        const double top = (grouped ? 47 : 42) * kUnit;
        // The alignment is read from an empty DisplayRow, so each column's alignment applies to
        // all of its rows.
        const Align align = alignOf(cellData(DisplayRow{}, c, Qt::TextAlignmentRole).value<Qt::Alignment>());
        // Left- and right-aligned columns sit 2 units in from their edges; centred ones take no
        // offset.
        const double offset = align == Align::Centre ? 0 : 2 * kUnit * S;
        header.items.push_back(
            textItem({left, top, columnWidth, textHeight}, heading, font, true, Qt::white, Align::Left, offset));
        int line = 0;
        // Each summary on this column's slot takes its own line, 94 plus one line height per
        // earlier summary.
        for (const SummaryColumn& s : SUMMARYCOLUMNS)
            if (s.slot == f->slot)
                totals.push_back({&s, QRectF(left, 94 + line++ * textHeight, columnWidth, textHeight)});
        // Inside each detail band, the cell sits 2 units below the band's top.
        printedColumns.push_back({c, f, QRectF(left, 2 * kUnit * S, columnWidth, textHeight), align, offset});
        X += w + 3;
    }
    // Put first, ahead of the white headings that print on it.
    header.items.insert(header.items.begin(), ReportItem::makeBox(box, kHeadingFill));
    layout.setPageHeader(std::move(header));

    ReportBand footer;
    footer.height = 302;
    footer.items.push_back(ReportItem::makeLine({52, 31}, {52 + width, 31}));
    ReportItem page = textItem({width - 2250, 80, 2250, 177}, QStringLiteral("Page {page}"), smallFont, false,
                               Qt::black, Align::Right);
    // Marks the item so that "{page}" is filled in on each page.
    page.pageFields = true;
    footer.items.push_back(page);
    layout.setPageFooter(std::move(footer));

    // Detail lines: one band per look (bold group rows, the row's text
    // colour), each line giving its texts.
    const double bandHeight = (designedText + 2 * kUnit) * S;
    // One band is shared by every row of the same look. All headings take colour −1, so they share
    // the bold band.
    std::map<std::pair<bool, int32_t>, std::shared_ptr<const ReportBand>> bands;
    const auto bandFor = [&](bool bold, int32_t colour) {
        auto& band = bands[{bold, colour}];
        if (!band) {
            ReportBand b;
            b.height = bandHeight;
            for (const Printed& p : printedColumns) {
                // Only fields marked coloured take the row's colour, and −1 means none, so those
                // print black.
                const QColor c = p.field->coloured && colour >= 0 ? colourFromValue(colour) : QColor(Qt::black);
                b.items.push_back(textItem(p.rect, {}, font, bold, c, p.align, p.offset));
                b.items.back().whole = printsWhole(p.field->PICTURESTR);
            }
            band = std::make_shared<const ReportBand>(std::move(b));
        }
        return band;
    };
    int done = 0;
    for (const DisplayRow& row : rows()) {
        QStringList texts;
        for (const Printed& p : printedColumns) {
            QString text = cellData(row, p.column, Qt::DisplayRole).toString();
            if (p.field->tree && USEHIERACHY)
                text.prepend(QString(6 * std::abs(row.indent), QLatin1Char(' ')));
            texts << text;
        }
        layout.add(bandFor(row.header, row.header ? -1 : row.normalFg), texts);
        // A record's later lines and the headings are left out, so each record adds to the totals
        // once.
        if (!row.header && row.lineNo == 1)
            AddToTotals(row);
        if (progress)
            progress->advance(++done);
    }

    if (!SUMMARYCOLUMNS.empty()) {
        ReportBand band;
        int lines = 1;
        for (const Total& t : totals)
            lines = std::max(lines, int((t.rect.top() - 94) / textHeight + 1.5));
        band.height = 94 + lines * textHeight + 2 * kUnit;
        band.items.push_back(ReportItem::makeLine({52, 42}, {52 + width, 42}));
        band.items.push_back(
            textItem({115, 94, 1500, textHeight}, Translate(QStringLiteral("Totals")), font, true, Qt::black));
        for (const Total& t : totals) {
            const SummaryColumn& s = *t.summary;
            // A count is a whole number whatever the column's picture.
            const QString value = s.OPERATION == SummaryColumn::Operation::Count ? QString::number(s.COUNTTOTAL)
                                  : s.FORMAT.startsWith(QLatin1Char('@'))
                                      ? Picture(Translator().TranslatePicture(s.FORMAT)).format(s.RESULT, pc).trimmed()
                                      : s.RESULT.toText();
            band.items.push_back(textItem(t.rect, value, font, false, Qt::black, Align::Right, 2 * kUnit * S));
            band.items.back().whole = true;
        }
        layout.add(std::move(band));
    }
    return std::make_shared<const PageModel>(layout.finish());
}

Level EditListClass::PrintList(bool landscape)
{
    // The whole report is laid out here, before any preview exists, so the wait falls on this
    // call.
    std::shared_ptr<const PageModel> report = layoutReport(landscape);
    auto* preview = new ThreadPrintPreviewClass;
    // The list report registers no window of its own: its preview only tells
    // the thread manager when it is the active window. It holds no busy
    // flag, so it releases none when it closes.
    const QPointer<AppWindowManager> owner(THISWINDOW);
    PreviewThreadLink link;
    link.SetThreadWindow = [owner](QWidget* window, const QString& name, const QString& subId) {
        if (owner)
            AppThreadManager().SetThreadWindow(owner->context(), window, name, subId);
    };
    link.SetActiveThread = [owner](const QString& name, const QString& subId) {
        if (owner)
            AppThreadManager().SetActiveThread(owner->context(), name, subId);
    };
    preview->InitThreaded(std::move(report), std::move(link), QStringLiteral("Window Report"), QString());
    if (owner)
        connect(preview, &QObject::destroyed, owner, [owner] {
            // The list's window lays itself out again once the preview is gone.
            if (owner)
                QCoreApplication::postEvent(owner, new QEvent(AppWindowManager::refreshLayoutEventType()));
        });
    // Returns Done as soon as the preview is shown, without waiting for it to close.
    preview->Display(AppThreadManager().mdiArea());
    return Level::Done;
}

bool EditListClass::SkipPrintColumn(int)
{
    return false;
}

} // namespace zarn
