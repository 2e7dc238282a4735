/*
 * Sends one already composed message over SMTP with libcurl and works out the account's sender
 * address. sendSmtp checks its inputs first, then builds the URL, TLS, login and envelope options.
 * It streams the message bytes through readUpload from an Upload cursor and runs one blocking
 * transfer. Curl handles, the recipient list and the password copy are released before any failure
 * is thrown.
 */
#include "office-control/outlook/Smtp.h"

#include <curl/curl.h>

#include <cstring>

#include "office-control/Control.h"
#include "platform/Loopback.h"

namespace zarn::office::outlook {

namespace {

// Read cursor over the message: pos counts the bytes already handed to libcurl.
struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
};

// libcurl read callback: copies at most size*count bytes from pos and advances pos. Returning 0 at
// the end finishes the upload, so a 10000-byte message read into a 16384-byte buffer gives 10000,
// then 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const size_t left = size_t(u->data->size() - u->pos);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, u->data->constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

// Envelope form of an address: if a '<' is present, keeps what follows the last one up to the next
// '>', then brackets the trimmed result; text without '<' is bracketed whole.
QByteArray angle(const QString& address)
{
    QString a = address.trimmed();
    const qsizetype lt = a.lastIndexOf(QLatin1Char('<'));
    if (lt >= 0)
        a = a.mid(lt + 1).section(QLatin1Char('>'), 0, 0);
    return "<" + a.trimmed().toUtf8() + ">";
}

} // namespace

// A user that already holds an '@' is the sender itself; otherwise the user is joined with '@' to
// the SMTP server name.
QString senderOf(const MailAccount& account)
{
    if (account.user.contains(QLatin1Char('@')))
        return account.user;
    return account.user + QLatin1Char('@') + account.smtpServer;
}

void sendSmtp(const MailAccount& account, const QString& from, const QStringList& recipients, const QByteArray& message)
{
    if (account.smtpServer.trimmed().isEmpty())
        throw Failure{kErrorBadValue,
                      "No SMTP server is set for this data file (Configure File, Outlook Synchronisation)."};
    if (recipients.isEmpty())
        throw Failure{kErrorBadValue, "The e-mail has no recipient."};
    const int port = account.smtpPort > 0 ? account.smtpPort : 587;
    const QString host = account.smtpServer.trimmed();
    const QString url =
        QStringLiteral("%1://%2:%3").arg(port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"), host).arg(port);
    const bool loopback = isLoopbackHost(host);
    CURL* c = curl_easy_init();
    if (!c)
        throw Failure{kErrorOfficeCall, "The network library could not be started."};
    const QByteArray u = url.toUtf8(), user = account.user.toUtf8();
    QByteArray password = account.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    // Away from this machine TLS is mandatory and the certificate and host name are checked. A
    // loopback server may run without TLS and without those checks.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(loopback ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!loopback) {
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    } else {
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    // Credentials are set only when a user is configured; otherwise the session is sent without
    // logging in.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray mailFrom = angle(from);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_slist* rcpt = nullptr;
    // Holds each bracketed recipient's bytes while they are appended to the list.
    std::vector<QByteArray> keep;
    for (const QString& r : recipients) {
        keep.push_back(angle(r));
        rcpt = curl_slist_append(rcpt, keep.back().constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    Upload up{&message};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    // libcurl writes a readable reason here on failure; when it stays empty, the message falls
    // back to curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = curl_easy_perform(c);
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    // Overwrites this copy of the password so its bytes do not stay in memory after sending.
    password.fill('\0');
    // The Failure carries the server's last SMTP reply code when one was received, and
    // kErrorOfficeCall otherwise.
    if (rc != CURLE_OK)
        throw Failure{int32_t(code ? code : kErrorOfficeCall),
                      QStringLiteral("The e-mail could not be sent through %1: %2")
                          .arg(host, QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc)))
                          .toStdString()};
}

} // namespace zarn::office::outlook
