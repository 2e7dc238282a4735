#include "documents/data/DefaultTemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Paths.h"
#include "platform/UserFiles.h"

namespace zarn {

QStringList defaultTemplateNames()
{
    return {QStringLiteral("Invoice.dot"),           QStringLiteral("Receipt.dot"),
            QStringLiteral("Bill Cover Letter.dot"), QStringLiteral("Bill 30 Day Chaser Letter.dot"),
            QStringLiteral("Fee Agreement.dot"),     QStringLiteral("Envelope Best Address.dot")};
}

QString shippedTemplatesFolder()
{
    return paths::programFolder() + QStringLiteral("Templates/");
}

Status installDefaultTemplates(const QString& templatesFolder, const QString& shipped)
{
    if (templatesFolder.trimmed().isEmpty())
        return {};
    const QDir to(templatesFolder);
    const QDir from(shipped);
    for (const QString& name : defaultTemplateNames()) {
        const QString target = to.filePath(name);
        if (QFile::exists(target) || !QFile::exists(from.filePath(name)))
            continue;
        // The copy is written aside and put in place only where no file has
        // the name, so it never leaves part of a template nor replaces one:
        // a target there now is another station's finished copy, and kept.
        QString why;
        if (!QDir().mkpath(to.absolutePath())
            || (!copyUserFile(from.filePath(name), target, &why) && !QFileInfo::exists(target))) {
            return Status::fail(Status::Code::IoError, QStringLiteral("Templates"),
                                QStringLiteral("The template ") + name + QStringLiteral(" could not be copied into ")
                                    + QDir::toNativeSeparators(templatesFolder) + QStringLiteral("."));
        }
    }
    return {};
}

} // namespace zarn
