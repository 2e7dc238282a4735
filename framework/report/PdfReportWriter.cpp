/*
 * Writes a laid-out report as a PDF by painting each page with PageRenderer onto a QPdfWriter that
 * streams into a QSaveFile. The file is replaced only when every page, the painter's end and
 * commit all succeed.
 */
#include "framework/report/PdfReportWriter.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "framework/report/PageModel.h"
#include "framework/report/PageRenderer.h"
#include "framework/report/ReportMetrics.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {
// Device dots per inch. scaleToMils then maps one mil to 1200 / 1000 = 1.2 device units.
constexpr int kResolution = 1200;
}

Status PdfReportWriter::write(const PageModel& model, const QString& path) const
{
    QSaveFile file(path);
    if (QString why; !openUserFile(file, QIODevice::WriteOnly, &why))
        return failed(QStringLiteral("creating the file"), path, why);

    QPdfWriter pdf(&file);
    pdf.setResolution(kResolution);
    pdf.setTitle(model.title());
    pdf.setCreator(QStringLiteral("Zarn"));
    if (!pdf.setPageLayout(model.setup().pageLayout()))
        return failed(QStringLiteral("setting up the page"), path, {});

    QPainter painter;
    if (!painter.begin(&pdf))
        return failed(QStringLiteral("starting the document"), path, {});

    ReportMetrics metrics;
    for (int page = 0; page < model.pageCount(); ++page) {
        // The first page exists once painting begins, and each later page needs newPage.
        if (page > 0 && !pdf.newPage()) {
            painter.end();
            return failed(QStringLiteral("writing page %1").arg(page + 1), path, {});
        }
        // save and restore undo the scale, so each page scales from the plain transform rather
        // than compounding.
        painter.save();
        PageRenderer::scaleToMils(painter);
        PageRenderer::paint(painter, model, page, metrics);
        painter.restore();
        // The file's error is checked after every page so that a failed write stops the loop
        // early.
        if (file.error() != QFileDevice::NoError) {
            painter.end();
            return failed(QStringLiteral("writing page %1").arg(page + 1), path, file.errorString());
        }
    }
    if (!painter.end())
        return failed(QStringLiteral("finishing the document"), path, file.errorString());
    if (!file.commit())
        return failed(QStringLiteral("saving the file"), path, file.errorString());
    return Status::ok();
}

} // namespace zarn
