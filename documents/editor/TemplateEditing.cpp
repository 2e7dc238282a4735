/*
 * Builds the pieces the template editor inserts and manages the office locks of templates being
 * edited. Field names are grouped and filtered by the prefix before their first dash, turned into
 * "<i:…>"-style tokens, and given picture strings built from format choices. Other functions
 * create new template files and build or read the editor's command line. Lock handling reads
 * ".~lock.<name>#" files beside a document and decides whether the holder is an ended editor
 * office of this user on this machine, using /proc and signal 0. holdOf records a document's
 * digest and lock when the editor takes it; retakeTemplate later compares against that record, and
 * removeOwnLock and removeStaleLock re-read the lock before deleting it, so a lock whose holder
 * changed is left in place.
 */
#include "documents/editor/TemplateEditing.h"

#include <netdb.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include "datafile/CommandLine.h"
#include "platform/DateTime.h"
#include "platform/Decimal.h"
#include "platform/Picture.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

// A field-name prefix and the group title shown for it.
struct Group {
    const char* prefix;
    const char* title;
};

// fieldGroup compares the whole prefix, so "MCS-x" gets the Matter Contact Solicitor title and not
// the Matter or Matter Contact one.
constexpr Group kGroups[] = {
    {"A", "Authority Fields"},
    {"C", "Chronology Fields"},
    {"COUNT", "Count Fields for Multi"},
    {"EI", "Estimate Fields"},
    {"F", "Instructing Solicitor/Direct Brief Fields"},
    {"I", "Invoice Fields"},
    {"M", "Matter Fields"},
    {"MC", "Matter Contact/ Defendant/ Plaintiff/ X Defendant/ X Claimant Fields"},
    {"MCS", "Matter Contact Solicitor Fields"},
    {"R", "Receipt Fields"},
    {"RA", "Receipt Allocation Fields"},
    {"S", "System Fields"},
    {"SUM", "Sum Fields for Multi"},
    {"W", "WIP/Disbursment Fields"},
};

// A category offered for filtering fields and the prefixes it shows.
struct Category {
    const char* name;
    QStringList prefixes; // empty: every field
};

const std::vector<Category>& categories()
{
    // The order here is the order fieldCategories lists. Several categories (Defendant, Plaintiff,
    // Cross Defendant, Cross Claimant) share "MC" and so show exactly the same fields; Summary
    // shows both "SUM" and "COUNT" fields.
    static const std::vector<Category> all = {
        {"All", {}},
        {"Authorities", {"A"}},
        {"Chronology", {"C"}},
        {"Estimate", {"EI"}},
        {"Instructing Solicitor", {"F"}},
        {"Invoice", {"I"}},
        {"Matter", {"M"}},
        {"Matter Contact", {"MC"}},
        {"Defendant", {"MC"}},
        {"Plaintiff", {"MC"}},
        {"Cross Defendant", {"MC"}},
        {"Cross Claimant", {"MC"}},
        {"Contact Solicitor", {"MCS"}},
        {"Receipt", {"R"}},
        {"Receipt Allocation", {"RA"}},
        {"System", {"S"}},
        {"Summary", {"SUM", "COUNT"}},
        {"Work Items", {"W"}},
    };
    return all;
}

// The part of a name before its first "-", upper-cased; empty without one.
QString prefixOf(const QString& fieldName)
{
    // For example, "mc -name" gives "MC". A name without a dash gives an empty prefix, which
    // matches no group and is shown only under "All".
    const qsizetype dash = fieldName.indexOf(u'-');
    return dash < 0 ? QString() : fieldName.left(dash).trimmed().toUpper();
}

int positionIn(const QStringList& list, const QString& value)
{
    // 1-based position, so a value not in the list gives 0 (indexOf's -1 plus one);
    // dateOrTimePicture raises 0 to 1.
    return int(list.indexOf(value)) + 1;
}

