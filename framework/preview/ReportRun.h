#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "framework/report/FirmLines.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

class PageModel;
class ThreadContext;
class ThreadPrintPreviewClass;

// One report as the menus run it: the right (a bit of "Reports"), the
// window name it registers under with the sub id "Report" (a second start
// brings the open one forward), the options (false: cancelled), the
// collection on a worker's own context inside one read snapshot while
// "Preparing Report" shows, and the layout on the GUI thread (null: no
// output, the run was cancelled). The pages open in the preview, whose Print
// command goes to the printer, PDF or HTML. The accounting and the practice
// reports share this one sequence.
struct ReportJob {
    QString windowName;
    int32_t bit = 0;
    std::function<bool()> ask;
    std::function<void(ThreadContext& ctx, const std::atomic<bool>& cancel)> collect;
    std::function<std::shared_ptr<const PageModel>(const FirmLines& firm)> layout;
};
StartResult runReportJob(const ReportJob& job);

// The preview of the last report opened, for tests.
ThreadPrintPreviewClass* lastReportPreview();

} // namespace zarn
