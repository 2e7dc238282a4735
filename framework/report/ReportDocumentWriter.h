#pragma once

#include <QString>

#include "platform/Status.h"

namespace zarn {

class PageModel;

// Writes a laid-out report into a document file (PDF, HTML). The preview
// offers each writer as an output target beside the printer.
class ReportDocumentWriter {
public:
    virtual ~ReportDocumentWriter() = default;

    virtual QString name() const = 0;       // shown when the target is chosen: "PDF"
    virtual QString suffix() const = 0;     // "pdf"
    virtual QString fileFilter() const = 0; // for the file choice
    // The title of this writer's messages and file choice: "Save Report as PDF".
    virtual QString operation() const = 0;

    // Writes every page to path, replacing the file only once the whole
    // document is written. A failure names the step that failed.
    [[nodiscard]] virtual Status write(const PageModel& model, const QString& path) const = 0;

protected:
    Status failed(const QString& step, const QString& path, const QString& detail) const;
};

} // namespace zarn
