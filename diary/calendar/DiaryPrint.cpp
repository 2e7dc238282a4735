/*
 * Lays out the diary's two printed pages as one landscape band each and opens a preview of the
 * result. The month print is a 42-day grid with day names across the top. The schedule print has
 * day columns over hour rows, with an optional all-day band. Both share the landscape setup, the
 * title band and the Verdana font helper, and each returns ReportLayout's finished pages as a
 * shared const model. The schedule places timed blocks with assignLanes and folds lanes that do
 * not fit into "+N more" strips. showDiaryPreview registers a thread with the application's thread
 * manager before showing the preview, and removes it when the preview widget is destroyed.
 */
#include "diary/calendar/DiaryPrint.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QPointer>

#include "diary/calendar/DiaryRules.h"
#include "dictionary/ThreadContext.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/ReportLayout.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

const QColor kShadeColour(231, 227, 238); // 15655655, the shade of the screen's weekends
const QColor kGrid(150, 150, 150);

// Every printed text is Verdana at the given point size; bold is off unless asked for.
ReportFont font(double size, bool bold = false)
{
    ReportFont f;
    f.face = QStringLiteral("Verdana");
    f.size = size;
    f.bold = bold;
    return f;
}

// The subtitle: the word, then today's date and the clock time, each trimmed and joined by " : ".
QString printedAt(const QString& word)
{
    return word + Picture(u"@d18").format(int64_t(DateTime::today())).trimmed() + QStringLiteral(" : ")
           + Picture(u"@t8").format(int64_t(DateTime::clockNow())).trimmed();
}

PageSetup landscape()
{
    return PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Landscape, 400, 650, 0);
}

// The page header: the title in a 300-unit strip at the top and the subtitle in a 200-unit strip
// from 320, both centred across the header's width. The band takes the header's full height.
ReportBand titleBand(const PageSetup& setup, const QString& title, const QString& subTitle)
{
    ReportBand b;
    const double w = setup.header.width();
    b.height = setup.header.height();
    b.items.push_back(ReportItem::makeText({0, 0, w, 300}, title, font(14, true), Align::Centre));
    b.items.push_back(ReportItem::makeText({0, 320, w, 200}, subTitle, font(8), Align::Centre));
    return b;
}

// The text broken at blanks into at most `maxLines` lines of `width`; the
// last line keeps the rest, which the layout cuts with "…".
QStringList wrapLines(ReportMetrics& metrics, const ReportFont& font, const QString& text, double width, int maxLines)
{
    QStringList lines;
    QString line;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        const QString tried = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        // A word joins the current line when the line is empty (so one overlong word still gets a
        // line, and no line is ever empty), when it fits, or when this is the last allowed line.
        // With maxLines 2, once one line is pushed, lines.size() + 1 is 2, so every word that
        // follows stays on the second line.
        if (line.isEmpty() || metrics.width(font, tried) <= width || int(lines.size()) + 1 >= maxLines) {
            line = tried;
            continue;
        }
        lines << line;
        line = words[i];
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Turns a minute of the day into the time unit (minute * kMinute + 1) and formats it as the hour
// label of the ruler.
QString hourText(int minute)
{
    return Picture(u"@t7").format(int64_t(minute) * DateTime::kMinute + 1).trimmed();
}

} // namespace

