/*
 * Hands a message to the desktop mail program. SendMapiEmail splits its attachment text into paths
 * and passes them to SendMapiEmailFiles, which checks the count and each file, makes the paths
 * absolute and starts xdg-email detached with one argument per value. Failures become a shown
 * message through MapiErrorText, which maps a mail result code to its text and a Level. Nothing
 * waits for the composer: once it has started, the user sends the message from there.
 */
#include "framework/net/SendMapiEmail.h"

#include <QFileInfo>
#include <QStringList>

#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

// The mail result codes this layer reports with.
constexpr long kLogonFailure = 3;
// These codes are passed to MapiErrorText when there are more than kMaxMailAttachments files, or
// when a path is not a regular file.
constexpr long kTooManyFiles = 9;
constexpr long kAttachmentNotFound = 11;

// Strips trailing white space only, so leading spaces in a subject stay.
QString trimRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

Level MapiErrorText(long code)
{
    static const struct {
        long code;
        const char* text;
    } texts[] = {
        {2, "MS-Mail : Unspecified error(s) occurred!?"},
        {3, "MS-Mail : Unsuccesful logon, no mail sent."},
        {4, "MS-Mail : You seem to be a little short on disk space!?"},
        {5, "MS-Mail : Insuffucient Memory to send Mail!?"},
        {8, "MS-Mail : The are too many sessions, no mail sent!?"},
        {9, "MS-Mail : There were too many attachments, no mail sent!?"},
        {10, "MS-Mail : There were too many recipients, no mail sent!?"},
        {11, "MS-Mail : Attachment not found!?"},
        {14, "MS-Mail : There is an unknown recipient!?"},
        {15, "MS-Mail : Type of recipient must be MAPI_TO,MAPI_CC or MAPI_BCC!?"},
        {18, "MS-Mail : Text in message too large to be sent."},
        {19, "MS-Mail : Invalid session pass to SendMail!?"},
        {21, "MS-Mail : Duplicate Recipients!?"},
    };
    // 0 is success and 1 a stop by the user; both return without showing anything.
    if (code == 0)
        return Level::Done;
    if (code == 1) // the user stopped: nothing to say
        return Level::Failed;
    // The table is searched in order, and the first entry whose code matches is shown.
    for (const auto& t : texts) {
        if (t.code == code) {
            showMessage(QString(), QString::fromLatin1(t.text));
            return Level::Failed;
        }
    }
    // A code missing from the table is shown zero-padded to eight digits; for example, 7 appears
    // as 00000007.
    showMessage(QString(), QStringLiteral("MS-Send Error - %1").arg(code, 8, 10, QLatin1Char('0')));
    return Level::Failed;
}

Level SendMapiEmail(const QString& recipient, const QString& subject, const QString& text, const QString& attachments,
                    bool sendDirectly)
{
    // The desktop's mail programs always open their composer, so there is no
    // sending without it.
    Q_UNUSED(sendDirectly);

    QStringList files;
    // Splits on ';' only and trims each piece. The first empty piece stops the list, so
    // "a.pdf;;b.pdf" attaches only a.pdf and a trailing ';' adds nothing.
    for (const QString& piece : attachments.trimmed().split(QLatin1Char(';'))) {
        const QString path = piece.trimmed();
        if (path.isEmpty())
            break;
        files << path;
    }
    return SendMapiEmailFiles(recipient, subject, text, files);
}

Level SendMapiEmailFiles(const QString& recipient, const QString& subject, const QString& text,
                         const QStringList& attachments)
{
    QStringList files = attachments;
    // The count is checked before any file, so 26 paths fail with the too-many message even when
    // some of them are also missing.
    if (files.size() > kMaxMailAttachments)
        return MapiErrorText(kTooManyFiles);
    for (QString& path : files) {
        const QFileInfo info(path);
        // Directories and missing paths both fail here, at the first bad one, before any program
        // is started.
        if (!info.isFile())
            return MapiErrorText(kAttachmentNotFound);
        // The mail program would send a copy taken in the middle of Zarn's writes.
        if (const std::optional<QString> refused = refusalOf(path)) {
            showMessage(QString(), *refused);
            return Level::Failed;
        }
        // Relative paths are resolved here, against this process's working directory.
        path = info.absoluteFilePath();
    }

    const QString subjectText = trimRight(subject);
    // A blank text makes the trimmed subject the body, so the composer does not open with an empty
    // body when a subject is given.
    const QString body = text.trimmed().isEmpty() ? subjectText : text;
    const QString to = recipient.trimmed();

    // Every value is its own argument: nothing here passes through a shell.
    QStringList args{QStringLiteral("--utf8")};
    // Empty values are left out entirely rather than passed as empty options.
    if (!subjectText.isEmpty())
        args << QStringLiteral("--subject") << subjectText;
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    for (const QString& path : files)
        args << QStringLiteral("--attach") << path;
    if (!to.isEmpty())
        args << QStringLiteral("--to") << to;

    // Only the start is checked, so a composer the user then closes unsent still counts as Done. A
    // failed start is reported under the logon-failure code.
    if (!process::startDetached(QStringLiteral("xdg-email"), args))
        return MapiErrorText(kLogonFailure);
    return Level::Done;
}

} // namespace zarn
