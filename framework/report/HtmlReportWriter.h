#pragma once

#include "framework/report/ReportDocumentWriter.h"

namespace zarn {

// The report as one HTML file: each page a fixed-size block with its texts,
// lines and boxes placed absolutely, in inches, and a page break between pages
// when the file is printed. All texts are escaped.
class HtmlReportWriter final : public ReportDocumentWriter {
public:
    QString name() const override { return QStringLiteral("HTML"); }
    QString suffix() const override { return QStringLiteral("html"); }
    QString fileFilter() const override { return QStringLiteral("HTML Documents (*.html *.htm)"); }
    QString operation() const override { return QStringLiteral("Save Report as HTML"); }

    [[nodiscard]] Status write(const PageModel& model, const QString& path) const override;

    // The document as text, for write() and for callers that want it in memory.
    static QString pageHtml(const PageModel& model, int page);
    static QString documentStart(const PageModel& model);
    static QString documentEnd();
};

} // namespace zarn
