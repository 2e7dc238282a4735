#pragma once

#include "framework/report/ReportDocumentWriter.h"

namespace zarn {

// The report as a PDF document, one PDF page per report page, drawn by the
// same renderer as the preview.
class PdfReportWriter final : public ReportDocumentWriter {
public:
    QString name() const override { return QStringLiteral("PDF"); }
    QString suffix() const override { return QStringLiteral("pdf"); }
    QString fileFilter() const override { return QStringLiteral("PDF Documents (*.pdf)"); }
    QString operation() const override { return QStringLiteral("Save Report as PDF"); }

    [[nodiscard]] Status write(const PageModel& model, const QString& path) const override;
};

} // namespace zarn
