/*
 * Fetches templates from the service named in the ini file and installs them in the templates
 * folder. fetchList asks the service for a page whose first line is the list's address, downloads
 * that JSON within size and time bounds, and checks it with parseTemplateList. It loads the rows
 * into a FileList table held in the downloader's temporary folder, then keeps them in m_rows
 * sorted by id. download takes one row's file into the same temporary folder, and install checks
 * its size and SHA-256 before renaming it into place. addressAllowed screens every address and
 * redirect, and templateTarget keeps destinations inside the templates folder.
 */
#include "documents/editor/TemplateDownload.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "framework/net/Download.h"
#include "platform/IniFile.h"
#include "platform/Loopback.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Download Templates");

// Exactly 64 characters, each a digit or a letter a–f in either case.
bool isHexDigest(const QString& s)
{
    if (s.size() != 64)
        return false;
    for (QChar c : s) {
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return false;
    }
    return true;
}

// Lowercase hex of the file's SHA-256. The result is empty when the file cannot be opened or read,
// and an empty result never equals a digest that passed isHexDigest.
QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    if (!openUserFile(f, QIODevice::ReadOnly, nullptr))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result().toHex();
}

// The deepest folder of `path` that exists, canonical; empty when none does.
QString existingCanonicalAncestor(QString path)
{
    // Climbs one parent at a time. For "/t/a/b.dot" with only /t existing, it checks /t/a/b.dot,
    // then /t/a, then /t, and answers /t canonical. The loop stops when absolutePath no longer
    // changes the path.
    while (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.exists())
            return info.canonicalFilePath();
        const QString up = info.absolutePath();
        if (up == path)
            break;
        path = up;
    }
    return {};
}

} // namespace

// The trimmed ServiceURL of the [Templates] section; empty when it is not set.
QString templateServiceAddress()
{
    return IniFile(paths::iniFile())
        .value(QStringLiteral("Templates"), QStringLiteral("ServiceURL"), QString())
        .trimmed();
}

// Trailing slashes are dropped so a service written with or without one gives the same request.
// The practice name is trimmed and percent-encoded, so "Smith & Co" is sent as "Smith%20%26%20Co".
QString templateListRequest(const QString& service, const QString& practiceName)
{
    QString base = service.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/downloads/templates/downloadtemplates.html?name=")
           + QString::fromLatin1(QUrl::toPercentEncoding(practiceName.trimmed()));
}

// Both addresses must parse in strict mode, and the address needs a host and no user info. Its
// host must equal the service's, ignoring case. HTTPS is required, and plain HTTP is allowed only
// when the service's own host is loopback.
bool addressAllowed(const QString& address, const QString& service)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QUrl home(service.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !home.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.host().compare(home.host(), Qt::CaseInsensitive) != 0)
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && isLoopbackHost(home.host()));
}

// The destination must be relative with '/' separators: no leading '/', backslash, colon or NUL,
// and no empty, "." or ".." segment. Its file must end in .dot or .xfdt in any case.
// "Letters/Intro.DOT" passes; "Letters//Intro.dot" fails on its empty segment.
std::optional<QString> templateTarget(const QString& templatesFolder, const QString& destination)
{
    const QString d = destination.trimmed();
    if (d.isEmpty() || d.startsWith(u'/') || d.contains(u'\\') || d.contains(u':') || d.contains(QChar(0)))
        return std::nullopt;
    const QStringList parts = d.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return std::nullopt;
    }
    const QString suffix = QFileInfo(parts.last()).suffix().toLower();
    if (suffix != u"dot" && suffix != u"xfdt")
        return std::nullopt;
    // canonicalFilePath is empty for a folder that does not exist, so a missing templates folder
    // refuses every destination.
    const QString root = QFileInfo(templatesFolder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QString inside = root + u'/';
    const QString target = QDir::cleanPath(inside + d);
    // A link inside the folder may lead out of it: judge by where the
    // deepest existing part really is.
    const QString real = existingCanonicalAncestor(target);
    // The resolved location must be the root itself or lie under it.
    if (real.isEmpty() || (real != root && !real.startsWith(inside)))
        return std::nullopt;
    // The lexical path must also stay under the root.
    if (!target.startsWith(inside))
        return std::nullopt;
    return target;
}

