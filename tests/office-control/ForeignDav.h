/*
 * Acts as a second CalDAV/CardDAV client that talks to the server through plain curl requests.
 * request() leaves the status, body and ETag of the last response in the members. get(),
 * unfolded() and edit() then read them, so each call overwrites the previous results. edit()
 * relies on the GET inside unfolded() having just set etag for its If-Match.
 */
#pragma once

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Another program using the same CalDAV/CardDAV server as the control (a
// phone, another calendar): plain requests, no code of the control.
namespace zarn::test {

struct ForeignDav {
    QString base; // the server's address, ending in "/"
    QString user;
    QString password;
    long status = 0;
    QByteArray etag;
    QByteArray body;

    long request(const char* method, const QString& href, const QByteArray& data = {}, const char* header = nullptr)
    {
        CURL* c = curl_easy_init();
        // href starts with "/" and base ends with one, so mid(1) keeps the slash from doubling:
        // base "B/" and href "/cal/e.ics" give "B/cal/e.ics".
        const QByteArray url = (base + href.mid(1)).toUtf8();
        const QByteArray auth = (user + ":" + password).toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_USERPWD, auth.constData());
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
        if (!data.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, data.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(data.size()));
        }
        // An empty "Expect:" header stops curl from sending "Expect: 100-continue" and waiting
        // before it sends a body.
        curl_slist* h = curl_slist_append(nullptr, "Expect:");
        if (header)
            h = curl_slist_append(h, header);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
        body.clear();
        etag.clear();
        // The unary + turns the captureless lambda into the plain function pointer that the
        // variadic curl_easy_setopt needs.
        curl_easy_setopt(
            c, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
                static_cast<QByteArray*>(out)->append(d, qsizetype(s * n));
                return s * n;
            });
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(
            c, CURLOPT_HEADERFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
                const QByteArray line = QByteArray(d, qsizetype(s * n)).trimmed();
                if (line.toLower().startsWith("etag:"))
                    *static_cast<QByteArray*>(out) = line.mid(5).trimmed();
                return s * n;
            });
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &etag);
        // -1 means the transfer itself failed; otherwise status holds the HTTP code.
        status = curl_easy_perform(c) == CURLE_OK ? 0 : -1;
        if (status == 0)
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(h);
        curl_easy_cleanup(c);
        return status;
    }
    QByteArray get(const QString& href)
    {
        EXPECT_EQ(request("GET", href), 200);
        return body;
    }
    // The object unfolded, as another program reads it.
    QByteArray unfolded(const QString& href)
    {
        QByteArray text = get(href);
        // Unfolding removes each CRLF together with the space or tab after it, so "SUMMARY:Hea\r\n
        // ring" becomes "SUMMARY:Hearing".
        return text.replace("\r\n ", "").replace("\r\n\t", "");
    }
    // Changes the object as the other program would, keeping the rest.
    void edit(const QString& href, const QList<QPair<QByteArray, QByteArray>>& changes)
    {
        QByteArray text = unfolded(href);
        for (const auto& [from, to] : changes) {
            ASSERT_TRUE(text.contains(from)) << from.constData() << "\n" << text.constData();
            text.replace(from, to);
        }
        // The PUT is conditional on the ETag of the GET just made, and only a 2xx answer passes.
        const QByteArray ifMatch = "If-Match: " + etag;
        ASSERT_EQ(request("PUT", href, text, ifMatch.constData()) / 100, 2);
    }
    void edit(const QString& href, const QByteArray& from, const QByteArray& to) { edit(href, {{from, to}}); }
};

} // namespace zarn::test