std::shared_ptr<const PageModel> layoutMonthPrint(const MonthPrint& print)
{
    const PageSetup setup = landscape();
    ReportLayout layout(setup);
    // The title spans the 42 cells, print.start to print.start + 41.
    const QString title = QStringLiteral("Monthly Diary ") + Picture(u"@d18").format(int64_t(print.start)).trimmed()
                          + QStringLiteral(" to ") + Picture(u"@d18").format(int64_t(print.start + 41)).trimmed();
    layout.setTitle(title);
    layout.setPageHeader(titleBand(setup, title, printedAt(QStringLiteral("Printed: "))));

    ReportBand page;
    const double W = setup.detail.width(), H = setup.detail.height();
    page.height = H;
    // A 220-unit heading row for the day names, then 7 equal columns and 6 equal rows beneath it.
    const double head = 220, cw = W / 7, ch = (H - head) / 6;
    static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int c = 0; c < 7; ++c)
        page.items.push_back(
            ReportItem::makeText({c * cw, 0, cw, head}, QLatin1String(days[c]), font(8, true), Align::Centre));
    const ReportFont line = font(7);
    const double lineHeight = 150;
    const DateTime::Ymd current = DateTime::toYmd(print.current);
    for (int i = 0; i < 42; ++i) {
        const int32_t date = print.start + i;
        // Cell i sits in column i % 7 and row i / 7; for example, i = 9 is column 2, row 1.
        const QRectF cell(i % 7 * cw, head + i / 7 * ch, cw, ch);
        const DateTime::Ymd d = DateTime::toYmd(date);
        const int wd = DateTime::weekday(date);
        // White only for Monday to Friday of the current date's month, as dateBackColor decides;
        // weekends and other months are shaded.
        const bool plain = d.month == current.month && d.year == current.year && wd >= 1 && wd <= 5;
        page.items.push_back(ReportItem::makeBox(cell, plain ? QColor(Qt::white) : kShadeColour, 8));
        // The day number gets a strip inset 40 at each side: top moved down 20, then bottom set to
        // cell top + 170, so the strip is 150 tall.
        page.items.push_back(ReportItem::makeText(cell.adjusted(40, 20, -40, 0).adjusted(0, 0, 0, 170 - cell.height()),
                                                  QString::number(d.day), font(8, true)));
        // value(i) gives an empty string when texts has fewer than 42 entries, so such cells print
        // no lines; empty lines between CR LF pairs are dropped.
        const QStringList lines = print.texts.value(i).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        double y = cell.top() + 200;
        // Lines start 200 below the cell top, 150 apart, and stop before one would pass the cell's
        // bottom.
        for (int l = 0; l < lines.size() && y + lineHeight <= cell.bottom(); ++l, y += lineHeight) {
            const bool more = y + 2 * lineHeight > cell.bottom() && l + 1 < lines.size();
            page.items.push_back(
                ReportItem::makeText({cell.left() + 40, y, cell.width() - 80, lineHeight},
                                     more ? QStringLiteral("+%1 more").arg(lines.size() - l) : lines[l], line));
            if (more)
                break;
        }
    }
    layout.add(std::move(page));
    return std::make_shared<const PageModel>(layout.finish());
}