// Any bad entry rejects the whole list, giving an empty result with its reason. An empty JSON
// array also gives an empty result, but leaves `why` untouched; fetchList uses `why` to tell the
// two apart.
std::vector<FileList> parseTemplateList(const QByteArray& json, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::vector<FileList>{};
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(error.errorString());
    if (!doc.isArray())
        return refuse(QStringLiteral("the list is not an array"));
    std::vector<FileList> rows;
    std::set<int32_t> ids;
    const QJsonArray entries = doc.array();
    // Messages number entries from 1, so the first entry is reported as "entry 1".
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto bad = [&](const char* what) {
            return refuse(QStringLiteral("entry %1: %2").arg(i + 1).arg(QLatin1String(what)));
        };
        if (!entries[i].isObject())
            return bad("not an object");
        const QJsonObject o = entries[i].toObject();
        // A key that is missing or not a string fails, as does one longer than `max` characters.
        const auto text = [&](const char* key, int max, QString& into) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (!v.isString() || v.toString().size() > max)
                return false;
            into = v.toString();
            return true;
        };
        // Accepts only a JSON number with no fraction within [low, high]. For id, 3.0 passes while
        // 2.5 and 0 fail. A double holds every int32 exactly, so the casts below cannot overflow.
        const auto whole = [&](const char* key, double low, double high, double& into) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || v.toDouble() < low || v.toDouble() > high)
                return false;
            into = v.toDouble();
            return true;
        };
        FileList row;
        double id = 0, size = 0, replace = 0;
        if (!whole("id", 1, INT32_MAX, id))
            return bad("id is not a whole number above 0");
        if (!text("group", 20, row.Group) || !text("description", 255, row.Description)
            || !text("origin", 255, row.FILEORIGIN) || !text("destination", 255, row.Destination)
            || !text("version", 10, row.VERSION))
            return bad("a text is missing or too long");
        if (!whole("size", 0, INT32_MAX, size))
            return bad("size is not a whole number of bytes");
        // replace may be a JSON boolean or the number 0 or 1.
        if (o.value(QLatin1String("replace")).isBool())
            replace = o.value(QLatin1String("replace")).toBool() ? 1 : 0;
        else if (!whole("replace", 0, 1, replace))
            return bad("replace is not 0 or 1");
        // The 64-character limit together with isHexDigest requires exactly 64 hex digits.
        if (!text("sha256", 64, row.SHA256) || !isHexDigest(row.SHA256))
            return bad("sha256 is not a SHA-256 digest");
        row.FILEID = int32_t(id);
        row.SIZE = int32_t(size);
        row.REPLACE = uint8_t(replace);
        // Lowercased so it compares equal to sha256Of's lowercase hex in install.
        row.SHA256 = row.SHA256.toLower();
        // An id given twice rejects the whole list, not just the later entry.
        if (!ids.insert(row.FILEID).second)
            return bad("the id is given twice");
        rows.push_back(row);
    }
    return rows;
}

// Rounds to the nearest kilobyte: 1536 bytes gives "2 Kb" and 511 bytes gives "0 Kb".
QString templateSizeText(qint64 bytes)
{
    return QString::number(qRound64(double(bytes) / 1024.0)) + QStringLiteral(" Kb");
}

// The kept copy sits beside the target under the target's name plus ".replaced_on." and the time
// as yyyyMMdd.HHmmss.
QString replacedName(const QString& target, const QDateTime& when)
{
    return target + QStringLiteral(".replaced_on.") + when.toString(QStringLiteral("yyyyMMdd.HHmmss"));
}

// Rows marked replace are always tagged. Other rows are tagged only when their destination is
// valid and no file is there yet; an invalid destination is never tagged.
bool taggedOnOpening(const FileList& row, const QString& templatesFolder)
{
    if (row.REPLACE != 0)
        return true;
    const std::optional<QString> target = templateTarget(templatesFolder, row.Destination);
    return target && !QFileInfo::exists(*target);
}

// Far above any list a service sends; a list past it is not read.
constexpr qint64 kTemplateListLimit = 4 * 1024 * 1024;

// The temporary folder is made here, and every later file lives in it. m_now supplies the time
// used for names of kept copies.
TemplateDownloader::TemplateDownloader(QString service, QString templatesFolder)
    : m_service(std::move(service)),
      m_folder(std::move(templatesFolder)),
      m_temp(std::make_unique<QTemporaryDir>()),
      m_now([] { return QDateTime::currentDateTime(); })
{}

// The table location is cleared only while it still points at this downloader's list, so a
// location set by anything else is left alone.
TemplateDownloader::~TemplateDownloader()
{
    if (TableLocation(FileList::table()) == listFile())
        SetTableLocation(FileList::table(), QString());
}