// "Space" becomes "_" and "Comma" becomes "`"; "Standard" and any unknown choice add nothing to
// the picture.
QString separatorCode(const QString& choice)
{
    if (choice == u"Period")
        return QStringLiteral(".");
    if (choice == u"Dash")
        return QStringLiteral("-");
    if (choice == u"Space")
        return QStringLiteral("_");
    if (choice == u"Comma")
        return QStringLiteral("`");
    return {};
}

// "Blank" and unknown choices add nothing.
QString leadingCode(const QString& choice)
{
    if (choice == u"Zero")
        return QStringLiteral("0");
    if (choice == u"Asterisk")
        return QStringLiteral("*");
    return {};
}

// Traced: letter 'd', leading "Zero", position 6, separator "Dash", blank true gives "d" + "0" +
// "6" + "-" + "B" = "d06-B".
QString dateOrTimePicture(QChar letter, const QString& leading, int position, const QString& separator, bool blank)
{
    QString p(letter);
    p += leadingCode(leading);
    p += QString::number(std::max(position, 1));
    p += separatorCode(separator);
    if (blank)
        p += u'B';
    return p;
}

// An empty folder stays empty, so joining it with a name leaves a relative name.
QString withSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : QString(folder + u'/');
}

} // namespace

// For example, "I-total" gives "Invoice Fields"; a name with no dash or an unlisted prefix gives
// "Other Fields".
QString fieldGroup(const QString& fieldName)
{
    const QString prefix = prefixOf(fieldName);
    for (const Group& g : kGroups) {
        if (prefix == QLatin1String(g.prefix))
            return QString::fromLatin1(g.title);
    }
    return QStringLiteral("Other Fields");
}

const QStringList& fieldCategories()
{
    // Built once from categories(), so "All" comes first and the names keep the table's order.
    static const QStringList names = [] {
        QStringList n;
        for (const Category& c : categories())
            n << QString::fromLatin1(c.name);
        return n;
    }();
    return names;
}

// The first category with this exact name decides; an unknown category name shows nothing.
bool categoryShows(const QString& category, const QString& fieldName)
{
    for (const Category& c : categories()) {
        if (category != QLatin1String(c.name))
            continue;
        return c.prefixes.isEmpty() || c.prefixes.contains(prefixOf(fieldName));
    }
    return false;
}

// Only trailing spaces are cut; leading ones stay part of the name. With no picture an Insert
// token is plain; a picture that is given but blank yields no token at all. For example, Insert of
// "M-date " with picture " d:6 " gives "<i:M-date:d:6>". The other kinds ignore the picture.
QString fieldToken(TokenKind kind, const QString& fieldName, const QString* picture)
{
    QString name = fieldName;
    while (name.endsWith(u' '))
        name.chop(1);
    if (name.trimmed().isEmpty())
        return {};
    switch (kind) {
    case TokenKind::Insert:
        if (!picture)
            return QStringLiteral("<i:") + name + u'>';
        if (picture->trimmed().isEmpty())
            return {};
        return QStringLiteral("<i:") + name + u':' + picture->trimmed() + u'>';
    case TokenKind::RemoveIfEmpty: return QStringLiteral("<e:") + name + u'>';
    case TokenKind::RemoveIfNotEmpty: return QStringLiteral("<n:") + name + u'>';
    case TokenKind::ParagraphIfEmpty: return QStringLiteral("<pe:") + name + u'>';
    case TokenKind::ParagraphIfNotEmpty: return QStringLiteral("<pn:") + name + u'>';
    }
    // Reached only for a kind outside the enum's listed values.
    return {};
}

// "|"-separated items; their 1-based order matches addressBlock's layouts 1 to 7, e.g. item 6
// "Postal Address preferred to Street Address" is layout 6.
QString addressPopupText()
{
    return QStringLiteral("Street Address|Postal Address|DX Address|DX Address preferred to Street Address|"
                          "DX Address preferred to Postal Address|Postal Address preferred to Street Address|"
                          "Street Address preferred to Postal Address");
}

