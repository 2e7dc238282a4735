#include "office-control/outlook/Http.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

#include <QUrl>

namespace zarn::office::outlook {

namespace {

size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<QByteArray*>(out)->append(data, qsizetype(size * count));
    return size * count;
}

size_t header(char* data, size_t size, size_t count, void* out)
{
    auto* reply = static_cast<HttpReply*>(out);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "etag")
            reply->etag = value;
        else if (name == "location")
            reply->location = value;
    } else if (line.startsWith("HTTP/")) {
        // A new answer after a redirect or a 100: start afresh.
        reply->etag.clear();
        reply->location.clear();
    }
    return size * count;
}

} // namespace

bool isLoopback(const QString& url)
{
    const QString host = QUrl(url).host().toLower();
    return host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

Http::Http()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_curl = curl_easy_init();
}

Http::~Http()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
    // Leave nothing of the password behind in freed memory.
    m_password.fill('\0');
}

void Http::setCredentials(const QString& user, const QString& password)
{
    m_password.fill('\0');
    m_user = user.toUtf8();
    m_password = password.toUtf8();
}

HttpReply Http::request(const QByteArray& method, const QString& url, const QByteArray& body,
                        const QList<QByteArray>& headers)
{
    HttpReply reply;
    auto* c = static_cast<CURL*>(m_curl);
    if (!c) {
        reply.error = QStringLiteral("The network library could not be started.");
        return reply;
    }
    curl_easy_reset(c);
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // A redirect keeps the method (PROPFIND to a well-known address).
    curl_easy_setopt(c, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // A server on this machine may use a certificate of its own making.
    const long verify = isLoopback(url) ? 0L : 1L;
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, verify);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, verify * 2);
    if (!m_user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.constData());
    }
    if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (method == "PUT" || !body.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
        if (method == "HEAD")
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    }
    curl_slist* list = nullptr;
    // No "Expect: 100-continue" wait on large bodies.
    list = curl_slist_append(list, "Expect:");
    for (const QByteArray& h : headers)
        list = curl_slist_append(list, h.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(list);
    if (rc != CURLE_OK) {
        reply.status = 0;
        reply.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
        return reply;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

} // namespace zarn::office::outlook
