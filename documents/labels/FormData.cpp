#include "documents/labels/FormData.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "dictionary/ThreadContext.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "documents/labels/LabelMerge.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// A part of a file or folder name with nothing that could lead elsewhere:
// separators, reserved characters and control characters become "_", and a
// leading dot goes.
QString safePart(const QString& text)
{
    QString out;
    for (const QChar c : text.trimmed())
        out += (c < QChar(32) || QStringLiteral("<>:\"/\\|?*").contains(c)) ? QChar(u'_') : c;
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out.trimmed();
}

// The record of a key; false when there is none or it could not be read (told).
template <class T>
bool fetchFor(ThreadContext& ctx, T& out, const KeyRef& key, int32_t id)
{
    std::vector<T> rows;
    if (const Status s = ctx.file<T>().read(rows, key, {id}); !s) {
        showFileError(s);
        return false;
    }
    if (rows.empty())
        return false;
    out = std::move(rows.front());
    return true;
}

bool readTemplate(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QString(), QStringLiteral("Unable to open template file (") + path + QStringLiteral(") : ")
                                   + file.errorString());
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        showMessage(QString(), QStringLiteral("Unable to open template file (") + path + QStringLiteral(") : ")
                                   + file.errorString());
        return false;
    }
    return true;
}

bool writeOutput(const QString& name, const QByteArray& bytes)
{
    const QString folder = QFileInfo(name).absolutePath();
    if (!QFileInfo(folder).isDir() && AppUtility().CreateFolderTree(folder) != Level::Done) {
        showMessage(QStringLiteral("Create folder"),
                    QStringLiteral("The folder could not be created. The file will not be saved"));
        return false;
    }
    // Written beside its name and put in place whole, so a failed write
    // leaves neither a part of a file nor a temporary one.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        showMessage(QString(),
                    QStringLiteral("Unable to create file (") + name + QStringLiteral(") : ") + file.errorString());
        return false;
    }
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
    const QFileInfo info(templatePath);
    const QString base = safePart(info.completeBaseName());
    QString extension = info.suffix();
    if (extension.compare(QLatin1String("XFDT"), Qt::CaseInsensitive) == 0)
        extension = QStringLiteral("xfdf");
    else if (extension.compare(QLatin1String("DOT"), Qt::CaseInsensitive) == 0)
        extension = QStringLiteral("doc");
    else
        showMessage(QString(), QStringLiteral("Unknown extension : ") + extension);

    std::vector<System> sys;
    if (const Status s = ctx.file<System>().readSome(sys, 1, System::BarristerKey); !s) {
        showFileError(s);
        return {};
    }
    const int save = sys.empty() ? 0 : sys.front().DOCUMENTSAVESTRATEGY;
    const int directories = sys.empty() ? 0 : sys.front().DIRECTORYSAVESTRATEGY;
    AppUtilityClass& utility = AppUtility();

    QString folder;
    QString owner;  // the matter's short name or the contact's name
    QString number; // "Inv 00000012", "Rec 00000003"
    const auto matterFolder = [&](int32_t job) {
        Matter m;
        if (!fetchFor(ctx, m, Matter::CodeKey, job))
            return false;
        std::vector<Contact> firm;
        if (m.FirmCode > 0)
            if (const Status s = ctx.file<Contact>().read(firm, Contact::CodeKey, {m.FirmCode}); !s) {
                showFileError(s);
                return false;
            }
        folder =
            utility.GetMatterFolder(directories, m.ShortName,
                                    firm.empty() ? std::nullopt : std::optional<QString>(firm.front().ContactName));
        owner = safePart(m.ShortName);
        return true;
    };
    const QString word = context.trimmed().toUpper();
    const QString n = QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0'));
    if (word == u"MATTER") {
        if (!matterFolder(id))
            return {};
    } else if (word == u"INVOICE") {
        Invoice inv;
        if (!fetchFor(ctx, inv, Invoice::InvoiceKey, id) || !matterFolder(inv.JobCode))
            return {};
        number = QStringLiteral("Inv ") + n;
    } else if (word == u"RECEIPT") {
        const int32_t job = GetReceiptMatter(ctx, id);
        if (job < 1) {
            showMessage(QStringLiteral("Save Receipt Document"),
                        QStringLiteral("This receipt has been allocated to invoices from more than one matter, you "
                                       "will need to specify where to save it"),
                        Icon::Information);
            return {};
        }
        if (!matterFolder(job))
            return {};
        number = QStringLiteral("Rec ") + n;
    } else if (word == u"CONTACT") {
        Contact c;
        if (!fetchFor(ctx, c, Contact::CodeKey, id))
            return {};
        QString name = c.ContactName;
        if (c.CompanyContactCode > 0) {
            Contact firm;
            if (fetchFor(ctx, firm, Contact::CodeKey, c.CompanyContactCode))
                name = firm.ContactName;
        }
        owner = safePart(name);
        const QString documents = utility.DocumentsFolder();
        if (!documents.isEmpty() && !owner.isEmpty()) {
            if (directories == 0)
                folder = documents + QStringLiteral("Contacts/") + owner.left(1) + u'/' + owner + u'/';
            else if (directories == 1 || directories == 2)
                folder = documents + owner + u'/';
        }
    } else {
        return {};
    }
    if (folder.isEmpty() || utility.DocumentsFolder().isEmpty()) {
        showMessage(QStringLiteral("Create folder"),
                    QStringLiteral("There is no documents folder for this record. The file will not be saved"));
        return {};
    }
    // Every part was made safe; the folder must still lie in the documents folder.
    const QString root = QDir::cleanPath(utility.DocumentsFolder()) + u'/';
    if (!QDir::cleanPath(folder).startsWith(root))
        return {};

    QStringList parts;
    if ((save == 0 || save == 2) && !owner.isEmpty())
        parts << owner;
    if (!number.isEmpty())
        parts << number;
    if (save < 0 || save > 3)
        return {};
    parts << base;
    if (save >= 2)
        parts << safePart(Picture(u"@d8").format(int64_t(DateTime::today())));
    return QDir::cleanPath(folder) + u'/' + parts.join(QStringLiteral(" - ")) + u'.' + extension;
}

Level GenerateForm(ThreadContext& ctx, DocumentGeneratorClass& gen, const QString& templatePath, const QString& context,
                   int32_t id, QString& documentFile)
{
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