QString addressBlock(int layout)
{
    // In layouts 4 to 7 each block's lines carry opposite remove tokens, so only one block
    // survives a merge. In layout 6 the street lines end "<n:f-paddr1>" and are dropped when a
    // postal line exists, while the postal lines end "<e:f-paddr1>" and are dropped when it is
    // empty.
    static const QStringList street = {"<i:f-addr1>", "<i:f-addr2><e:f-addr2>", "<i:f-sub> <i:f-state> <i:f-pc>"};
    static const QStringList postal = {"<i:f-paddr1>", "<i:f-paddr2><e:f-paddr2>", "<i:f-psub> <i:f-pstate> <i:f-ppc>"};
    static const QStringList dx = {"DX <i:f-dx><e:f-dx>", "<i:f-dxsub><e:f-dx>"};
    // Each line of `lines` with `suffix` after it.
    const auto each = [](const QStringList& lines, const QString& suffix) {
        QStringList out;
        for (const QString& l : lines)
            out << l + suffix;
        return out;
    };
    QStringList lines;
    switch (layout) {
    case 1: lines = street; break;
    case 2: lines = postal; break;
    case 3: lines = {QStringLiteral("DX <i:f-dx> <i:f-dxsub>")}; break;
    case 4: lines = each(street, QStringLiteral("<n:f-dx>")) + dx; break;
    case 5: lines = each(postal, QStringLiteral("<n:f-dx>")) + dx; break;
    case 6: lines = each(street, QStringLiteral("<n:f-paddr1>")) + each(postal, QStringLiteral("<e:f-paddr1>")); break;
    case 7: lines = each(postal, QStringLiteral("<n:f-addr1>")) + each(street, QStringLiteral("<e:f-addr1>")); break;
    // Any layout outside 1..7 gives no text.
    default: return {};
    }
    QString text;
    // Every line, the last included, is ended by a carriage return.
    for (const QString& l : lines)
        text += l + u'\r';
    return text;
}

// The five fixed entries describe the five token forms fieldToken makes; "-" separates them from
// the caller's own items appended after.
QString insertionRowMenu(const QString& multiPopup)
{
    return QStringLiteral("Insert value from database|Remove paragraph/row when field IS empty or zero|"
                          "Remove paragraph/row when field IS NOT empty or zero|"
                          "Remove paragraph only when field IS empty or zero|"
                          "Remove paragraph only when field IS NOT empty or zero|-|")
           + multiPopup;
}

const QStringList& dateFormats()
{
    // A format's 1-based position here is the number written into a date picture, e.g.
    // "dd/mm/yyyy" is 6, so reordering or inserting changes the numbers produced.
    static const QStringList f = {"mm/dd/yy",
                                  "mm/dd/yyyy",
                                  "mmm dd, yyyy",
                                  "mmmmmmmmm dd, yyyy",
                                  "dd/mm/yy",
                                  "dd/mm/yyyy",
                                  "dd mmm yy",
                                  "dd mmm yyyy",
                                  "yy/mm/dd",
                                  "yyyy/mm/dd",
                                  "yymmdd",
                                  "yyyymmdd",
                                  "mm/yy",
                                  "mm/yyyy",
                                  "yy/mm",
                                  "yyyy/mm",
                                  "Windows Short Date",
                                  "Windows Long Date"};
    return f;
}

const QStringList& timeFormats()
{
    // Same rule for time pictures: "hh:mm:ss" is 4.
    static const QStringList f =
        {"hh:mm", "hhmm", "hh:mmXM", "hh:mm:ss", "hhmmss", "hh:mm:ssXM", "Windows Short Time", "Windows Long Time"};
    return f;
}

const QStringList& separatorChoices()
{
    // "Standard" has no separator code, so it leaves the picture without one.
    static const QStringList s = {"Standard", "Period", "Dash", "Space", "Comma"};
    return s;
}