// Empty when the temporary folder could not be made.
QString TemplateDownloader::listFile() const
{
    return m_temp->isValid() ? m_temp->filePath(QStringLiteral("Templates.lst")) : QString();
}

// m_rows is replaced only at the very end, so it keeps its old rows on any failure.
Level TemplateDownloader::fetchList(const QString& practiceName)
{
    QString answer;
    // Redirects are followed only within the service's own host, over HTTPS.
    const auto onService = [this](const QString& address) { return addressAllowed(address, m_service); };
    if (!m_temp->isValid()
        || FetchUrl(templateListRequest(m_service, practiceName), answer, kFetchLimit, onService) != Level::Done) {
        showMessage(kTitle,
                    QStringLiteral("ZARN was unable to retrieve the template list.||Make sure you are connected to the "
                                   "internet!"));
        return Level::Failed;
    }
    // Only the first line of the answer is used as the list's address.
    const QString listAddress = answer.section(u'\n', 0, 0).trimmed();
    const QString json = m_temp->filePath(QStringLiteral("Templates.json"));
    const QString failed = QStringLiteral("ZARN was unable to download the template list file. Make sure you are "
                                          "connected to the internet or try again later.");
    Download list(listAddress, json);
    list.setAddressCheck(onService);
    list.setMaxSize(kTemplateListLimit);
    list.setStallSeconds(m_stallSeconds);
    // A list is short: one not whole within its bound is not waited for.
    list.setTimeLimitSeconds(m_listSeconds);
    // The list's address itself is checked here; the address check set above covers its redirects.
    if (!addressAllowed(listAddress, m_service) || list.run() != Level::Done) {
        // Cancelled in its "Retrieving File" window: the user knows.
        if (!list.cancelled())
            showMessage(QStringLiteral("Download Template List"), failed);
        return Level::Failed;
    }
    QFile file(json);
    QString why;
    std::vector<FileList> parsed;
    if (openUserFile(file, QIODevice::ReadOnly, &why))
        parsed = parseTemplateList(file.readAll(), &why);
    // An empty list with no reason passes and leaves an empty table.
    if (parsed.empty() && !why.isEmpty()) {
        showMessage(QStringLiteral("Download Template List"),
                    QStringLiteral("The template list could not be read (%1).").arg(why));
        return Level::Failed;
    }

    // The FileList table is pointed at the temporary list file before the context opens it for the
    // inserts.
    SetTableLocation(FileList::table(), listFile());
    ThreadContext ctx;
    auto& fm = ctx.file<FileList>();
    WriteTransaction tx(ctx, FileList::table());
    // A failed insert returns before the commit.
    for (FileList row : parsed) {
        if (Status s = fm.insert(row); !s) {
            showFileError(s);
            return Level::Failed;
        }
    }
    if (Status s = tx.commit(); !s) {
        showFileError(s);
        return Level::Failed;
    }
    std::vector<FileList> stored;
    if (Status s = fm.readAll(stored); !s) {
        showFileError(s);
        return Level::Failed;
    }
    // Sorted by FILEID, so the order does not depend on how readAll returns the rows.
    std::sort(stored.begin(), stored.end(), [](const FileList& a, const FileList& b) { return a.FILEID < b.FILEID; });
    m_rows = std::move(stored);
    return Level::Done;
}

// An invalid destination or origin, or a temporary folder that could not be made, fails before any
// transfer. Each row downloads to its own file named by its id.
QString TemplateDownloader::download(const FileList& row, bool& stop, const std::function<void(int)>& progress)
{
    const std::optional<QString> target = templateTarget(m_folder, row.Destination);
    if (!target || !addressAllowed(row.FILEORIGIN, m_service) || !m_temp->isValid())
        return DownloadStatus::Failed;
    const QString downloaded = m_temp->filePath(QStringLiteral("ZARNTemplate%1.tmp").arg(row.FILEID));
    Download d(row.FILEORIGIN.trimmed(), downloaded);
    d.setAddressCheck([this](const QString& address) { return addressAllowed(address, m_service); });
    d.setExpectedSize(row.SIZE);
    // Nothing past the listed size is taken: that file is not the one listed.
    d.setMaxSize(std::max<qint64>(row.SIZE, 1));
    d.setStallSeconds(m_stallSeconds);
    if (progress)
        d.setProgressSink(progress);
    // m_current lets cancel() reach the running download. It is cleared before returning, so a
    // later cancel does nothing.
    m_current = &d;
    const Level got = d.run();
    m_current = nullptr;
    if (got != Level::Done) {
        // A user cancel sets `stop` as well as failing this file.
        if (d.cancelled())
            stop = true;
        // A file larger than listed counts as corrupt rather than as a failed transfer.
        return d.tooLarge() ? DownloadStatus::Corrupt : DownloadStatus::Failed;
    }
    const QString status = install(row, downloaded, *target, stop);
    // The downloaded file is removed whatever install answered.
    QFile::remove(downloaded);
    return status;
}

