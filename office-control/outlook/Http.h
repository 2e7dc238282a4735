#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One libcurl connection for the store's requests: basic authentication, TLS
// with certificate checks (off only for a server on this machine, by its
// literal address or "localhost"; plain http only there), and the answer's
// status, ETag and body. The password stays in memory only.

namespace zarn::office::outlook {

struct HttpReply {
    long status = 0; // 0: no answer (transport error in error)
    bool sent = false; // with no answer: the request went out, so the server may have acted on it
    QByteArray body;
    QByteArray etag;     // as sent, quotes included
    QByteArray location; // of a 201 or a redirect
    QString error;

    bool ok() const { return status >= 200 && status < 300; }
};

class Http {
public:
    Http();
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    void setCredentials(const QString& user, const QString& password);
    // method with an optional XML or text body; headers as "Name: value".
    HttpReply request(const QByteArray& method, const QString& url, const QByteArray& body = {},
                      const QList<QByteArray>& headers = {});

private:
    HttpReply perform(const QByteArray& method, const QByteArray& url, bool loopback, bool signIn,
                      const QByteArray& body, const QList<QByteArray>& headers);

    void* m_curl = nullptr;
    QByteArray m_user;
    QByteArray m_password;
};

// True when url names this machine (no certificate check there).
bool isLoopback(const QString& url);
// Why a request to url is refused: a plain http address off this machine;
// empty when it may go.
QString clearTextRefusal(const QString& url);

} // namespace zarn::office::outlook
