/*
 * Fills a form data template for one record and writes the result to disk. GenerateForm reads the
 * template's bytes and decodes them as UTF-8. It merges them through mergeForRecord with the Xml
 * destination, works out the output name with formDataFileName, and writes the merged text back as
 * UTF-8. Every helper shows its own message before reporting failure, so a caller only has to
 * check the Level it gets back.
 */
#include "documents/labels/FormData.h"

#include <QFileInfo>
#include <QSaveFile>

#include "dictionary/ThreadContext.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "documents/generator/DocumentFileNames.h"
#include "documents/labels/LabelMerge.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

// On success the file's bytes are moved into `bytes`; on failure `bytes` is left as it was and the
// reason from readUserFile is shown.
bool readTemplate(const QString& path, QByteArray& bytes)
{
    // Read-only and whole: the template is never locked against others nor changed.
    QString why;
    if (std::optional<QByteArray> read = readUserFile(path, &why)) {
        bytes = std::move(*read);
        return true;
    }
    showMessage(QString(), QStringLiteral("Unable to open template file (") + path + QStringLiteral(") : ") + why);
    return false;
}

bool writeOutput(const QString& name, const QByteArray& bytes)
{
    const QString folder = QFileInfo(name).absolutePath();
    // A folder is created only when it is missing; if it cannot be created, no file is opened.
    if (!QFileInfo(folder).isDir() && AppUtility().CreateFolderTree(folder) != Level::Done) {
        showMessage(QStringLiteral("Create folder"),
                    QStringLiteral("The folder could not be created. The file will not be saved"));
        return false;
    }
    // Written beside its name and put in place whole, so a failed write
    // leaves neither a part of a file nor a temporary one.
    QSaveFile file(name);
    if (QString why; !openUserFile(file, QIODevice::WriteOnly, &why)) {
        showMessage(QString(), QStringLiteral("Unable to create file (") + name + QStringLiteral(") : ") + why);
        return false;
    }
    // A short write counts as a failure just as a failed commit does; the error text is read
    // before cancelWriting so that the message carries the write's own error.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        showMessage(QString(), QStringLiteral("Unable to write to file (") + name + QStringLiteral(") : ") + why);
        return false;
    }
    return true;
}

} // namespace

QString formDataFileName(ThreadContext& ctx, const QString& templatePath, const QString& context, int32_t id)
{
    const QString name = GetDocumentFileName(ctx, templatePath, context, id);
    // This message is shown only when the name is empty and no documents folder is set;
    // GenerateForm fails on an empty name either way.
    if (name.isEmpty() && AppUtility().DocumentsFolder().isEmpty())
        showMessage(QStringLiteral("Create folder"),
                    QStringLiteral("There is no documents folder for this record. The file will not be saved"));
    return name;
}

Level GenerateForm(ThreadContext& ctx, DocumentGeneratorClass& gen, const QString& templatePath, const QString& context,
                   int32_t id, QString& documentFile)
{
    // Cleared first, so a failure before naming leaves it empty; once named, it keeps the name
    // even if the write then fails.
    documentFile.clear();
    QByteArray bytes;
    if (!readTemplate(templatePath, bytes))
        return Level::Failed;
    QString text = QString::fromUtf8(bytes);
    if (mergeForRecord(gen, text, context, id, LetterGeneratorClass::Destination::Xml) != Level::Done)
        return Level::Failed;
    documentFile = formDataFileName(ctx, templatePath, context, id);
    if (documentFile.isEmpty())
        return Level::Failed;
    return writeOutput(documentFile, text.toUtf8()) ? Level::Done : Level::Failed;
}

} // namespace zarn