void TemplateDownloader::cancel()
{
    if (m_current)
        m_current->cancel();
}

// Nothing touches the target until the file's size and SHA-256 match the row.
QString TemplateDownloader::install(const FileList& row, const QString& downloaded, const QString& target, bool& stop)
{
    const QFileInfo got(downloaded);
    if (!got.isFile() || got.size() != row.SIZE || sha256Of(downloaded) != row.SHA256.toLatin1())
        return DownloadStatus::Corrupt;

    // The rename below would put the template in place of a data file Zarn has open.
    if (const std::optional<QString> refused = refusalOf(target)) {
        showMessage(kTitle, *refused);
        return DownloadStatus::Failed;
    }
    // When the folder cannot be made and the user chooses not to stop, the loop goes on. Its
    // staging file then cannot open, and the user is offered Retry.
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        if (askYesNo(QStringLiteral("Create Folder"),
                     QStringLiteral("ZARN was unable to created the folder (") + folder
                         + QStringLiteral("). Do you want to stop the download?"),
                     Icon::Question, Button::No)) {
            stop = true;
            return DownloadStatus::Failed;
        }
    }

    // An existing template is kept as a dated copy unless the row is marked replace.
    const bool keepCopy = row.REPLACE == 0 && QFileInfo::exists(target);
    QString dated;
    // Each pass stages the whole file again from the download.
    for (;;) {
        QString error;
        // The new file is written whole beside the target, then swapped in by
        // one rename; the template keeps its name throughout.
        QTemporaryFile staging(folder + QStringLiteral("/.ZARNTemplate-XXXXXX.tmp"));
        QFile source(downloaded);
        bool ok = staging.open() && openUserFile(source, QIODevice::ReadOnly, &error);
        if (ok) {
            const QByteArray bytes = source.readAll();
            ok = staging.write(bytes) == bytes.size() && staging.flush();
            // The staged file gets owner read/write plus group and other read, and the template
            // keeps these once renamed.
            staging.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                   | QFileDevice::ReadOther);
        }
        // The dated copy is made once and reused by retries. If it cannot be made, the target is
        // left as it was and InUse is answered.
        if (ok && keepCopy && dated.isEmpty()) {
            const QString name = replacedName(target, m_now());
            QString why;
            if (!copyUserFile(target, name, &why)) {
                showMessage(kTitle, QStringLiteral("Unable to rename original file : ") + row.Destination.trimmed()
                                        + u' ' + why);
                return DownloadStatus::InUse;
            }
            dated = name;
        }
        if (ok) {
            staging.close();
            // One rename puts the staged file in the target's place. On failure the errno text
            // becomes the error shown.
            ok = std::rename(QFile::encodeName(staging.fileName()).constData(), QFile::encodeName(target).constData())
                 == 0;
            // Auto-removal is turned off only after a successful rename, so the renamed template
            // is not deleted. After a failure the staging file is deleted when this pass ends.
            if (ok)
                staging.setAutoRemove(false);
            else
                error = QString::fromLocal8Bit(std::strerror(errno));
        } else if (error.isEmpty()) {
            error = staging.errorString();
        }
        if (ok)
            return DownloadStatus::Completed;
        // Retry runs another pass. Ignore or Cancel deletes the dated copy, since the target was
        // not replaced, and answers InUse.
        const int answer = ask(QStringLiteral("Save File"),
                               QStringLiteral("Unable to save the file ") + target + QStringLiteral(" (") + error
                                   + QStringLiteral(").||Please make sure it is not in use and try again."),
                               Icon::Exclamation, Button::Retry | Button::Ignore | Button::Cancel, Button::Retry);
        if (answer != Button::Retry) {
            if (!dated.isEmpty())
                QFile::remove(dated);
            return DownloadStatus::InUse;
        }
    }
}

} // namespace zarn
