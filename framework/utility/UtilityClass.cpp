/*
 * Provides the general services of the utility object: settings read and written through an ini
 * file or the registry file, files and addresses opened through the desktop, folder creation, path
 * and text helpers, text measuring, menu formatting and hand-offs to the mail and download code.
 * Init runs from the constructor and sets USEREGISTRY first, because GetSetting, PutSetting and
 * settingsRevision choose their file by it. OpenFile, CheckFileExists and OpenDocument go through
 * the virtual ExpandPath, so a derived class decides how stored paths expand. Without a GUI
 * application every measured width is zero.
 */
#include "framework/utility/UtilityClass.h"

#include <algorithm>
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeDatabase>

#include "dictionary/TableNames.h"
#include "framework/net/Download.h"
#include "framework/net/EmailSenderClass.h"
#include "framework/net/SendMapiEmail.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Drops trailing whitespace of any kind and keeps leading whitespace.
QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Finds the later of the last "/" and the last "\", or -1 when neither occurs, so
// GetFileNamePart's mid(0) yields the whole name.
qsizetype lastSeparator(const QString& name)
{
    return std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
}

bool isWebAddress(const QString& text)
{
    for (const char* start : {"http://", "https://", "mailto:", "www."})
        if (text.startsWith(QLatin1String(start), Qt::CaseInsensitive))
            return true;
    return false;
}

// Font metrics need a QGuiApplication; tools and tests without one measure every text as zero.
bool canMeasure()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

int32_t widthIn(const QFont& font, const QString& text)
{
    if (!canMeasure())
        return 0;
    return static_cast<int32_t>(QFontMetricsF(font).horizontalAdvance(rtrim(text)));
}

QString shorten(const QString& path, int32_t maxWidth, const std::function<int32_t(const QString&)>& width)
{
    // The marker uses a backslash when the path holds any and "/" otherwise, and the search below
    // looks for that same separator.
    const QChar sep = path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    const QString marker = sep + QStringLiteral("...") + sep;
    const QString docs = QStringLiteral("<Documents>");
    QString p = path;
    // Every pass removes a placeholder or a folder, so the loop ends.
    for (int guard = 0; guard <= path.size() && width(p) > maxWidth; ++guard) {
        // The "<Documents>" place-holder, in any letter case, goes first together with the
        // separator after it: "<Documents>/a/b.doc" becomes "/.../a/b.doc".
        if (const qsizetype d = p.indexOf(docs, 0, Qt::CaseInsensitive); d >= 0) {
            const qsizetype len = docs.size() + (p.mid(d + docs.size(), 1) == QString(sep) ? 1 : 0);
            p.replace(d, len, marker);
            continue;
        }
        // The folder to drop lies between the first separator that does not open a marker and the
        // separator after it.
        qsizetype at = -1;
        for (qsizetype k = p.indexOf(sep); k >= 0; k = p.indexOf(sep, k + 1)) {
            if (!QStringView(p).mid(k).startsWith(marker)) {
                at = k;
                break;
            }
        }
        if (at < 0)
            break;
        const qsizetype next = p.indexOf(sep, at + 1);
        // With no separator after it only the file name is left, which is never cut, so the result
        // may stay wider than maxWidth.
        if (next < 0)
            break;
        // Right after an earlier marker its dots are reused rather than doubled.
        const QString head = p.left(at).endsWith(sep + QStringLiteral("...")) ? p.left(at - 3) : p.left(at + 1);
        // "/home/u/Docs/a.doc" goes to "/.../u/Docs/a.doc", then "/.../Docs/a.doc", then
        // "/.../a.doc", each step folding into the same marker.
        p = head + QStringLiteral("...") + p.mid(next);
    }
    return p;
}

} // namespace

UtilityClass::UtilityClass()
{
    Init();
}

UtilityClass::~UtilityClass() = default;

// --- settings ---------------------------------------------------------------

void UtilityClass::Init()
{
    // UseRegistry comes straight from the machine file, not through GetSetting, whose choice of
    // file depends on it; a missing or non-numeric value counts as off.
    bool ok = false;
    const int n = IniFile(paths::machineFile())
                      .value(QStringLiteral("Zarn"), QStringLiteral("UseRegistry"), {})
                      .trimmed()
                      .toInt(&ok);
    USEREGISTRY = ok && n != 0;

    const int wait = GetSetting(QStringLiteral("Config"), QStringLiteral("BusyWait")).trimmed().toInt(&ok);
    // A value that is not a number or lies outside 50 to 60000 gives kDefaultBusyTimeout: 20 and
    // "abc" get the default, while 500 is used.
    setBusyTimeout(ok && wait >= 50 && wait <= 60000 ? wait : kDefaultBusyTimeout);
}

