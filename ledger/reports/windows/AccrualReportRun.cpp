/*
 * Starts an accrual report as one report job. Either the options window or a given options source
 * fills the options. The collect step fills data on the context it is handed. The layout step
 * shows the collected messages and builds the pages. registerAccrualReports registers each entry
 * of accrualReports() under its procedure name.
 */
#include "ledger/reports/windows/AccrualReportRun.h"

#include "framework/preview/ReportFilter.h"
#include "platform/Prompt.h"

namespace zarn {

StartResult runAccrualReport(AccrualReport report, OptionsSource source)
{
    const AccrualReportInfo& info = reportInfo(report);
    ReportOptions options;
    AccrualReportData data;
    ReportJob job;
    job.windowName = info.windowName;
    job.bit = info.bit;
    // The options window counts as accepted only when ReportFilter returns 1. A given source
    // answers for itself.
    job.ask = [&] { return source ? source(options) : ReportFilter(info.filterName, options) == 1; };
    job.collect = [&](ThreadContext& ctx, const std::atomic<bool>& cancel) {
        data = collectAccrualReport(ctx, report, options, &cancel);
    };
    job.layout = [&](const FirmLines& firm) -> std::shared_ptr<const PageModel> {
        // A cancelled collection yields no page model, and its messages are never shown.
        if (data.cancelled)
            return nullptr;
        for (const QString& m : data.messages)
            showMessage({}, m);
        return layoutAccrualReport(data, firm);
    };
    return runReportJob(job);
}

void registerAccrualReports(ThreadManagerClass& tm)
{
    for (const AccrualReportInfo& info : accrualReports()) {
        // Copying the report into the lambda gives each registered procedure its own report,
        // independent of the loop variable.
        const AccrualReport report = info.report;
        tm.registerProcedure(info.procedure, [report](const QVariantList&) { return runAccrualReport(report); });
    }
}

} // namespace zarn
