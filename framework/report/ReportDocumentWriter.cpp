/*
 * Builds the failure status shared by the document writers, titled by the writer's operation.
 */
#include "framework/report/ReportDocumentWriter.h"

namespace zarn {

Status ReportDocumentWriter::failed(const QString& step, const QString& path, const QString& detail) const
{
    QString text = QStringLiteral("The %1 document could not be written.|Step: %2|File: %3").arg(name(), step, path);
    // An empty detail adds no trailing separator.
    if (!detail.isEmpty())
        text += QStringLiteral("|") + detail;
    return Status::fail(Status::Code::IoError, operation(), text);
}

} // namespace zarn
