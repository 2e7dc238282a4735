/*
 * Sends the store's requests over one reused libcurl easy handle. request checks each target with
 * clearTextRefusal and hands it to perform, which sets the handle up afresh for that single
 * exchange. For a server on this machine, request follows redirects itself, hop by hop, so each
 * new address gets its own protocol, certificate and sign-in decision. Elsewhere libcurl follows
 * them, over https only. The header and write callbacks fill the reply's ETag, Location and body,
 * and the user and password from setCredentials go only to the scheme, host and port of the first
 * URL.
 */
#include "office-control/outlook/Http.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

#include "platform/Loopback.h"

namespace zarn::office::outlook {

namespace {

// Both the hop limit of request's loop and libcurl's own redirect limit: hop 0 is the first
// request, so at most five redirects are followed.
constexpr int kMostRedirects = 5;

// Returning the full count tells libcurl every byte was taken; any smaller value would abort the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<QByteArray*>(out)->append(data, qsizetype(size * count));
    return size * count;
}

size_t header(char* data, size_t size, size_t count, void* out)
{
    auto* reply = static_cast<HttpReply*>(out);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // Status lines have no colon and the blank line ending a header block matches neither branch;
    // colon > 0 also skips a line that starts with one.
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

// The host and scheme of a URL as libcurl reads it: the parser that connects
// decides, so no other reading of an odd URL can differ from it.
struct UrlParts {
    // All three stay empty when libcurl cannot parse the URL, and an empty scheme is never
    // "https".
    QString scheme;
    QString host;
    QString port;

    bool sameOrigin(const UrlParts& o) const { return scheme == o.scheme && host == o.host && port == o.port; }
};

UrlParts partsOf(const QByteArray& url)
{
    UrlParts out;
    CURLU* h = curl_url();
    if (!h)
        return out;
    if (curl_url_set(h, CURLUPART_URL, url.constData(), 0) == CURLUE_OK) {
        char* part = nullptr;
        if (curl_url_get(h, CURLUPART_SCHEME, &part, 0) == CURLUE_OK)
            out.scheme = QString::fromUtf8(part).toLower();
        curl_free(part);
        part = nullptr;
        if (curl_url_get(h, CURLUPART_HOST, &part, 0) == CURLUE_OK)
            out.host = QString::fromUtf8(part).toLower();
        curl_free(part);
        part = nullptr;
        if (curl_url_get(h, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK)
            out.port = QString::fromUtf8(part);
        curl_free(part);
    }
    curl_url_cleanup(h);
    return out;
}

// A redirect's Location taken against the address that sent it.
QByteArray redirected(const QByteArray& from, const QByteArray& location)
{
    QByteArray out;
    CURLU* h = curl_url();
    if (!h)
        return out;
    char* whole = nullptr;
    if (curl_url_set(h, CURLUPART_URL, from.constData(), 0) == CURLUE_OK
        && curl_url_set(h, CURLUPART_URL, location.constData(), 0) == CURLUE_OK
        && curl_url_get(h, CURLUPART_URL, &whole, 0) == CURLUE_OK)
        out = whole;
    curl_free(whole);
    curl_url_cleanup(h);
    return out;
}

bool isRedirect(long status)
{
    // 300 and 304 are not followed.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

bool isLoopback(const QString& url)
{
    return isLoopbackHost(partsOf(url.toUtf8()).host);
}

QString clearTextRefusal(const QString& url)
{
    const UrlParts parts = partsOf(url.toUtf8());
    if (parts.scheme == QLatin1String("https") || isLoopbackHost(parts.host))
        return {};
    // The host is named when libcurl could read one, else the whole URL.
    return QStringLiteral("The server %1 is not on this machine and its address is not https: the password and "
                          "the diary would cross the network unencrypted. Give the server's https address.")
        .arg(parts.host.isEmpty() ? url : parts.host);
}

Http::Http()
{
    static std::once_flag once;
    // libcurl's global setup runs once per process, even with several Http objects built at once.
    // A failed curl_easy_init leaves m_curl null, which perform reports as an error.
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
    // The old password is zeroed before the new one replaces it.
    m_password.fill('\0');
    m_user = user.toUtf8();
    m_password = password.toUtf8();
}

HttpReply Http::request(const QByteArray& method, const QString& url, const QByteArray& body,
                        const QList<QByteArray>& headers)
{
    QByteArray target = url.toUtf8();
    const UrlParts origin = partsOf(target);
    // On this machine certificates go unchecked, so each redirect is looked at
    // here: one to another machine is made again with its checks, and the
    // password goes only where it was given for. Elsewhere libcurl follows
    // them itself, over https only.
    for (int hop = 0;; ++hop) {
        // Checked on every hop, so a redirect from this machine to plain http elsewhere is
        // refused.
        if (const QString why = clearTextRefusal(QString::fromUtf8(target)); !why.isEmpty()) {
            HttpReply refused;
            refused.error = why;
            return refused;
        }
        const bool loopback = isLoopback(QString::fromUtf8(target));
        // Credentials go only to a hop whose scheme, host and port all equal the first URL's.
        const bool signIn = partsOf(target).sameOrigin(origin);
        HttpReply reply = perform(method, target, loopback, signIn, body, headers);
        // Off this machine libcurl has already followed any redirects, so the reply is final; on
        // it, a reply also ends the loop when it is no redirect, has no Location or reaches the
        // hop limit.
        if (!loopback || !isRedirect(reply.status) || reply.location.isEmpty() || hop == kMostRedirects)
            return reply;
        const QByteArray next = redirected(target, reply.location);
        if (next.isEmpty())
            return reply;
        target = next;
    }
}

HttpReply Http::perform(const QByteArray& method, const QByteArray& url, bool loopback, bool signIn,
                        const QByteArray& body, const QList<QByteArray>& headers)
{
    HttpReply reply;
    auto* c = static_cast<CURL*>(m_curl);
    if (!c) {
        reply.error = QStringLiteral("The network library could not be started.");
        return reply;
    }
    // The handle is reused, so options left from the last request (credentials, custom method,
    // body) must be cleared first.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Plain http only on this machine.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    if (!loopback) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(kMostRedirects));
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        // A redirect keeps the method (PROPFIND to a well-known address).
        curl_easy_setopt(c, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    }
    // Keeps libcurl from sending the credentials to another host while it follows redirects
    // itself.
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // A server on this machine may use a certificate of its own making.
    const long verify = loopback ? 0L : 1L;
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, verify);
    // Host-name checking takes 2 to be on, so this gives 0 or 2.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, verify * 2);
    if (signIn && !m_user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.constData());
    }
    if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (method == "PUT" || !body.isEmpty()) {
        // A PUT with an empty body still sends an empty body of size 0. libcurl reads body during
        // curl_easy_perform, which the caller's reference outlives.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
        // NOBODY keeps libcurl from waiting for a body a HEAD answer never has.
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
        long issued = 0;
        // A nonzero request size means bytes reached the server, so the caller may not assume
        // nothing happened.
        reply.sent = curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &issued) == CURLE_OK && issued > 0;
        return reply;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

} // namespace zarn::office::outlook
