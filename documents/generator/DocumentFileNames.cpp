/*
 * Builds the folder and file names generated documents are saved under and checks where paths
 * land. Text from records or template names passes through SafeNameComponent. CanonicalPath
 * resolves a path against the disk, so IsUnderFolder and ToStoredPath compare real locations.
 * GetDocumentFileName reads the settings and the context's record, picks the folder by the
 * directory strategy and the name through DocumentFileNameFor, and answers the full path only when
 * it lies under the documents folder. A failed read is shown once and ends the build with an empty
 * result, which leaves the caller to ask where to save.
 */
#include "documents/generator/DocumentFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Linux refuses a name of more than 255 bytes; the rest is left for the
// extension and a number that tells copies apart.
constexpr qsizetype kMaxComponentBytes = 200;

// An empty folder stays empty, so a caller can still test for a missing folder after adding the
// slash.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The first character of a name, kept whole when it is a surrogate pair.
QString firstCharacter(const QString& name)
{
    // Taking only one unit of a surrogate pair would leave half a character as the contact's
    // letter folder.
    return name.left(!name.isEmpty() && name.at(0).isHighSurrogate() ? 2 : 1);
}

// The first row of a key's values into out; a read that fails is told once,
// a record that is not there is not.
template <class T>
bool fetchOrTell(ThreadContext& ctx, const KeyRef& key, const KeyValues& values, T& out, bool& failed)
{
    // At most one row is read. failed is only ever set, never cleared, so a caller can chain
    // several reads and test it once. false alone does not tell a failure from a missing record;
    // failed does.
    std::vector<T> rows;
    if (Status s = ctx.file<T>().readSome(rows, 1, key, values); !s) {
        showFileError(s);
        failed = true;
        return false;
    }
    if (rows.empty())
        return false;
    out = std::move(rows.front());
    return true;
}

} // namespace

// Three passes, in order: drop characters, trim the ends, cut to the byte limit. Example: "
// ..Smith/Jones. " loses "/" to give " ..SmithJones. ", then the trim gives "SmithJones". Because
// dots are trimmed, "." and ".." come out empty.
QString SafeNameComponent(const QString& text)
{
    QString n;
    n.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Direction overrides and isolates would show the name reversed
        // (a ".exe" that reads as ".doc").
        const bool bidiControl = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c.category() == QChar::Other_Control || bidiControl)
            continue;
        n += c;
    }
    qsizetype b = 0;
    while (b < n.size() && (n.at(b) == QLatin1Char('.') || n.at(b).isSpace()))
        ++b;
    qsizetype e = n.size();
    while (e > b && (n.at(e - 1) == QLatin1Char('.') || n.at(e - 1).isSpace()))
        --e;
    n = n.mid(b, e - b);
    // The file system counts bytes of its own encoding: cut at the last whole
    // character (with its combining marks) that still fits.
    if (QFile::encodeName(n).size() > kMaxComponentBytes) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, n);
        qsizetype fits = 0;
        // The loop stops at the end of the text, where toNextBoundary gives -1. fits stays 0 when
        // even the first grapheme is too long, and the name comes out empty.
        for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
            if (QFile::encodeName(n.left(at)).size() > kMaxComponentBytes)
                break;
            fits = at;
        }
        n.truncate(fits);
        // The cut can expose a trailing dot or blank, so the end is trimmed again.
        while (!n.isEmpty() && (n.back() == QLatin1Char('.') || n.back().isSpace()))
            n.chop(1);
    }
    return n;
}

// The path is walked upward until a part exists, and the missing components are kept in tail.
// Example: the path is "/home/u/Docs/new/a.doc", only "/home/u/Docs" exists, and it links to
// "/data/Docs". tail becomes "new/a.doc" and the answer is "/data/Docs/new/a.doc". When nothing
// below the root exists, or canonicalFilePath fails, the cleaned path is answered unresolved.
QString CanonicalPath(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty() || !QDir::isAbsolutePath(p))
        return {};
    QString clean = QDir::cleanPath(p);
    // Follow links as far as the path exists; the rest is yet to be made.
    QString head = clean;
    QString tail;
    while (!head.isEmpty()) {
        const QFileInfo info(head);
        if (info.exists()) {
            const QString real = info.canonicalFilePath();
            if (real.isEmpty())
                break;
            return tail.isEmpty() ? real : QDir::cleanPath(real + QLatin1Char('/') + tail);
        }
        const qsizetype cut = head.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0)
            break;
        tail = tail.isEmpty() ? head.mid(cut + 1) : head.mid(cut + 1) + QLatin1Char('/') + tail;
        head = head.left(cut);
    }
    return clean;
}

