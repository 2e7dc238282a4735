#pragma once

#include <functional>
#include <memory>

#include <QStringList>

#include "framework/preview/PrintPreviewClass.h"
#include "framework/preview/ReportTargetSelector.h"

namespace zarn {

class HtmlReportWriter;
class PdfReportWriter;
class ReportDocumentWriter;

// The print preview whose Print command first asks where the report goes:
// the printer, a PDF document or an HTML document, all from the same pages.
// A written document is offered for opening.
class PrintPreviewTargetClass : public PrintPreviewClass {
    Q_OBJECT

public:
    explicit PrintPreviewTargetClass(QWidget* parent = nullptr);
    ~PrintPreviewTargetClass() override;

    void Init(std::shared_ptr<const PageModel> report) override;
    Level TakeAccepted() override;
    void Kill() override;

    // Opens a written document with the desktop's program for its type.
    // Answers false when it could not be opened.
    using DocumentOpener = std::function<bool(const QString& path)>;
    void setDocumentOpener(DocumentOpener opener) { m_opener = std::move(opener); }

    // Names of the documents written by the last output.
    const QStringList& outputFiles() const { return OUTPUTFILEQ; }

protected:
    Level PrintReport() override;

    QStringList OUTPUTFILEQ;
    std::unique_ptr<ReportTargetSelector> QMZTARGETSELECTOR;
    std::unique_ptr<HtmlReportWriter> HTMLREPORTER;
    std::unique_ptr<PdfReportWriter> PDFREPORTER;
    int QMZREPORTTARGET = ReportTargetSelector::kNone;

private:
    QString askFileName(const ReportDocumentWriter& writer) const;

    DocumentOpener m_opener;
};

} // namespace zarn
