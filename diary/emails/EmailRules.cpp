/*
 * Pure helpers for the e-mail list. They turn a period choice into a range of day numbers, parse
 * the control's received date and time texts, classify folder choices, and build subject sort keys
 * and line counts. Before a save they clean and deduplicate file names, add extensions and decide
 * whether a path is runnable. Afterwards they name a path relative to the documents folder and
 * fill a register row. The only state is the FileNamesTaken set the caller threads through
 * takeFileName and distinctFileName, which must see every name of one save so that proposals stay
 * distinct.
 */
#include "diary/emails/EmailRules.h"

#include <array>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include "platform/DateTime.h"

namespace zarn {

// The second value is an exclusive end day, and 0 means open-ended. Last7 with today 1000 gives
// from 994, covering the seven days 994 to 1000.
EmailPeriod emailPeriod(EmailPeriodChoice choice, int32_t today, int32_t start, int32_t end)
{
    switch (choice) {
    case EmailPeriodChoice::Today: return {today, 0};
    case EmailPeriodChoice::Last7: return {today - 6, 0};
    case EmailPeriodChoice::Last30: return {today - 29, 0};
    case EmailPeriodChoice::Last90: return {today - 89, 0};
    // A range's inclusive end moves one day on so it becomes exclusive; an end of 0 stays 0, with
    // no upper bound.
    case EmailPeriodChoice::DateRange: return {start, end > 0 ? end + 1 : 0};
    }
    // Reached only for a value outside the enumerators, which falls back to today alone.
    return {today, 0};
}

// Nullopt for a date range, so the fields keep the user's own dates; otherwise the first day and
// today, for the fields to show.
std::optional<std::pair<int32_t, int32_t>> shownDates(EmailPeriodChoice choice, int32_t today)
{
    if (choice == EmailPeriodChoice::DateRange)
        return std::nullopt;
    return std::pair{emailPeriod(choice, today, 0, 0).from, today};
}

namespace {

// The number the n digits at `at` spell; -1 where one is not a digit.
int digitsAt(const QString& s, qsizetype at, int n)
{
    // The caller must ensure at + n is within s; a sign or space makes the result -1.
    int v = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The three numbers of the control's form "nn<sep>nn<sep>n..." with `last`
// digits at the end; nothing for any other text.
std::optional<std::array<int, 3>> controlForm(const QString& s, char16_t sep, int last)
{
    // "05/03/2024" has length 10 = 6 + 4 and separators at 2 and 5, giving {5, 3, 2024}.
    if (s.size() != 6 + last || s.at(2) != sep || s.at(5) != sep)
        return std::nullopt;
    const std::array<int, 3> n{digitsAt(s, 0, 2), digitsAt(s, 3, 2), digitsAt(s, 6, last)};
    if (n[0] < 0 || n[1] < 0 || n[2] < 0)
        return std::nullopt;
    return n;
}

} // namespace

// The control's own form is read directly; Qt's parser, made anew for each
// call, takes anything else.
int32_t receivedDateOf(const QString& text)
{
    const auto n = controlForm(text, u'/', 4);
    // The numbers are taken day first; out-of-range values such as 31/02 make an invalid date and
    // so 0.
    const QDate d = n ? QDate((*n)[2], (*n)[1], (*n)[0]) : QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? DateTime::fromQDate(d) : 0;
}

int32_t receivedTimeOf(const QString& text)
{
    const auto n = controlForm(text, u':', 2);
    // "25:00:00" fits the form, but the QTime is invalid, so the result is 0.
    const QTime t = n ? QTime((*n)[0], (*n)[1], (*n)[2]) : QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? DateTime::fromQTime(t) : 0;
}

bool sentFolder(EmailFolderChoice choice)
{
    return choice == EmailFolderChoice::SentAll || choice == EmailFolderChoice::SentAttachments;
}

bool attachmentsOnly(EmailFolderChoice choice)
{
    return choice == EmailFolderChoice::InboxAttachments || choice == EmailFolderChoice::SentAttachments;
}

QString subjectSortKey(const QString& subject)
{
    QStringView s(subject);
    for (;;) {
        // Repeats until no prefix is left, trimming each pass: "Re: FW: Budget" becomes "Budget".
        s = s.trimmed();
        if (s.startsWith(QLatin1String("RE:"), Qt::CaseInsensitive)
            || s.startsWith(QLatin1String("FW:"), Qt::CaseInsensitive))
            s = s.mid(3);
        else
            return s.toString();
    }
}

int emailLines(int attachmentCount)
{
    // 2 attachments give 3 lines; 5 give 5.
    return attachmentCount >= 4 ? attachmentCount : 3;
}

std::vector<EmailAttachment> parseAttachments(const QStringList& names)
{
    std::vector<EmailAttachment> out;
    out.reserve(std::size_t(names.size()));
    for (const QString& n : names)
        out.push_back({n, int32_t(out.size()) + 1});
    return out;
}

QString safeFileName(const QString& name, const QString& fallback)
{
    QString s = name;
    // The base name only, whichever separator the sender used.
    const qsizetype cut = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        s = s.mid(cut + 1);
    QString clean;
    clean.reserve(s.size());
    for (const QChar c : s)
        if (c.category() != QChar::Other_Control && c != QLatin1Char(':') && c != QChar(0x7f))
            clean += c;
    // Loops because one replace turns "..." into "..", which needs another pass.
    while (clean.contains(QLatin1String("..")))
        clean.replace(QLatin1String(".."), QLatin1String("."));
    clean = clean.trimmed();
    // Strips leading dots and spaces, so the name cannot start hidden.
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char(' ')))
        clean.remove(0, 1);
    constexpr qsizetype kLimit = 120;
    if (clean.size() > kLimit) {
        const QString ext = QFileInfo(clean).suffix();
        // A 130-character name ending in "pdf" keeps 116 characters plus ".pdf", which makes 120.
        // A suffix of 16 or more characters is cut with the rest.
        const qsizetype keep = ext.size() > 0 && ext.size() < 16 ? kLimit - ext.size() - 1 : kLimit;
        clean = ext.size() > 0 && ext.size() < 16 ? clean.left(keep).trimmed() + QLatin1Char('.') + ext
                                                  : clean.left(keep).trimmed();
    }
    // The fallback is used when nothing is left, as for a name of "..".
    return clean.isEmpty() ? fallback : clean;
}