QString UtilityClass::iniPath(const QString& iniFile)
{
    // A blank name gives the default ini file, an absolute one is used as it is, and a relative
    // one goes through paths::iniFile(name).
    const QString name = paths::fromStored(iniFile.trimmed());
    if (name.isEmpty())
        return paths::iniFile();
    return QDir::isAbsolutePath(name) ? name : paths::iniFile(name);
}

QString UtilityClass::GetSetting(const QString& section, const QString& entry, const QString& defaultValue,
                                 const QString& iniFile) const
{
    // In registry mode the iniFile argument is ignored, section and value lose trailing
    // whitespace, and a blank value reads as defaultValue, just as a missing entry does.
    if (USEREGISTRY) {
        const QString v = rtrim(IniFile(paths::registryFile()).value(rtrim(section), entry, {}));
        return v.isEmpty() ? defaultValue : v;
    }
    return IniFile(iniPath(iniFile)).value(section, entry, defaultValue);
}

uint64_t UtilityClass::settingsRevision(const QString& iniFile) const
{
    // Chooses the file by the same rule as GetSetting and PutSetting, so the revision is that of
    // the file they use.
    return IniFile(USEREGISTRY ? paths::registryFile() : iniPath(iniFile)).revision();
}

bool UtilityClass::PutSetting(const QString& section, const QString& entry, const QString& value,
                              const QString& iniFile) const
{
    // Settings files may hold addresses and account names: owner only.
    IniFile f(USEREGISTRY ? paths::registryFile() : iniPath(iniFile));
    f.setPrivate(true);
    // The section is right-trimmed, matching the registry-mode read in GetSetting.
    return f.setValue(rtrim(section), entry, value);
}

// --- files and addresses ------------------------------------------------------

Level UtilityClass::OpenFile(const QString& file, const QString& fileType, bool useExtension)
{
    // noDefault is true, so place-holders expand but a relative path is not joined to a default
    // folder; a blank expansion counts as missing.
    const QString expanded = ExpandPath(file, {}, true);
    if (expanded.isEmpty() || !QFileInfo::exists(expanded)) {
        showMessage(QStringLiteral("Missing File"),
                    QStringLiteral("The file (") + rtrim(expanded.isEmpty() ? file : expanded)
                        + QStringLiteral(") does not exist. You may have to reinstall the product."),
                    Icon::Exclamation);
        return Level::Failed;
    }
    // With useExtension set, or no type given, the name's extension decides: "a/b.PDF" gives
    // "PDF".
    QString type = rtrim(fileType);
    if (useExtension || type.isEmpty())
        type = GetFileExtension(GetFileNamePart(expanded));
    // When no MIME type matches, GetFileTypeCommand has already shown its own message before this
    // one.
    if (GetFileTypeCommand(type).isEmpty()) {
        showMessage({}, QStringLiteral("Unknown application type ") + type);
        return Level::Failed;
    }
    QString error;
    if (!process::openWithDesktop(expanded, &error)) {
        showMessage({}, QStringLiteral("An error occurred while trying to open the file :") + error
                            + QStringLiteral("|xdg-open ") + expanded);
        return Level::Failed;
    }
    return Level::Done;
}

QString UtilityClass::GetFileTypeCommand(const QString& fileType)
{
    const QString type = rtrim(fileType).trimmed();
    // The type is looked up as an extension ("pdf" as "file.pdf"), and the default MIME type
    // counts as no match.
    const QMimeType mime =
        type.isEmpty() ? QMimeType()
                       : QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + type, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault()) {
        showMessage(QStringLiteral("File Type"), QStringLiteral("Unknown file type ") + type, Icon::Exclamation);
        return {};
    }
    // The type itself, then the types it derives from (text/x-csrc from text/plain).
    QStringList names{mime.name()};
    names += mime.parentMimeTypes();
    // xdg-mime answers the desktop file of the default application; the first type with a
    // non-blank answer wins, and none at all gives blank with no message.
    for (const QString& name : names) {
        const process::RunResult r =
            process::run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), name});
        const QString desktop = QString::fromUtf8(r.out).trimmed();
        if (r.ok() && !desktop.isEmpty())
            return desktop;
    }
    return {};
}

Level UtilityClass::CheckFileExists(const QString& file)
{
    const QString expanded = ExpandPath(file, {}, true);
    // A path that ExpandPath blanks counts as missing.
    return !expanded.isEmpty() && QFileInfo::exists(expanded) ? Level::Done : Level::Failed;
}

QString UtilityClass::ExpandPath(const QString& path, const QString&, bool)
{
    return paths::fromStored(path);
}

QString UtilityClass::SelectFile(const QString& path, const QString&)
{
    return path;
}

