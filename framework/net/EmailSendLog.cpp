/*
 * Keeps the data folder's emailsend.log. startNew truncates it to empty and append adds one UTF-8
 * line; both go through writeLog, which makes the folder first and turns a failed open or a short
 * write into an IoError Status naming the file.
 */
#include "framework/net/EmailSendLog.h"

#include <QFile>

#include "platform/Paths.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

Status writeLog(QIODevice::OpenMode mode, const QByteArray& bytes)
{
    paths::ensureFolder(paths::dataFolder());
    QFile file(EmailSendLog::path());
    QString why;
    if (!openUserFile(file, mode, &why))
        return Status::fail(Status::Code::IoError, QStringLiteral("emailsend.log"), why);
    if (file.write(bytes) != bytes.size())
        return Status::fail(Status::Code::IoError, QStringLiteral("emailsend.log"), file.errorString());
    return Status::ok();
}

} // namespace

QString EmailSendLog::path()
{
    return paths::dataFolder() + QStringLiteral("emailsend.log");
}

Status EmailSendLog::startNew()
{
    return writeLog(QIODevice::WriteOnly | QIODevice::Truncate, {});
}

Status EmailSendLog::append(const QString& line)
{
    QString text = line;
    // CRLF is replaced before the lone characters, so a Windows break becomes one blank rather
    // than two: "a\r\nb" gives "a b".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return writeLog(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, text.toUtf8() + '\n');
}

} // namespace zarn