void takeFileName(const QString& name, FileNamesTaken& taken)
{
    taken.insert(name.toCaseFolded());
}

QString distinctFileName(const QString& name, FileNamesTaken& taken)
{
    QString out = name;
    // Compared case-folded, so "Report.PDF" clashes with "report.pdf". When "report.pdf" is taken,
    // the name tries "report (2).pdf", then "report (3).pdf", until one is free.
    if (taken.contains(out.toCaseFolded())) {
        const QString ext = QFileInfo(name).suffix();
        const QString base = ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
        const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
        for (int n = 2; taken.contains(out.toCaseFolded()); ++n)
            out = base + QStringLiteral(" (%1)").arg(n) + dotExt;
    }
    // Even an unchanged name is recorded, so later calls in the same save avoid it.
    takeFileName(out, taken);
    return out;
}

QString withExtension(const QString& path, const QString& extension)
{
    if (extension.isEmpty() || path.isEmpty())
        return path;
    // A case-insensitive test: "a.MSG" with "msg" is returned unchanged.
    if (path.toUpper().endsWith(QLatin1Char('.') + extension.toUpper()))
        return path;
    return path + QLatin1Char('.') + extension;
}

bool executableFile(const QString& path)
{
    static const QStringList kRunnable = {"sh",  "bash",    "zsh",    "csh", "ksh",      "fish",       "desktop", "exe",
                                          "com", "bat",     "cmd",    "msi", "jar",      "py",         "pyc",     "pl",
                                          "rb",  "php",     "js",     "jse", "vbs",      "vbe",        "wsf",     "ps1",
                                          "run", "bin",     "elf",    "so",  "appimage", "flatpakref", "deb",     "rpm",
                                          "apk", "scr",     "pif",    "lnk", "hta",      "cpl",        "reg",     "lua",
                                          "tcl", "command", "action", "out", "x86_64",   "ko",         "awk"};
    const QFileInfo info(path);
    // A listed suffix counts whether or not the file exists; otherwise an existing file with any
    // execute bit counts.
    if (kRunnable.contains(info.suffix().toLower()))
        return true;
    return info.exists()
           && (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

std::optional<QString> documentsRelativeName(const QString& path, const QString& documentsFolder)
{
    if (documentsFolder.trimmed().isEmpty())
        return std::nullopt;
    QString root = QDir::cleanPath(documentsFolder.trimmed());
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QString p = QDir::cleanPath(path);
    // Case-insensitive prefix test. The trailing '/' keeps "/docs2/x" from matching "/docs", and
    // "/data/docs/A/b.msg" under "/data/docs" gives "<Documents>/A/b.msg".
    if (!p.toUpper().startsWith(root.toUpper()))
        return std::nullopt;
    return QStringLiteral("<Documents>/") + p.mid(root.size());
}

void fillEmailDocument(Documents& d, const EmailRow& e, int32_t jobCode, const QString& name, uint8_t documentClass,
                       uint8_t draftStatus)
{
    // The job code is also the context id, with the context MATTER.
    d.JobCode = d.CONTEXTID = jobCode;
    d.CONTEXT = QStringLiteral("MATTER");
    d.DocumentName = name;
    d.DocumentClass = documentClass;
    d.DocumentType = 0;
    d.DraftStatus = draftStatus;
    // The author is capped at 50 characters.
    d.DocumentAuthor = e.addressFrom.left(50);
    d.GenerateDate = e.receivedDate;
    d.GenerateTime = e.receivedTime;
    d.Description = e.subject;
}

} // namespace zarn
