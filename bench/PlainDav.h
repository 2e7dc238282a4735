#pragma once

// The plain side of the calendar benchmarks: one libcurl handle making the
// server's requests directly, with nothing of Zarn between.

#include <curl/curl.h>

#include <vector>

#include <QByteArray>
#include <QString>

namespace zarn::bench {

class PlainDav {
public:
    PlainDav(const QString& user, const QString& password) : m_auth((user + QLatin1Char(':') + password).toUtf8()) {}
    ~PlainDav() { curl_easy_cleanup(m_curl); }
    PlainDav(const PlainDav&) = delete;
    PlainDav& operator=(const PlainDav&) = delete;

    // The answer's status (0 when no answer came); its body stays in body().
    // A null `data` sends no body at all (a GET, a DELETE).
    long request(const char* method, const QByteArray& url, const QByteArray& data,
                 const std::vector<const char*>& headers)
    {
        curl_easy_reset(m_curl);
        m_body.clear();
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_USERPWD, m_auth.constData());
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, method);
        if (!data.isNull()) {
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, data.constData());
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, long(data.size()));
        }
        curl_slist* h = curl_slist_append(nullptr, "Expect:");
        for (const char* header : headers)
            h = curl_slist_append(h, header);
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, h);
        curl_easy_setopt(
            m_curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
                static_cast<QByteArray*>(out)->append(d, qsizetype(s * n));
                return s * n;
            });
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_body);
        long status = 0;
        if (curl_easy_perform(m_curl) == CURLE_OK)
            curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(h);
        return status;
    }
    const QByteArray& body() const { return m_body; }

private:
    CURL* m_curl = curl_easy_init();
    QByteArray m_auth;
    QByteArray m_body;
};

} // namespace zarn::bench
