/*
 * A print preview whose Print first asks whether the report goes to the printer or to one of two
 * document writers, PDF and HTML, which Init creates and Kill frees together with the selector.
 * TakeAccepted stores the chosen target, the base class then calls PrintReport, and PrintReport
 * either prints or asks for a file name, writes the pages there, records the name in OUTPUTFILEQ
 * and offers to open it through the opener, which can be replaced.
 */
#include "framework/preview/PrintPreviewTargetClass.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "framework/report/HtmlReportWriter.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A report title as a file name: no folder separators or characters that
// other systems refuse in names.
QString fileNameFor(const QString& title)
{
    // For example "Trial/Balance: May" becomes "Trial_Balance_ May"; a title that is empty after
    // trimming becomes "Report".
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

bool openWithDesktop(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

PrintPreviewTargetClass::PrintPreviewTargetClass(QWidget* parent) : PrintPreviewClass(parent), m_opener(openWithDesktop)
{}

PrintPreviewTargetClass::~PrintPreviewTargetClass() = default;

void PrintPreviewTargetClass::Init(std::shared_ptr<const PageModel> report)
{
    // The writers are registered PDF first, then HTML, so the question lists Printer, the PDF
    // writer's name, the HTML writer's, then Cancel.
    QMZTARGETSELECTOR = std::make_unique<ReportTargetSelector>();
    HTMLREPORTER = std::make_unique<HtmlReportWriter>();
    PDFREPORTER = std::make_unique<PdfReportWriter>();
    // Init clears names left from an earlier output.
    OUTPUTFILEQ.clear();
    QMZTARGETSELECTOR->addGenerator(PDFREPORTER.get());
    QMZTARGETSELECTOR->addGenerator(HTMLREPORTER.get());
    PrintPreviewClass::Init(std::move(report));
}

Level PrintPreviewTargetClass::TakeAccepted()
{
    // Cancel returns Failed before the base class runs, so nothing is printed and the preview
    // stays open.
    if (QMZTARGETSELECTOR) {
        QMZREPORTTARGET = QMZTARGETSELECTOR->choose();
        if (QMZREPORTTARGET == ReportTargetSelector::kNone)
            return Level::Failed;
    }
    return PrintPreviewClass::TakeAccepted();
}

void PrintPreviewTargetClass::Kill()
{
    QMZTARGETSELECTOR.reset();
    HTMLREPORTER.reset();
    PDFREPORTER.reset();
    OUTPUTFILEQ.clear();
    PrintPreviewClass::Kill();
}

Level PrintPreviewTargetClass::PrintReport()
{
    // Without a selector this behaves as the base class and prints.
    if (!QMZTARGETSELECTOR || QMZREPORTTARGET == ReportTargetSelector::kPrinter)
        return printOnPrinter();

    // Target 1 is the first writer added; a number with no writer behind it gives null.
    const ReportDocumentWriter* target = QMZTARGETSELECTOR->generator(QMZREPORTTARGET);
    if (!target) {
        showMessage(QString(), QStringLiteral("Error locating target"));
        return Level::Failed;
    }

    OUTPUTFILEQ.clear();
    // An empty report writes no file; OUTPUTFILEQ then stays empty and the check below reports it.
    if (report()->pageCount() > 0) {
        const QString path = askFileName(*target);
        if (path.isEmpty())
            return Level::Failed; // the user cancelled the file choice: nothing is written
        OUTPUTFILEQ.append(path);
        if (Status s = target->write(*report(), path); !s) {
            showMessage(s.title, s.message, Icon::Exclamation);
            return Level::Failed;
        }
    }
    if (OUTPUTFILEQ.isEmpty()) {
        showMessage(QString(), QStringLiteral("Internal error: Could not locate name of file"));
        return Level::Failed;
    }

    const QString document = OUTPUTFILEQ.constFirst();
    // The question has Yes preset; the opener runs only on Yes, and a document that fails to open
    // is reported but still counts as Done, since it was written.
    if (askYesNo(QStringLiteral("Report Document"), QStringLiteral("Do you want to open the document?"), Icon::Question,
                 Button::Yes)
        && !m_opener(document))
        showMessage(QStringLiteral("Report Document"),
                    QStringLiteral("The document could not be opened.|%1").arg(QDir::toNativeSeparators(document)),
                    Icon::Exclamation);
    return Level::Done;
}

QString PrintPreviewTargetClass::askFileName(const ReportDocumentWriter& writer) const
{
    // The save dialog starts in the user's documents folder, or in the home folder when the
    // platform gives none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString suggested =
        QDir(folder).filePath(fileNameFor(report()->title()) + QLatin1Char('.') + writer.suffix());
    QString path = prompt().chooseFile(
        {.kind = FileChoice::Kind::Save, .title = writer.operation(), .path = suggested, .filter = writer.fileFilter()});
    // The desktop opens a document by its type, which it reads from the name.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + writer.suffix();
    return path;
}

} // namespace zarn