Level UtilityClass::OpenDocument(const QString& fileOrAddress)
{
    const QString name = rtrim(fileOrAddress).trimmed();
    // A blank name answers NotAvailable and shows no message.
    if (name.isEmpty())
        return Level::NotAvailable;
    if (CheckFileExists(name) == Level::Done)
        return OpenFile(name, {}, true);
    // Only these count as web addresses; anything else is a file that is missing.
    if (isWebAddress(name)) {
        const QString url =
            name.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? QStringLiteral("http://") + name : name;
        return process::openWithDesktop(url) ? Level::Done : Level::Failed;
    }
    showMessage(QStringLiteral("Open File"),
                QStringLiteral("The file (") + name
                    + QStringLiteral(") does not exist. Make sure the name of the file is correct."),
                Icon::Exclamation);
    return Level::Failed;
}

void UtilityClass::CreateDocumentFolder(const QString& folder)
{
    const QString f = rtrim(folder).trimmed();
    // Nothing happens for a blank name or a folder that already exists.
    if (f.isEmpty() || QFileInfo(paths::fromStored(f)).isDir())
        return;
    if (!askYesNo(QStringLiteral("Create folder?"),
                  QStringLiteral("The document management system is capable of creating a folder for you to save "
                                 "your documents into for this matter.||As the folder (")
                      + f + QStringLiteral(") does not exist would you like Zarn to create the folder for you?"),
                  Icon::Exclamation))
        return;
    if (CreateFolderTree(f) != Level::Done)
        showMessage(QStringLiteral("Create folder"),
                    QStringLiteral("A problem occurred while creating the folder. The folder was not created."),
                    Icon::Exclamation);
}

// --- folders -----------------------------------------------------------------

