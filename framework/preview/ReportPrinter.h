#pragma once

#include "platform/Status.h"

class QPrinter;

namespace zarn {

class PageModel;

// Puts a laid-out report on a printer (or a printer printing to a file).
class ReportPrinter {
public:
    // Paper, orientation and document name from the report, before the print
    // dialog shows them.
    static void prepare(QPrinter& printer, const PageModel& model);
    // Prints the pages the printer's range asks for (all when it asks for none).
    [[nodiscard]] static Status print(QPrinter& printer, const PageModel& model);
};

} // namespace zarn