std::shared_ptr<const PageModel> layoutSchedulePrint(const SchedulePrint& print)
{
    const PageSetup setup = landscape();
    ReportLayout layout(setup);
    const QString title = QStringLiteral("ZARN Diary");
    layout.setTitle(title);
    layout.setPageHeader(titleBand(setup, title, printedAt(QStringLiteral("Printed : "))));

    ReportBand page;
    const double W = setup.detail.width(), H = setup.detail.height();
    page.height = H;
    // At least one column, so the widths and per-column vectors are never divided by or sized to
    // zero.
    const int columns = std::max(1, print.columns);
    const bool anyAllDay =
        std::any_of(print.blocks.begin(), print.blocks.end(), [](const auto& b) { return b.allDay; });
    const double ruler = 650, head = 220;
    int allDayRows = 0;
    std::vector<int> allDayCount(std::size_t(columns), 0);
    // allDayRows is the most all-day blocks any one column holds; blocks whose column is at or
    // past the count are not counted.
    for (const auto& b : print.blocks)
        if (b.allDay && b.column < columns)
            allDayRows = std::max(allDayRows, ++allDayCount[std::size_t(b.column)]);
    // Each all-day row is 180 tall plus a 20-unit margin, so 2 rows give 380. The band exists
    // whenever any block is all-day, even one outside the columns.
    const double band = anyAllDay ? 180.0 * allDayRows + 20 : 0;
    const double top = head + band;
    // The 650-unit ruler on the left holds the hour labels; the columns share the rest of the
    // width.
    const double cw = (W - ruler) / columns;
    const double perMinute = (H - top) / double(kPrintTimeEnd - kPrintTimeStart);
    // Minutes outside the printed range are clamped, so a block starting before kPrintTimeStart is
    // drawn from the top of the hour grid, and one ending after kPrintTimeEnd is drawn to the page
    // bottom.
    const auto yOf = [&](int minute) {
        return top + (std::clamp(minute, kPrintTimeStart, kPrintTimeEnd) - kPrintTimeStart) * perMinute;
    };

    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // More than 14 columns gets 5-point headings showing only the day number; otherwise headings
    // read like "Mon 3 Feb".
    const ReportFont headFont = font(columns > 14 ? 5 : 8, true);
    for (int c = 0; c < columns; ++c) {
        const int32_t date = print.start + c;
        const DateTime::Ymd d = DateTime::toYmd(date);
        const QString name = columns > 14 ? QString::number(d.day)
                                          : QStringLiteral("%1 %2 %3")
                                                .arg(QLatin1String(days[DateTime::weekday(date)]))
                                                .arg(d.day)
                                                .arg(QLatin1String(months[d.month - 1]));
        page.items.push_back(ReportItem::makeText({ruler + c * cw, 0, cw, head}, name, headFont, Align::Centre));
    }
    // The hours: prime time white, the rest shaded.
    for (int minute = kPrintTimeStart; minute < kPrintTimeEnd; minute += 60) {
        const double y0 = yOf(minute), y1 = yOf(minute + 60);
        // Minutes 540 to 1079, that is 09:00 up to 18:00, are white.
        const bool prime = minute >= 540 && minute < 1080;
        page.items.push_back(
            ReportItem::makeBox({ruler, y0, W - ruler, y1 - y0}, prime ? QColor(Qt::white) : kShadeColour, 5));
        // The label's height is capped at 200 so a tall hour row keeps the label near its top.
        page.items.push_back(ReportItem::makeText({0, y0, ruler - 60, std::min(200.0, y1 - y0)}, hourText(minute),
                                                  font(7), Align::Right));
    }
    // columns + 1 lines, so both outer edges are drawn, from below the heading to the page bottom.
    for (int c = 0; c <= columns; ++c)
        page.items.push_back(ReportItem::makeLine({ruler + c * cw, head}, {ruler + c * cw, H}, 8));
    if (anyAllDay)
        page.items.push_back(ReportItem::makeBox({ruler, head, W - ruler, band}, QColor(220, 220, 220), 5));

    const ReportFont text = font(columns > 14 ? 5 : 7);
    ReportMetrics metrics;
    // How many all-day boxes each column has placed, so each box stacks 180 below the one before
    // it.
    std::vector<int> allDayPlaced(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        std::vector<const SchedulePrint::Block*> timed;
        for (const auto& b : print.blocks) {
            if (b.column != c)
                continue;
            if (b.allDay) {
                const QRectF r(ruler + c * cw + 20, head + 10 + 180.0 * allDayPlaced[std::size_t(c)]++, cw - 40, 160);
                page.items.push_back(ReportItem::makeBox(r, Qt::white, 5));
                page.items.push_back(ReportItem::makeText(r.adjusted(30, 0, -20, 0), b.text, text));
            } else {
                timed.push_back(&b);
            }
        }
        // Lanes as the blocks are drawn, a short one as tall as a line, so
        // back-to-back ones never print over each other.
        const double lineHeight = columns > 14 ? 110 : 150;
        // The minutes one text line spans, rounded up; for example, a line height of 150 at 2.5
        // units a minute is 60 minutes.
        const int tallest = int(std::ceil(lineHeight / perMinute));
        std::vector<std::pair<int, int>> times;
        for (const auto* b : timed) {
            // Lanes are worked out on the times as drawn: start clamped to the printed range, end
            // at least one line height after the start.
            const int start = std::max(b->start, kPrintTimeStart);
            times.push_back({start, std::max({b->end, start + tallest, kPrintTimeStart})});
        }
        // lanes[i] belongs to timed[i] and times[i]: the lane index and the lane count of its
        // overlapping group.
        const auto lanes = assignLanes(times);
        // As many lanes as hold a time and a short word; a crowded slot shows
        // fewer, beside a strip that says "+N more", as the month print does.
        const double inner = cw - 40;
        // One lane is as wide as a time and a six-letter word, plus 100.
        const double lane = metrics.width(text, QStringLiteral("00:00 MMMMMM")) + 100;
        const double moreWidth = std::min(inner / 2, metrics.width(text, QStringLiteral("+999 more")) + 60);
        const int fitAll = std::max(1, int(inner / lane));
        // fitAll lanes fit with no strip; fit lanes fit beside the "+N more" strip. Each is at
        // least 1.
        const int fit = std::max(1, int((inner - moreWidth) / lane));
        struct More {
            double top = 0;
            double bottom = 0;
            int count = 0;
        };
        std::vector<More> more;
        std::vector<std::size_t> order(timed.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        // Blocks are walked in order of drawn start, then end, so hidden blocks reach the strips
        // in time order; ties keep input order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
        for (const std::size_t i : order) {
            const auto* b = timed[i];
            // A group with more lanes than fitAll is crowded. Its lanes are narrowed to fit, and
            // lanes from fit onward are hidden. For example, inner 1000, strip 200 and lane 300
            // give fitAll 3 and fit 2, so in a 4-lane group lanes 0 and 1 are drawn 400 wide and
            // lanes 2 and 3 are counted.
            const bool crowded = lanes[i].second > fitAll;
            const double lw = crowded ? (inner - moreWidth) / fit : inner / lanes[i].second;
            const double y0 = yOf(b->start);
            const double y1 = std::max(yOf(b->end), y0 + lineHeight);
            if (crowded && lanes[i].first >= fit) {
                // A hidden block opens a new strip when it starts at or below the last strip's
                // bottom; otherwise it stretches that strip and adds to its count.
                if (more.empty() || y0 >= more.back().bottom)
                    more.push_back({y0, y1, 0});
                more.back().bottom = std::max(more.back().bottom, y1);
                ++more.back().count;
                continue;
            }
            const double x = ruler + c * cw + 20 + lanes[i].first * lw;
            const QRectF r(x, y0, lw - 10, y1 - y0);
            page.items.push_back(ReportItem::makeBox(r, Qt::white, 6));
            // A 50-wide bar in the block's task-bar colour along its left edge.
            page.items.push_back(ReportItem::makeBox({r.left(), r.top(), 50, r.height()}, b->taskBar, 0));
            const QString t = Picture(u"@t01").format(int64_t(b->start) * DateTime::kMinute + 1).trimmed()
                              + QLatin1Char(' ') + b->text;
            // The lines the block's height holds, at least one; wrapLines puts any overflow on the
            // last of them.
            const int room = std::max(1, int(r.height() / lineHeight));
            const QStringList lines = wrapLines(metrics, text, t, r.width() - 90, room);
            for (int l = 0; l < lines.size(); ++l)
                page.items.push_back(
                    ReportItem::makeText({r.left() + 70, r.top() + l * lineHeight, r.width() - 80, lineHeight},
                                         lines[l], text));
        }
        // The strips are drawn after the column's blocks, at the right edge of the column.
        for (const More& m : more)
            page.items.push_back(ReportItem::makeText(
                {ruler + c * cw + 20 + inner - moreWidth + 20, m.top, moreWidth - 30, lineHeight},
                QStringLiteral("+%1 more").arg(m.count), text));
    }
    layout.add(std::move(page));
    return std::make_shared<const PageModel>(layout.finish());
}

namespace {
// Holds the thread context in shared storage so the destroyed handler can still reach it after
// showDiaryPreview returns.
struct PreviewRun {
    ThreadContext ctx;
};
} // namespace

bool showDiaryPreview(std::shared_ptr<const PageModel> pages)
{
    ThreadManagerClass& tm = AppThreadManager();
    auto run = std::make_shared<PreviewRun>();
    const QString name = QStringLiteral("Report");
    const QString sub = pages->title();
    // When the thread manager does not add the thread, no preview is created.
    if (tm.AddThread(run->ctx, 1, name, sub) != Level::Done)
        return false;
    auto* preview = new ThreadPrintPreviewClass;
    preview->setObjectName(QStringLiteral("DiaryPreview"));
    preview->InitThreaded(pages, tm, run->ctx, name, sub);
    // run is captured by value, so the context lives until the preview is destroyed, and removal
    // uses the same name and subtitle it was added with.
    QObject::connect(preview, &QObject::destroyed, [&tm, run, name, sub] { tm.RemoveThread(run->ctx, name, sub); });
    preview->Display(tm.mdiArea());
    return true;
}

} // namespace zarn