Level UtilityClass::CreateFolderTree(const QString& folder)
{
    // Works from the top down: "/a/b/c/" loses its final "/", and its parent "/a/b/" is created
    // first if it is not a folder, recursing until some parent exists.
    QString f = paths::fromStored(rtrim(folder));
    if (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    const QString parent = GetPathPart(f);
    // A name with no "/" has no parent, and "/" becomes blank after the chop; both answer
    // NotAvailable.
    if (f.trimmed().isEmpty() || parent.isEmpty())
        return Level::NotAvailable;
    if (!QFileInfo(parent).isDir()) {
        if (const Level l = CreateFolderTree(parent); l != Level::Done)
            return l;
    }
    // Any existing entry answers Failed, a folder included, which is why CreateDocumentFolder
    // tests isDir first.
    if (QFileInfo::exists(f))
        return Level::Failed;
    return QDir().mkdir(f) ? Level::Done : Level::Failed;
}

// --- texts and names ---------------------------------------------------------

QString UtilityClass::GetFileExtension(const QString& name)
{
    // A dot in a folder name is not an extension.
    const QString file = GetFileNamePart(name);
    // Only the last dot of the file name counts: "archive.tar.gz" gives "gz" and "a.b/c" gives
    // blank.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : rtrim(file.mid(dot + 1));
}

QString UtilityClass::RemoveFileExtension(const QString& name)
{
    const QString n = paths::fromStored(name);
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last "/", so "/x.d/file" stays whole; with neither character
    // both indexes are -1 and the name is kept.
    return dot > n.lastIndexOf(QLatin1Char('/')) ? n.left(dot) : n;
}

QString UtilityClass::GetPathPart(const QString& name)
{
    const QString n = paths::fromStored(name);
    const qsizetype at = n.lastIndexOf(QLatin1Char('/'));
    // Keeps the final "/": "/a/b.doc" gives "/a/", and a name with no "/" gives blank.
    return at < 0 ? QString() : n.left(at + 1);
}

QString UtilityClass::GetFileNamePart(const QString& name)
{
    return name.mid(lastSeparator(name) + 1);
}

QString UtilityClass::ReplaceText(const QString& text, const QString& find, const QString& replace)
{
    // The search text is right-trimmed and matched in any letter case, and matches never overlap:
    // "Abcabc" with "BC " and "x" gives "Axax". A blank search text leaves the text as it is.
    const QString f = rtrim(find);
    if (f.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(f, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(f, from, Qt::CaseInsensitive)) {
        out += QStringView(text).mid(from, at - from) + replace;
        from = at + f.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

int32_t UtilityClass::GetTextWidth(const QString& text, const QString& fontName, int32_t style, double size)
{
    if (size <= 0 || !canMeasure())
        return 0;
    QFont font(fontName);
    font.setPointSizeF(size);
    // Any bit shared with 700 makes the font bold; bits 4096, 8192 and 16384 set italic, underline
    // and strike-out.
    font.setWeight((style & 700) ? QFont::Bold : QFont::Normal);
    font.setItalic(style & 4096);
    font.setUnderline(style & 8192);
    font.setStrikeOut(style & 16384);
    return widthIn(font, text);
}

QString UtilityClass::ShortenPath(const QString& path, const QString& fontName, int32_t style, int32_t maxWidth,
                                  double size)
{
    return shorten(path, maxWidth, [&](const QString& t) { return GetTextWidth(t, fontName, style, size); });
}

QString UtilityClass::ShortenPathForControl(const QFont& font, int32_t width, const QString& path)
{
    return shorten(path, width, [&](const QString& t) { return widthIn(font, t); });
}

void UtilityClass::SetMenuFont(const QString& name, double size, int32_t style)
{
    MENUFONTNAME = name;
    MENUFONTSIZE = size;
    MENUFONTSTYLE = style;
}

QString UtilityClass::FormatMenuItem(const QString& text, const QString& shortcut) const
{
    const QString key = rtrim(shortcut);
    // With no shortcut the text comes back exactly as given, untrimmed.
    if (key.isEmpty())
        return text;
    const int32_t width = GetTextWidth(text, MENUFONTNAME, MENUFONTSTYLE, MENUFONTSIZE);
    // A width up to 24 gives three tabs, up to 48 two, and anything wider one; without a GUI the
    // width is 0, so three.
    const int tabs = width <= 24 ? 3 : width <= 48 ? 2 : 1;
    return rtrim(text) + QString(tabs, QLatin1Char('\t')) + key;
}

QString UtilityClass::FormatPhoneNumber(const QString& number, const QString& state)
{
    QString n = number;
    // Every character other than a digit or "+" becomes a space, so inner blanks stay: "(07) 3000
    // 1234" trims to "07  3000 1234" and then gives "+617  3000 1234".
    for (QChar& c : n)
        if (c != QLatin1Char('+') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            c = QLatin1Char(' ');
    n = n.trimmed();
    if (n.isEmpty())
        return {};
    // A leading "+" is kept as it is and a leading 0 is replaced by "+61"; only other numbers take
    // a prefix by state, matched trimmed and in any case.
    if (n.startsWith(QLatin1Char('+')))
        return n;
    if (n.startsWith(QLatin1Char('0')))
        return QStringLiteral("+61") + n.mid(1);
    static const struct {
        const char* state;
        const char* prefix;
    } prefixes[] = {
        {"QLD", "+617"}, {"NSW", "+612"}, {"ACT", "+612"}, {"VIC", "+613"},
        {"TAS", "+613"}, {"SA", "+618"},  {"WA", "+618"},  {"NT", "+618"},
    };
    const QString s = state.trimmed().toUpper();
    for (const auto& p : prefixes)
        if (s == QLatin1String(p.state))
            return QLatin1String(p.prefix) + n;
    return n;
}

QString UtilityClass::dialLink(const QString& number, const QString& state)
{
    QString digits;
    // Only "+" and digits survive, so "+617  3000 1234" gives "skype:+61730001234?call"; a blank
    // formatted number gives blank.
    for (const QChar c : FormatPhoneNumber(number, state))
        if (c == QLatin1Char('+') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            digits += c;
    return digits.isEmpty() ? QString() : QStringLiteral("skype:") + digits + QStringLiteral("?call");
}

// --- e-mail and downloads -------------------------------------------------------

Level UtilityClass::SendEmail(const QString& to, const QString& cc, const QString& bcc, const QString& from,
                              const QString& replyTo, const QString& subject, const QString& body,
                              const QString& attachments, const QString& server, const QString& user,
                              const QString& password, bool html, int port, bool silent)
{
    // EMAILERRSTR is handed on for the mail code to write its error text into.
    return zarn::SendEmail(to, cc, bcc, from, replyTo, subject, body, attachments, server, user, password, html, port,
                           silent, &EMAILERRSTR);
}

Level UtilityClass::SendMapiEmail(const QString& recipient, const QString& subject, const QString& text,
                                  const QString& attachments, bool sendDirectly)
{
    // MAPI mail, its error text, downloads and fetches pass their arguments on unchanged to the
    // free functions of the same names.
    return zarn::SendMapiEmail(recipient, subject, text, attachments, sendDirectly);
}

Level UtilityClass::MapiErrorText(long code)
{
    return zarn::MapiErrorText(code);
}

Level UtilityClass::DownloadFile(const QString& address, const QString& target, qint64 expectedSize,
                                 std::function<void(int percent)> progressSink)
{
    return zarn::DownloadFile(address, target, expectedSize, std::move(progressSink));
}

Level UtilityClass::FetchUrl(const QString& address, QString& text)
{
    return zarn::FetchUrl(address, text);
}

} // namespace zarn