const QStringList& leadingChoices()
{
    // "Blank" has no leading code.
    static const QStringList l = {"Zero", "Blank", "Asterisk"};
    return l;
}

// Any type other than "Time" or "Number" is built as a date. The choices are taken by reference
// because a blank currency symbol is replaced by "$" in the caller's copy. Traced: currency
// Leading with a blank symbol, Brackets, leading Zero, size 10, grouping Standard, 2 places,
// default decimal gives "n$(010.2)".
QString buildPicture(PictureChoices& c)
{
    if (c.type == u"Time")
        return dateOrTimePicture(u't', c.timeLeading, positionIn(timeFormats(), c.timeFormat), c.timeSeparator,
                                 c.timeBlankWhenZero);
    if (c.type != u"Number")
        return dateOrTimePicture(u'd', c.dateLeading, positionIn(dateFormats(), c.dateFormat), c.dateSeparator,
                                 c.dateBlankWhenZero);

    const bool currency = c.numberCurrency == u"Leading" || c.numberCurrency == u"Trailing";
    if (currency && c.numberCurrencySymbol.trimmed().isEmpty())
        c.numberCurrencySymbol = QStringLiteral("$");
    QString p = QStringLiteral("n");
    if (c.numberCurrency == u"Leading")
        p += c.numberCurrencySymbol.left(1);
    if (c.numberNegativeSign == u"Brackets")
        p += u'(';
    else if (c.numberNegativeSign == u"Leading")
        p += u'-';
    if (c.numberLeading == u"Zero")
        p += u'0';
    else if (c.numberLeading == u"Space")
        p += u'_';
    else if (c.numberLeading == u"Asterisk")
        p += u'*';
    p += QString::number(c.numberSize);
    if (c.numberGrouping == u"Period")
        p += u'.';
    else if (c.numberGrouping == u"Space")
        p += u'_';
    // With no decimal places, neither a decimal mark nor a count is written.
    if (c.numberPlaces != 0) {
        // A "." grouping leaves the comma to mark the point.
        if (c.numberDecimal == u"Comma" || c.numberGrouping == u"Period")
            p += u'`';
        else if (c.numberDecimal == u"None")
            p += u'_';
        else
            p += u'.';
        p += QString::number(c.numberPlaces);
    }
    if (c.numberNegativeSign == u"Brackets")
        p += u')';
    else if (c.numberNegativeSign == u"Trailing")
        p += u'-';
    if (c.numberCurrency == u"Trailing")
        p += c.numberCurrencySymbol.left(1);
    if (c.numberBlankWhenZero)
        p += u'B';
    return p;
}

QString tokenFormOf(const QString& picture)
{
    // For example, "d06-B" becomes "d:06-B"; an empty picture stays empty.
    return picture.isEmpty() ? picture : QString(picture.left(1) + u':' + picture.mid(1));
}

QString pictureExample(const QString& picture)
{
    // Shows today's date, the current time or a fixed negative sample number in the picture's
    // format; any other kind of picture shows nothing.
    const Picture p(picture);
    switch (p.kind()) {
    case Picture::Kind::Date: return p.format(int64_t(DateTime::today())).trimmed();
    case Picture::Kind::Time: return p.format(int64_t(DateTime::clockNow())).trimmed();
    case Picture::Kind::Number: return p.format(Decimal(-123456789, 3)).trimmed();
    default: return {};
    }
}

QString newTemplateFileName(const QString& typed)
{
    const QString name = typed.trimmed();
    // The check is only on the last four characters, ignoring case: "Letter.DOT" is kept, "memo"
    // becomes "memo.dot" and "x.dotx" becomes "x.dotx.dot".
    return name.right(4).compare(QLatin1String(".DOT"), Qt::CaseInsensitive) == 0
               ? name
               : QString(name + QStringLiteral(".dot"));
}