bool IsUnderFolder(const QString& path, const QString& folder)
{
    const QString p = CanonicalPath(path);
    const QString f = CanonicalPath(folder);
    if (p.isEmpty() || f.isEmpty())
        return false;
    // The trailing "/" keeps "/docs2/a" from counting as under "/docs". The root already ends in
    // one, and p != f keeps the root itself out.
    return p.startsWith(f == QLatin1String("/") ? f : f + QLatin1Char('/')) && p != f;
}

// Both paths are canonical, so a link in either still matches. Example: "/data/Docs/Matters/a.doc"
// under "/data/Docs" with "<Documents>" gives "<Documents>/Matters/a.doc". Under the root only the
// leading "/" is skipped.
QString ToStoredPath(const QString& path, const QString& folder, const QString& placeholder)
{
    if (!IsUnderFolder(path, folder))
        return {};
    const QString f = CanonicalPath(folder);
    const QString rest = CanonicalPath(path).mid(f == QLatin1String("/") ? 1 : f.size() + 1);
    return placeholder + QLatin1Char('/') + rest;
}

QString StoredDocumentPath(const QString& path)
{
    return ToStoredPath(path, AppUtility().DocumentsFolder(), QStringLiteral("<Documents>"));
}

QString StoredTemplatePath(const QString& path)
{
    return ToStoredPath(path, AppUtility().TemplatesFolder(), QStringLiteral("<Templates>"));
}

QString DocumentExtension(const QString& templatePath, bool* known)
{
    // The comparison is in upper case, so ".Dot" maps to "doc" as well. A path with no suffix
    // gives an empty extension and known false.
    const QString ext = QFileInfo(templatePath).suffix();
    const QString upper = ext.toUpper();
    if (known)
        *known = true;
    if (upper == QLatin1String("DOT"))
        return QStringLiteral("doc");
    if (upper == QLatin1String("XFDT"))
        return QStringLiteral("xfdf");
    if (known)
        *known = false;
    return ext;
}

// Examples with extension "doc": "Letter.pdf" gives "Letter.doc", "Letter.docx" is kept, and "Mr.
// Smith" (suffix " smith") gives "Mr. Smith.doc". With "xfdf", which is not a letter type, "x.pdf"
// gives "x.pdf.xfdf".
QString SaveNameWithExtension(const QString& typed, const QString& extension)
{
    if (typed.isEmpty() || extension.isEmpty())
        return typed;
    // The types the office writes a letter as, chosen by the extension.
    static const QStringList written{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("rtf"),
                                     QStringLiteral("odt")};
    const QString suffix = QFileInfo(typed).suffix().toLower();
    if (suffix == extension.toLower())
        return typed;
    const bool letter = written.contains(extension.toLower());
    if (letter && written.contains(suffix))
        return typed;
    if (letter && suffix == QLatin1String("pdf"))
        return typed.left(typed.size() - 4) + QLatin1Char('.') + extension;
    return typed + QLatin1Char('.') + extension;
}

QString PdfCopyName(const QString& document)
{
    const QFileInfo info(document);
    // completeBaseName drops only the last suffix, so "a.b.doc" gives the stem "a.b". A name with
    // no suffix is used whole.
    const QString stem = info.suffix().isEmpty() ? document : info.path() + QLatin1Char('/') + info.completeBaseName();
    // A dangling link takes its name as well as a file does.
    const auto taken = [](const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); };
    QString name = stem + QStringLiteral(".pdf");
    // Example: "Smith.doc" with "Smith.pdf" and "Smith (2).pdf" already present gives "Smith
    // (3).pdf".
    for (int n = 2; taken(name); ++n)
        name = stem + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").pdf");
    return name;
}

// Example: "Invoice", strategy 0, name "Alpha v Beta", id 123, base "Invoice", extension "doc"
// gives "Alpha v Beta - Inv 00000123 - Invoice.doc". For a matter or contact rest is empty, so
// strategy 1 gives the template's name alone.
QString DocumentFileNameFor(const QString& context, int strategy, const QString& name, int32_t id,
                            const QString& baseName, const QString& extension, const QString& date)
{
    const QString c = context.trimmed().toUpper();
    const QString t = baseName.trimmed();
    const QString d = date.trimmed();
    QString prefix; // what strategies 0 and 2 put before the rest
    QString rest;   // the number part shared by all four
    if (c == QLatin1String("INVOICE") || c == QLatin1String("RECEIPT")) {
        // The id is padded to eight digits; a longer id is written whole, not cut.
        const QString n = QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0'));
        rest = (c == QLatin1String("INVOICE") ? QStringLiteral("Inv ") : QStringLiteral("Rec ")) + n
               + QStringLiteral(" - ");
    } else if (c != QLatin1String("MATTER") && c != QLatin1String("CONTACT")) {
        return {};
    }
    prefix = name.trimmed() + (rest.isEmpty() ? QStringLiteral(" - ") : QStringLiteral(" - ") + rest);
    QString file;
    switch (strategy) {
    case 0: file = prefix + t; break;
    case 1: file = rest + t; break;
    case 2: file = prefix + t + QStringLiteral(" - ") + d; break;
    case 3: file = rest + t + QStringLiteral(" - ") + d; break;
    default: return {};
    }
    if (!extension.isEmpty())
        file += QLatin1Char('.') + extension;
    // The whole name is made safe at the end, so separators in the name, the template's name or
    // the date are dropped too.
    return SafeNameComponent(file);
}

