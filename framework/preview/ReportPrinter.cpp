/*
 * Sets a printer up from a report and paints the chosen pages onto it, each scaled to mils through
 * PageRenderer, turning a failed start, page break or finish into a Status whose message names
 * that step.
 */
#include "framework/preview/ReportPrinter.h"

#include <algorithm>

#include <QPainter>
#include <QPrinter>

#include "framework/report/PageModel.h"
#include "framework/report/PageRenderer.h"
#include "framework/report/ReportMetrics.h"

namespace zarn {

namespace {

Status printFailed(const QString& step)
{
    return Status::fail(Status::Code::IoError, QStringLiteral("Print Report"),
                        QStringLiteral("The report could not be printed.|Step: %1").arg(step));
}

} // namespace

void ReportPrinter::prepare(QPrinter& printer, const PageModel& model)
{
    printer.setFullPage(true);
    printer.setPageLayout(model.setup().pageLayout());
    printer.setDocName(model.title().isEmpty() ? QStringLiteral("Report") : model.title());
}

Status ReportPrinter::print(QPrinter& printer, const PageModel& model)
{
    int first = 0;
    int last = model.pageCount() - 1;
    // The dialog's range is 1-based: asking for 2 to 5 of 10 pages prints indexes 1 to 4; a
    // to-page of 0 means the last page, and one past the report is cut back to it.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(printer.fromPage() - 1, 0);
        last = std::min(printer.toPage() > 0 ? printer.toPage() - 1 : last, last);
    }
    // An empty report gives last = -1, so nothing prints and the printer is never opened.
    if (first > last)
        return Status::ok();

    QPainter painter;
    if (!painter.begin(&printer))
        return printFailed(QStringLiteral("starting the printer"));
    ReportMetrics metrics;
    for (int page = first; page <= last; ++page) {
        // A new sheet starts before every page but the first.
        if (page > first && !printer.newPage()) {
            painter.end();
            return printFailed(QStringLiteral("starting page %1").arg(page + 1));
        }
        // save and restore keep one page's scaling from adding to the next one's.
        painter.save();
        PageRenderer::scaleToMils(painter);
        PageRenderer::paint(painter, model, page, metrics);
        painter.restore();
    }
    if (!painter.end())
        return printFailed(QStringLiteral("finishing the print job"));
    return Status::ok();
}

} // namespace zarn