// Checks run in order: a blank name, a slash, a backslash or a leading dot fail as Invalid, then
// an existing file fails as Duplicate. Without a base template nothing is written and `created`
// only receives the path; it is set only on success.
Status createTemplateFile(const QString& folder, const QString& typedName, const QString& baseTemplate,
                          QString& created)
{
    const QString title = QStringLiteral("New Template");
    const QString dir = withSlash(folder);
    const QString name = newTemplateFileName(typedName);
    // The name is one file in the folder, never a path of its own.
    if (typedName.trimmed().isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        return Status::fail(Status::Code::Invalid, title, QStringLiteral("You need to give the template a name"));
    const QString target = dir + name;
    if (QFileInfo::exists(target))
        return Status::fail(Status::Code::Duplicate, title,
                            name + QStringLiteral(" already exists. You need to select a different name"));
    if (!baseTemplate.trimmed().isEmpty()) {
        // A relative base name is taken from the templates folder.
        const QString base =
            QFileInfo(baseTemplate).isAbsolute() ? baseTemplate : QString(dir + baseTemplate.trimmed());
        QString why;
        if (!copyUserFile(base, target, &why)) {
            return Status::fail(Status::Code::IoError, title,
                                QStringLiteral("An error occured while attempting to create the new template. (") + why
                                    + QStringLiteral(").|Base Template : ") + base
                                    + QStringLiteral("| Please correct the problem and try again"));
        }
    }
    created = target;
    return Status::ok();
}

EditorStart editorStartOf(const QStringList& arguments)
{
    const CommandLine line = CommandLine::parse(arguments);
    EditorStart start;
    start.file = line.value(QStringLiteral("file"));
    // Only "true", in any case, turns on create.
    start.create = line.value(QStringLiteral("create")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return start;
}

QStringList editorArguments(const QString& templateFile, bool create, const QString& databaseFolder)
{
    // "file=" and "create=true" are the keys editorStartOf reads back.
    QStringList args = {QStringLiteral("mode=template"), QStringLiteral("file=") + templateFile,
                        QStringLiteral("path=") + databaseFolder};
    if (create)
        args << QStringLiteral("create=true");
    return args;
}

namespace {

// The fields of a lock: separated by commas, ended by a semicolon, with a
// backslash before a comma, semicolon or backslash that is part of a field.
QStringList lockFields(const QString& text)
{
    // Traced: "a\,b,c;d" gives ["a,b", "c"]. A backslash at the very end is kept as an ordinary
    // character, and empty text gives one empty field.
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            field += text[++i];
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u';') {
            break;
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// The names this computer has in an office's lock: its host name and, when
// that has no domain, the full name it resolves to, as an office may write
// it. Other computers may share a first label ("reception.branch-two"), so
// only a whole name counts.
const QStringList& thisHostNames()
{
    // Worked out once per process, so a host rename later on is not seen. Names are kept once
    // each, ignoring case.
    static const QStringList names = [] {
        QStringList n;
        const auto add = [&n](const QString& name) {
            if (!name.isEmpty() && !n.contains(name, Qt::CaseInsensitive))
                n << name;
        };
        char own[256] = {};
        // Passing one byte less than the buffer keeps its last byte zero, so the name stays
        // terminated.
        if (::gethostname(own, sizeof own - 1) == 0)
            add(QString::fromLocal8Bit(own));
        add(QSysInfo::machineHostName());
        // The canonical name is looked up only for a name without a dot.
        if (own[0] != 0 && !std::strchr(own, '.')) {
            addrinfo hints{};
            hints.ai_flags = AI_CANONNAME;
            addrinfo* found = nullptr;
            if (::getaddrinfo(own, nullptr, &hints, &found) == 0) {
                if (found && found->ai_canonname)
                    add(QString::fromLocal8Bit(found->ai_canonname));
                ::freeaddrinfo(found);
            }
        }
        return n;
    }();
    return names;
}

bool isThisHost(const QString& host)
{
    // An empty host never counts as this machine.
    return !host.isEmpty() && thisHostNames().contains(host, Qt::CaseInsensitive);
}

bool processRunning(qint64 pid)
{
    if (pid <= 1)
        return true; // nothing known: taken as running
    // Signal 0 only tests for the process. Any error other than ESRCH, such as a process of
    // another user, counts as running, as does a pid of 1 or less, so an unknown owner never ends
    // a lock.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Whether a process of the group runs: one killed but not yet waited for by
// its parent (a zombie) does not.
bool groupRunning(qint64 group)
{
    if (group <= 1)
        return true;
    // A group with no process at all is gone. Otherwise /proc is scanned, because kill also
    // succeeds for zombies.
    if (::kill(pid_t(-group), 0) != 0 && errno == ESRCH)
        return false;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool number = false;
        process.toLongLong(&number);
        if (!number)
            continue;
        QString why;
        const std::optional<QByteArray> stat =
            readUserFile(QStringLiteral("/proc/") + process + QStringLiteral("/stat"), &why);
        // Entries that cannot be read, such as processes ending during the scan, are skipped.
        if (!stat)
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold blanks and brackets.
        const QList<QByteArray> fields = stat->mid(stat->lastIndexOf(')') + 2).split(' ');
        // After the name, field 0 is the state and field 2 the group; zombie ("Z") and dead ("X")
        // processes do not count.
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z" && fields[0] != "X")
            return true;
    }
    return false;
}

// Whether the profile an office ran on is an editor's office of this user
// that has ended: its folder ("<owner>-<n>-<tag>" in the offices folder) is
// gone, or neither its owner nor its process group runs.
bool editorOfficeEnded(const QString& profileUrl)
{
    const QUrl url(profileUrl);
    if (!url.isLocalFile())
        return false;
    const QFileInfo profile(url.toLocalFile());
    const QString folder = profile.absolutePath();
    static const QRegularExpression office(QStringLiteral("^(\\d+)-\\d+-\\d+$"));
    const QRegularExpressionMatch m = office.match(QFileInfo(folder).fileName());
    if (profile.fileName() != u"profile" || !m.hasMatch()
        || !QFileInfo(folder).absolutePath().endsWith(QStringLiteral("/zarn-office-%1").arg(getuid())))
        return false;
    if (!QFileInfo(folder).isDir())
        return true;
    if (!processRunning(m.captured(1).toLongLong()))
        return true;
    QString why;
    const std::optional<QByteArray> group = readUserFile(folder + QStringLiteral("/pgid"), &why);
    // A missing or unreadable pgid file leaves the office counted as running.
    return group && !groupRunning(group->trimmed().toLongLong());
}

} // namespace

QString officeLockName(const QString& document)
{
    // For example, "letter.dot" gives ".~lock.letter.dot#", looked for in the document's own
    // folder.
    return QStringLiteral(".~lock.") + QFileInfo(document).fileName() + u'#';
}

// No lock is reported only when the lock file is absent.
std::optional<OfficeLock> officeLockOf(const QString& document)
{
    OfficeLock lock;
    lock.document = document;
    lock.file = QFileInfo(document).absoluteDir().filePath(officeLockName(document));
    if (!QFileInfo::exists(lock.file))
        return std::nullopt;
    QString why;
    if (std::optional<QByteArray> bytes = readUserFile(lock.file, &why))
        lock.bytes = *bytes;
    // A lock that cannot be read is still a lock: held, by nobody known.
    const QStringList f = lockFields(QString::fromUtf8(lock.bytes));
    // Fields 1, 2 and 4 (counting from 0) are taken as user, host and profile; missing fields come
    // out empty.
    lock.user = f.value(1).trimmed();
    lock.host = f.value(2).trimmed();
    lock.profile = f.value(4).trimmed();
    lock.thisHost = isThisHost(lock.host);
    // An office is judged ended only when its host is this machine.
    lock.gone = lock.thisHost && editorOfficeEnded(lock.profile);
    return lock;
}

namespace {

bool sameHolder(const OfficeLock& a, const OfficeLock& b)
{
    // An empty profile never matches, so a lock that was unreadable or blank is never taken as
    // anyone's own.
    return a.user == b.user && a.host == b.host && a.profile == b.profile && !a.profile.isEmpty();
}

} // namespace

// Taken when the editor takes the template; the digest stays empty when the document cannot be
// read.
TemplateHold holdOf(const QString& document)
{
    TemplateHold hold;
    QString why;
    if (const std::optional<QByteArray> bytes = readUserFile(document, &why))
        hold.digest = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256);
    hold.lock = officeLockOf(document);
    return hold;
}

// A held lock that has vanished is rewritten with its saved bytes. NewOnly means a lock that
// another office made in the meantime is not overwritten but re-read. A lock of any other holder
// means OpenElsewhere, and contents that differ from the held digest mean Changed.
Retake retakeTemplate(const QString& document, const TemplateHold& held, QString* why)
{
    const auto say = [why](const QString& text) {
        if (why)
            *why = text;
    };
    std::optional<OfficeLock> now = officeLockOf(document);
    bool made = false;
    if (!now && held.lock) {
        QFile lock(held.lock->file);
        QString error;
        if (openUserFile(lock, QIODevice::WriteOnly | QIODevice::NewOnly, &error)) {
            // The full byte count and a flush are both required; a partly written lock is removed
            // so none is left half-made.
            made = lock.write(held.lock->bytes) == held.lock->bytes.size() && lock.flush();
            if (!made) {
                error = lock.errorString();
                lock.close();
                lock.remove();
                say(error);
                return Retake::Failed;
            }
            lock.close();
        } else if (!QFileInfo::exists(held.lock->file)) {
            say(error);
            return Retake::Failed;
        }
        // Made by another office in the meantime: read as it is.
        if (!made)
            now = officeLockOf(document);
    }
    if (now && !(held.lock && sameHolder(*now, *held.lock))) {
        say(QStringLiteral("another word processor has the template open"));
        return Retake::OpenElsewhere;
    }
    // A template no longer there holds nobody's work; one that is there
    // must be the one held.
    if (QFileInfo::exists(document)) {
        QString error;
        const std::optional<QByteArray> bytes = readUserFile(document, &error);
        if (!bytes) {
            // Only a lock this call made is removed; one that was already there is left alone.
            if (made)
                removeOwnLock(*held.lock);
            say(error);
            return Retake::Failed;
        }
        if (QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256) != held.digest) {
            // Nothing more is saved to it from this editor.
            if (held.lock)
                removeOwnLock(*held.lock);
            say(QStringLiteral("another word processor has saved the template"));
            return Retake::Changed;
        }
    }
    return Retake::Held;
}

void removeOwnLock(const OfficeLock& own)
{
    const std::optional<OfficeLock> now = officeLockOf(own.document);
    if (now && sameHolder(*now, own))
        QFile::remove(now->file);
}

bool removeStaleLock(const OfficeLock& lock, QString* why)
{
    // Succeeds when the lock has gone meanwhile. It is removed only if its bytes are unchanged and
    // its office is still judged ended.
    const std::optional<OfficeLock> now = officeLockOf(lock.document);
    if (!now)
        return true; // gone meanwhile
    if (now->bytes != lock.bytes || !now->gone) {
        if (why)
            *why = QStringLiteral("another word processor has taken the template meanwhile");
        return false;
    }
    // A failed removal counts as success when the file has gone anyway.
    if (!QFile::remove(lock.file) && QFileInfo::exists(lock.file)) {
        if (why)
            *why = QStringLiteral("its folder cannot be written");
        return false;
    }
    return true;
}

} // namespace zarn