QString GetDocumentFileName(ThreadContext& ctx, const QString& templatePath, const QString& context, int32_t id)
{
    bool known = true;
    const QString ext = DocumentExtension(templatePath, &known);
    // An unknown extension is only reported; the template's own extension is kept.
    if (!known)
        showMessage({}, QStringLiteral("Unknown extension : ") + ext);
    const QString base = QFileInfo(templatePath).completeBaseName();

    bool failed = false;
    System settings;
    // A missing settings row is not a failure: the default-constructed settings are used.
    fetchOrTell(ctx, System::BarristerKey, {}, settings, failed);
    if (failed)
        return {};
    const QString docs = withSlash(AppUtility().DocumentsFolder());
    if (docs.isEmpty())
        return {};

    const QString c = context.trimmed().toUpper();
    QString folder;
    QString name;
    if (c == QLatin1String("INVOICE") || c == QLatin1String("RECEIPT") || c == QLatin1String("MATTER")) {
        int32_t job = id;
        if (c == QLatin1String("INVOICE")) {
            Invoice inv;
            // An invoice that is not there gives job 0, and the build ends without a message.
            job = fetchOrTell(ctx, Invoice::InvoiceKey, {id}, inv, failed) ? inv.JobCode : 0;
        } else if (c == QLatin1String("RECEIPT")) {
            if (Status s = GetReceiptMatter(ctx, id, job); !s) {
                showFileError(s);
                return {};
            }
            // The message states that a job below 1 means the receipt is allocated across several
            // matters.
            if (job < 1) {
                showMessage(QStringLiteral("Save Receipt Document"),
                            QStringLiteral("This receipt has been allocated to invoices from more than one matter, you "
                                           "will need to specify where to save it"),
                            Icon::Information);
                return {};
            }
        }
        if (failed || job < 1)
            return {};
        Matter matter;
        if (!fetchOrTell(ctx, Matter::CodeKey, {job}, matter, failed))
            return {};
        std::optional<QString> firm;
        Contact f;
        // firm stays unset when the matter has no firm code or the firm's contact is missing; only
        // a failed read stops the build.
        if (matter.FirmCode > 0 && fetchOrTell(ctx, Contact::CodeKey, {matter.FirmCode}, f, failed))
            firm = f.ContactName;
        if (failed)
            return {};
        name = matter.ShortName;
        folder = AppUtility().GetMatterFolder(settings.DIRECTORYSAVESTRATEGY, matter.ShortName, firm);
    } else if (c == QLatin1String("CONTACT")) {
        Contact contact;
        if (!fetchOrTell(ctx, Contact::CodeKey, {id}, contact, failed))
            return {};
        name = contact.ContactName;
        Contact firm;
        // A contact who belongs to a company is filed under the company's name.
        if (contact.CompanyContactCode > 0
            && fetchOrTell(ctx, Contact::CodeKey, {contact.CompanyContactCode}, firm, failed))
            name = firm.ContactName;
        if (failed)
            return {};
        const QString safe = SafeNameComponent(name);
        if (safe.isEmpty())
            return {};
        // Strategy 0 files under "Contacts/<first letter>/<name>/"; 1 and 2 directly under the
        // documents folder. Any other value leaves the folder blank, and the build ends below.
        switch (settings.DIRECTORYSAVESTRATEGY) {
        case 0:
            folder =
                docs + QStringLiteral("Contacts/") + firstCharacter(safe) + QLatin1Char('/') + safe + QLatin1Char('/');
            break;
        case 1:
        case 2: folder = docs + safe + QLatin1Char('/'); break;
        default: break;
        }
    } else {
        return {};
    }
    // A blank folder would make a name relative to wherever the program runs.
    if (folder.isEmpty())
        return {};
    const QString date = Picture(u"@d8").format(int64_t(DateTime::today()));
    const QString file = DocumentFileNameFor(c, settings.DOCUMENTSAVESTRATEGY, name, id, base, ext, date);
    if (file.isEmpty())
        return {};
    const QString full = withSlash(folder) + file;
    // This is the final check that the built name, after links are followed, has not left the
    // documents folder.
    if (!IsUnderFolder(full, docs))
        return {};
    return full;
}

} // namespace zarn
